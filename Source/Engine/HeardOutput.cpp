// HEAR: what is heard rendered as the machine makes it. Monitoring's held values and PLAY
// become band-limited staircases (each value held for its period, every step at its exact
// time), the voices are added, and the machine's output filters shape the sum. Audio
// thread only; nothing here allocates, locks or waits.

#include "SamplerEngine.h"

#include "SectionConverter.h"

#include <algorithm>

void SamplerEngine::startMonitorSteps (float levelBefore) noexcept
{
    if (! monitorStepsRunning)
    {
        monitorSteps.reset (levelBefore);
        monitorLevel = levelBefore;
        monitorStepsRunning = true;
    }
}

// Where the converter's tick that took the value at sample i lies: the phase it has left
// over, in samples, before i.
namespace
{
double tickTime (int i, double phaseAfter, double step) noexcept
{
    return (double) i - (step > 0.0 ? juce::jmin (0.999, phaseAfter / step) : 0.0);
}
} // namespace

// Monitoring heard: the converter's loop, each change of the held value added as a step at
// the tick that took it, in the same pass (the phase's chain of additions once).
void SamplerEngine::convertAsSteps (int numSamples, const BlockValues& values)
{
    startMonitorSteps (heldSample);
    auto c = beginConversion (values);
    const auto* mixed = mixedBuffer.data();
    auto* out = blockBuffer.data();
    auto level = monitorLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        c.next (mixed[i]);
        out[i] = c.held;

        // The value changes only at a tick, which left the phase past it.
        if (c.held != level)
        {
            monitorSteps.addStep (tickTime (i, c.phase, c.step), c.held - level);
            level = c.held;
        }
    }

    monitorLevel = level;
    endConversion (c, numSamples);
    std::fill (machineBuffer.begin(), machineBuffer.begin() + numSamples, 0.0f);
    monitorSteps.renderAdding (machineBuffer.data(), numSamples);
}

// The converter's ticks again, from the phase the section began with (a recording's
// section, converted as it records): each change of the held value is a step at the tick
// that took it, between two device samples.
void SamplerEngine::heldAsSteps (double phaseBefore, float levelBefore, int numSamples, double step)
{
    startMonitorSteps (levelBefore);

    const auto* held = blockBuffer.data();
    auto phase = phaseBefore;

    for (int i = 0; i < numSamples; ++i)
    {
        phase += step;
        auto time = (double) i;

        if (phase >= 1.0)
        {
            phase -= 1.0;

            if (phase >= 1.0)
                phase -= (double) (int64_t) phase;

            time = tickTime (i, phase, step);
        }

        if (held[i] != monitorLevel)
        {
            monitorSteps.addStep (time, held[i] - monitorLevel);
            monitorLevel = held[i];
        }
    }

    std::fill (machineBuffer.begin(), machineBuffer.begin() + numSamples, 0.0f);
    monitorSteps.renderAdding (machineBuffer.data(), numSamples);
}

// PLAY heard: the take as one voice at the take's rate, started where playback stands
// when it starts or when HEAR comes on during it.
void SamplerEngine::playAsVoice (double phaseBefore, int numSamples, const BlockValues& values)
{
    const auto& source = *values.source;
    VoiceBank::Source played { source.values, source.start, source.size, source.loopStart };
    played.zeroFrom = source.zeroFrom;
    played.zeroTo = source.zeroTo;
    playVoice.setSource (played);

    if (playVoiceToken != values.playToken && source.rateHz > 0.0f && phaseBefore >= 0.0)
    {
        const auto period = hostSampleRate / (double) source.rateHz;
        const auto index = (int) phaseBefore;
        playVoice.reset();
        playVoice.playFrom (index, period, (1.0 - (phaseBefore - index)) * period);
        playVoiceToken = values.playToken;
    }

    auto* scratch = voiceRightBuffer.data();
    std::fill (machineBuffer.begin(), machineBuffer.begin() + numSamples, 0.0f);
    std::fill (scratch, scratch + numSamples, 0.0f);
    playVoice.renderAdding (machineBuffer.data(), scratch, numSamples);
}

void SamplerEngine::stopMachineStaircases (bool monitor, bool play) noexcept
{
    if (monitor)
        monitorStepsRunning = false;

    if (play && playVoiceToken != 0)
    {
        playVoice.reset();
        playVoiceToken = 0;
    }
}

// The voices go on top of what the mode put out. With HEAR on, the filters take the sum of
// the mode's staircase and the voices (a side each when the voices play on two sides).
// Where the mode owns no output (a host's input passing through, or silence) they add what
// the voices make, until the voices' sound has died away in them; otherwise that stays
// untouched and the filters rest.
void SamplerEngine::mixVoices (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values)
{
    const auto channels = buffer.getNumChannels();
    const auto sides = stereoVoices() && channels == 2;
    auto* left = voiceBuffer.data();
    auto* right = voiceRightBuffer.data();

    if (values.hear == HearModel::off)
    {
        voicesTail = 0;

        if (! voicesSounding)
            return;

        if (! sides)
            juce::FloatVectorOperations::add (left, right, numSamples);

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (channel, start), sides && channel == 1 ? right : left, values.outGain, numSamples);

        return;
    }

    const auto owned = juce::jlimit (0, numSamples, machineOwned);
    voicesTail = voicesSounding ? (int) hostSampleRate : juce::jmax (0, voicesTail - numSamples);
    const auto addBeyond = voicesTail > 0;

    if (owned == 0 && ! addBeyond)
    {
        hearModel.silence();
        hearModelRight.silence();
        return;
    }

    auto* machine = machineBuffer.data();
    std::fill (machine + owned, machine + numSamples, 0.0f);

    // The right side's filters run whenever there are sides, so that a voice there starts
    // from where they stand.
    if (sides)
    {
        if (voicesSounding)
            juce::FloatVectorOperations::add (right, machine, numSamples);
        else
            juce::FloatVectorOperations::copy (right, machine, numSamples);

        hearModelRight.process (right, values.outGain, right, numSamples, values.hear);
        writeHeard (buffer, 1, start, right, owned, numSamples, addBeyond);
    }

    if (voicesSounding)
    {
        juce::FloatVectorOperations::add (machine, left, numSamples);

        if (! sides)
            juce::FloatVectorOperations::add (machine, right, numSamples);
    }

    hearModel.process (machine, values.outGain, machine, numSamples, values.hear);

    for (int channel = 0; channel < channels; ++channel)
        if (! (sides && channel == 1))
            writeHeard (buffer, channel, start, machine, owned, numSamples, addBeyond);

    if (! addBeyond && owned < numSamples)
    {
        hearModel.silence();
        hearModelRight.silence();
    }
}

// The heard sum replaces the output where the mode owns it, and adds to what is there
// beyond (when the voices' sound is still in it).
void SamplerEngine::writeHeard (juce::AudioBuffer<float>& buffer, int channel, int start, const float* heard, int owned, int numSamples, bool addBeyond)
{
    auto* out = buffer.getWritePointer (channel, start);
    juce::FloatVectorOperations::copy (out, heard, owned);

    if (addBeyond)
        juce::FloatVectorOperations::add (out + owned, heard + owned, numSamples - owned);
}
