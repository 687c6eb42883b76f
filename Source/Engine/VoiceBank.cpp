#include "VoiceBank.h"

#include "Machine/SamplerTables.h"
#include "StepRun.h"

#include <limits>

VoiceBank::VoiceBank (bool useWideInstructions)
    : steps { { BandLimitedSteps (useWideInstructions), BandLimitedSteps (useWideInstructions) } },
      runVoiceFor (chooseRunVoice (useWideInstructions))
{
}

void VoiceBank::prepare (double rate, int maximumSamples)
{
    deviceRate = rate > 0.0 ? rate : 44100.0;
    for (auto& side : steps)
        side.prepare (maximumSamples);

    reset();
}

void VoiceBank::reset() noexcept
{
    for (auto& voice : voices)
        voice = Voice();

    for (auto& side : steps)
        side.reset();
}

int VoiceBank::noteIndexForMidi (int midiNote) noexcept
{
    auto index = midiNote - 48;

    while (index < 0)
        index += 12;

    while (index >= kNumNotes)
        index -= 12;

    return index;
}

int VoiceBank::volumeForVelocity (int velocity) noexcept
{
    return juce::jlimit (0, 64, (velocity * 64 + 63) / 127);
}

float VoiceBank::valueAt (int index) const noexcept
{
    const auto zero = index >= source.zeroFrom && index < source.zeroTo;
    return source.values != nullptr && index >= 0 && index < source.end && ! zero ? source.values[index] : 0.0f;
}

float VoiceBank::levelAt (const Voice& voice, int index) const noexcept
{
    if (! voice.slice)
        return valueAt (index) * voice.volume;

    const auto inside = source.values != nullptr && index >= voice.zeroBefore && index < source.valueCount;
    return inside ? source.values[index] * voice.volume : 0.0f;
}

// The first and fourth voices on the left, the second and third on the right.
int VoiceBank::sideOf (const Voice& voice) const noexcept
{
    const auto index = &voice - voices.data();
    return index == 0 || index == 3 ? 0 : 1;
}

// A voice's level changes at `time` as a band-limited step.
void VoiceBank::moveTo (Voice& voice, float level, double time) noexcept
{
    if (level != voice.level)
        steps[(size_t) sideOf (voice)].addStep (time, level - voice.level);

    voice.level = level;
}

void VoiceBank::silence (Voice& voice, double time) noexcept
{
    moveTo (voice, 0.0f, time);
    voice.active = false;
}

// The voice's values up to `until`, a step wherever the level changes, the steps' shapes
// summed in a StepRun of `Width` lanes. What the loop reads and changes stays in locals:
// through the voice and the source, every store into the renderer would make the
// compiler load them all again.
template <int Width>
VEXEL_INLINE_LOOP void VoiceBank::runVoiceLoop (VoiceBank& bank, Voice& voice, double until) noexcept
{
    if (! voice.active || voice.nextChange >= until)
        return;

    const auto& source = bank.source;
    // The source may have changed since the note began: never past its end.
    const auto last = juce::jmin (voice.end, voice.slice ? source.valueCount : source.end);
    // levelAt's zeros as one range of indices (what lies outside the source is past `last`).
    const auto zeroFrom = voice.slice ? std::numeric_limits<int>::min() : source.zeroFrom;
    const auto zeroTo = voice.slice ? voice.zeroBefore : source.zeroTo;
    const auto* values = source.values;
    const auto volume = voice.volume;
    const auto loopStart = voice.loopStart;
    auto& side = bank.steps[(size_t) bank.sideOf (voice)];
    using Run = StepRun<Width>;
    Run run (side);
    // The times in the run's fixed point: an integer addition a value, and the step's
    // sample and row from it in a few more.
    // Held far inside what the fixed point holds, which no note's time comes near; rounded
    // here rather than by std::llround, a library call.
    const auto fixed = [] (double samples) {
        const auto scaled = juce::jlimit (-1.0e9, 1.0e9, samples) * (double) Run::oneSample;
        return (int64_t) (scaled + (scaled < 0.0 ? -0.5 : 0.5));
    };
    const auto period = fixed (voice.period);
    const auto end = fixed (until);
    auto index = voice.index;
    auto time = fixed (voice.nextChange);
    auto level = voice.level;

    const auto store = [&] {
        run.finish();
        voice.index = index;
        voice.nextChange = (double) time / (double) Run::oneSample;
        voice.level = level;
    };

    for (; time < end; time += period)
    {
        if (++index >= last)
        {
            if (loopStart < 0 || loopStart >= last)
            {
                // A one-shot ends after its last value's period.
                store();
                bank.silence (voice, voice.nextChange);
                return;
            }

            index = loopStart;
        }

        const auto zero = values == nullptr || (index >= zeroFrom && index < zeroTo);
        const auto next = zero ? 0.0f : values[index] * volume;

        if (next != level)
        {
            run.addFixed (time, next - level);
            level = next;
        }
    }

    store();
}

void VoiceBank::runVoice (Voice& voice, double until) noexcept
{
    runVoiceFor (*this, voice, until);
}

void VoiceBank::runVoicePlain (VoiceBank& bank, Voice& voice, double until) noexcept
{
    runVoiceLoop<4> (bank, voice, until);
}

void VoiceBank::runVoiceAvx2 (VoiceBank& bank, Voice& voice, double until) noexcept
{
    runVoiceLoop<8> (bank, voice, until);
}

void VoiceBank::runVoiceAvx512 (VoiceBank& bank, Voice& voice, double until) noexcept
{
    runVoiceLoop<16> (bank, voice, until);
}

VoiceBank::RunVoice VoiceBank::chooseRunVoice (bool useWideInstructions) noexcept
{
    return widestBuild<RunVoice> (useWideInstructions, runVoicePlain, runVoiceAvx2, runVoiceAvx512);
}

void VoiceBank::advanceTo (double time) noexcept
{
    for (auto& voice : voices)
        runVoice (voice, time);
}

void VoiceBank::noteOn (int midiNote, int velocity, bool pal, double time) noexcept
{
    if (source.values == nullptr || source.end - source.start < 2)
        return;

    // A free voice, else the one that started first.
    auto* chosen = &voices[0];

    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            chosen = &voice;
            break;
        }

        if (voice.order < chosen->order)
            chosen = &voice;
    }

    auto& voice = *chosen;

    if (source.sliceCount > 0)
    {
        // A kit: the note picks the slice, played once at the take's own rate.
        const auto slice = midiNote - firstSliceNote;

        if (slice < 0 || slice >= source.sliceCount || source.sliceFirsts == nullptr || source.sliceEnds == nullptr || ! (source.rateHz > 0.0f))
            return;

        voice.index = source.sliceFirsts[slice];
        voice.end = source.sliceEnds[slice];
        voice.loopStart = -1;
        voice.slice = true;
        voice.zeroBefore = source.slicesSafeStart ? voice.index + 2 : -1;
        voice.period = deviceRate / (double) source.rateHz;
    }
    else
    {
        voice.slice = false;
        voice.zeroBefore = -1;
        const auto note = noteIndexForMidi (midiNote);
        const auto clock = (double) (pal ? kPalClock : kNtscClock);
        voice.index = source.start;
        voice.end = source.end;
        voice.loopStart = source.loopStart;
        voice.period = deviceRate * (double) kPeriodTable[(size_t) note] / clock;
    }

    voice.active = true;
    voice.midiNote = midiNote;
    voice.order = ++started;
    voice.volume = (float) volumeForVelocity (velocity) / 64.0f;
    voice.nextChange = time + voice.period;
    moveTo (voice, levelAt (voice, voice.index), time);
}

void VoiceBank::playFrom (int index, double period, double firstHold) noexcept
{
    auto& voice = voices[0];
    voice.active = source.values != nullptr && index >= 0 && index < source.end;
    voice.midiNote = -1;
    voice.order = ++started;
    voice.index = index;
    voice.end = source.end;
    voice.loopStart = source.loopStart;
    voice.slice = false;
    voice.zeroBefore = -1;
    voice.period = juce::jmax (1.0e-3, period);
    voice.volume = 1.0f;
    voice.nextChange = juce::jmax (0.0, firstHold);
    moveTo (voice, voice.active ? valueAt (index) : 0.0f, 0.0);
}

// Every voice playing `midiNote`, or every voice for -1, silenced at `time`.
void VoiceBank::silenceNote (int midiNote, double time) noexcept
{
    for (auto& voice : voices)
        if (voice.active && (midiNote < 0 || voice.midiNote == midiNote))
            silence (voice, time);
}

void VoiceBank::noteOff (int midiNote, double time) noexcept
{
    if (midiNote >= 0)
        silenceNote (midiNote, time);
}

void VoiceBank::allNotesOff (double time) noexcept
{
    silenceNote (-1, time);
}

void VoiceBank::renderAdding (float* left, float* right, int numSamples) noexcept
{
    advanceTo ((double) numSamples);

    // A side with no voice sounding and nothing pending would add nothing.
    if (! steps[0].isQuiet())
        steps[0].renderAdding (left, numSamples);

    if (! steps[1].isQuiet())
        steps[1].renderAdding (right, numSamples);

    for (auto& voice : voices)
        voice.nextChange -= numSamples;
}

bool VoiceBank::anyActive() const noexcept
{
    for (const auto& voice : voices)
        if (voice.active)
            return true;

    return false;
}

int VoiceBank::positionOf (int voice) const noexcept
{
    return voice >= 0 && voice < numVoices && voices[(size_t) voice].active ? voices[(size_t) voice].index : -1;
}

int VoiceBank::midiNoteOf (int voice) const noexcept
{
    return voice >= 0 && voice < numVoices && voices[(size_t) voice].active ? voices[(size_t) voice].midiNote : -1;
}
