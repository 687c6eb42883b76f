#include "VoiceBank.h"

#include "Machine/SamplerTables.h"
#include "StepRun.h"

#include <limits>

VoiceBank::VoiceBank (bool useWideInstructions)
    : steps { { BandLimitedSteps (useWideInstructions), BandLimitedSteps (useWideInstructions) } },
      runVoiceFor (RunVoiceBuilds::widest (useWideInstructions))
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
    // Levels drop to zero here without a step, so both sides are reset with them.
    for (auto& voice : voices)
        voice = Voice();

    for (auto& side : steps)
        side.reset();
}

int VoiceBank::noteIndexForMidi (int midiNote) noexcept
{
    // Note 48 is index 0; notes outside the table move by octaves, so 47 gives -1, then 11.
    auto index = midiNote - 48;

    while (index < 0)
        index += 12;

    while (index >= kNumNotes)
        index -= 12;

    return index;
}

int VoiceBank::volumeForVelocity (int velocity) noexcept
{
    // Rounds to the nearest of 64 steps: velocity 1 gives 127 / 127 = 1, 64 gives 32 and 127 gives
    // 64.
    return juce::jlimit (0, 64, (velocity * 64 + 63) / 127);
}

// A slice's voice reads up to the kit's values and plays those before its `zeroBefore` as
// zeros; any other reads up to the source's end, with the source's zeros.
int VoiceBank::valueLimitOf (const Voice& voice) const noexcept
{
    return voice.slice ? source.valueCount : source.end;
}

VoiceBank::ZeroRange VoiceBank::zerosOf (const Voice& voice) const noexcept
{
    return voice.slice ? ZeroRange { std::numeric_limits<int>::min(), voice.zeroBefore } : ZeroRange { source.zeroFrom, source.zeroTo };
}

float VoiceBank::levelAt (const Voice& voice, int index) const noexcept
{
    const auto zeros = zerosOf (voice);
    const auto inside = source.values != nullptr && index >= 0 && index < valueLimitOf (voice) && ! zeros.holds (index);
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
VEXEL_INLINE_LOOP void VoiceBank::RunVoice::run (VoiceBank& bank, Voice& voice, double until) noexcept
{
    if (! voice.active || voice.nextChange >= until)
        return;

    // levelAt's rules, held in locals. The source may have changed since the note began:
    // never past its end.
    const auto last = juce::jmin (voice.end, bank.valueLimitOf (voice));
    const auto zeros = bank.zerosOf (voice);
    const auto* values = bank.source.values;
    const auto volume = voice.volume;
    const auto loopStart = voice.loopStart;
    auto& side = bank.steps[(size_t) bank.sideOf (voice)];
    using Run = StepRun<Width>;
    Run stepRun (side);
    // The times in the run's fixed point: an integer addition a value, and the step's
    // sample and row from it in a few more.
    const auto period = Run::toFixed (voice.period);
    const auto end = Run::toFixed (until);
    auto index = voice.index;
    auto time = Run::toFixed (voice.nextChange);
    auto level = voice.level;

    const auto store = [&] {
        stepRun.finish();
        voice.index = index;
        voice.nextChange = Run::fromFixed (time);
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

        const auto next = values == nullptr || zeros.holds (index) ? 0.0f : values[index] * volume;

        if (next != level)
        {
            stepRun.addFixed (time, next - level);
            level = next;
        }
    }

    store();
}

void VoiceBank::runVoice (Voice& voice, double until) noexcept
{
    runVoiceFor (*this, voice, until);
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
    moveTo (voice, voice.active ? levelAt (voice, index) : 0.0f, 0.0);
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
