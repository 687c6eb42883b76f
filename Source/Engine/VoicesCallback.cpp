// The audio thread's side of the voices: the notes of the host's MIDI and of the computer's
// keys played on the four voices, and the voices mixed over the mode's output. Nothing here
// allocates, locks or waits.

#include "SamplerEngine.h"

namespace
{
// What a MIDI event asks of the voices, read from its bytes: a message object made from
// the event would be allocated when the event is longer than the object holds inline (a
// system exclusive message).
struct VoiceEvent
{
    enum class Kind
    {
        none,
        noteOn,
        noteOff,
        allOff
    };

    Kind kind = Kind::none;
    int note = 0;
    int velocity = 0;
};

VoiceEvent voiceEventOf (const juce::uint8* data, int size) noexcept
{
    if (size < 3)
        return {};

    const auto type = data[0] & 0xf0;
    const int first = data[1] & 0x7f, second = data[2] & 0x7f;

    // A note on at velocity 0 is a note off; controllers 120 and 123 are all sound off and
    // all notes off.
    if (type == 0x90 && second > 0)
        return { VoiceEvent::Kind::noteOn, first, second };
    if (type == 0x80 || type == 0x90)
        return { VoiceEvent::Kind::noteOff, first, 0 };
    if (type == 0xb0 && (first == 120 || first == 123))
        return { VoiceEvent::Kind::allOff, 0, 0 };

    return {};
}
} // namespace

// The voices play on top of whatever the mode puts out. Events from the host's block
// land in the section that holds their sample; one past the block's end, in its last.
void SamplerEngine::playVoices (juce::AudioBuffer<float>& buffer, int start, int numSamples, const juce::MidiBuffer& midi, const BlockValues& values)
{
    // Most blocks: no note to play, none playing, nothing still to come out.
    if (midi.isEmpty() && (start != 0 || keyNotes.isEmpty()) && voiceBank.isQuiet())
    {
        // A quiet bank has every voice silent: the block that found it so published that.
        if (voicesSounding)
            publishVoicePositions();

        voicesSounding = false;
        return;
    }

    const auto& source = *values.source;
    voiceBank.setSource ({ source.values, source.start, source.size, source.loopStart, source.valueCount, source.sliceFirsts.data(),
                           source.sliceEnds.data(), source.sliceCount, source.slicesSafeStart, source.rateHz, source.zeroFrom,
                           source.zeroTo });
    const auto pal = rawParameter (parameters.pal) > 0.5f;
    const auto last = buffer.getNumSamples() - 1;

    const auto noteOn = [&] (int midiNote, int velocity, double at) {
        voiceBank.noteOn (midiNote, velocity, pal, at);
        const auto count = (lastNote.load (std::memory_order_relaxed) >> 8) + 1;
        const auto kit = source.sliceCount > 0 ? 128u : 0u;
        lastNote.store (count << 8 | kit | (uint32_t) (midiNote & 127), std::memory_order_relaxed);
    };

    // The computer's keys play from the block's start.
    if (start == 0)
        keyNotes.popAll ([&] (const KeyNoteQueue::Event& key) {
            if (key.down)
                noteOn (key.midiNote, 127, 0.0);
            else
                voiceBank.noteOff (key.midiNote, 0.0);
        });

    for (const auto metadata : midi)
    {
        const auto at = juce::jlimit (0, last, metadata.samplePosition) - start;

        if (at < 0 || at >= numSamples)
            continue;

        const auto event = voiceEventOf (metadata.data, metadata.numBytes);
        voiceBank.advanceTo ((double) at);

        if (event.kind == VoiceEvent::Kind::noteOn)
            noteOn (event.note, event.velocity, (double) at);
        else if (event.kind == VoiceEvent::Kind::noteOff)
            voiceBank.noteOff (event.note, (double) at);
        else if (event.kind == VoiceEvent::Kind::allOff)
            voiceBank.allNotesOff ((double) at);
    }

    // Silent voices cost nothing.
    voicesSounding = ! voiceBank.isQuiet();

    if (voicesSounding)
    {
        auto* left = voiceBuffer.data();
        auto* right = voiceRightBuffer.data();
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        voiceBank.renderAdding (left, right, numSamples);
    }

    publishVoicePositions();
}

// Where each voice stands, for the views; -1 for a silent one.
void SamplerEngine::publishVoicePositions() noexcept
{
    for (int voice = 0; voice < VoiceBank::numVoices; ++voice)
        voicePositions[(size_t) voice].store (voiceBank.positionOf (voice), std::memory_order_relaxed);
}

// The voices go on top of what the mode put out: as they are with HEAR off, through HEAR
// with the mode's staircase otherwise.
void SamplerEngine::mixVoices (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values)
{
    const auto channels = buffer.getNumChannels();
    const auto sides = stereoVoices() && channels == 2;
    auto* left = voiceBuffer.data();
    auto* right = voiceRightBuffer.data();

    if (values.hear != HearModel::off)
        return heard.mix (buffer, start, numSamples, left, right, voicesSounding, sides, values.outGain, values.hear);

    heard.forgetVoices();

    if (! voicesSounding)
        return;

    if (! sides)
        juce::FloatVectorOperations::add (left, right, numSamples);

    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (channel, start), sides && channel == 1 ? right : left, values.outGain, numSamples);
}
