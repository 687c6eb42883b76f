// The audio thread's side of the processor: conversion to the 8-bit stream, playback and
// the scope feed (recording is in RecordingCallback.cpp). Nothing here allocates, locks
// or waits.

#include "VexelSamplerAudioProcessor.h"

#include "SectionConverter.h"

#include <cmath>

void VexelSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    if (blockBuffer.empty() || ! deviceUsable)
    {
        if (wrapperType == wrapperType_Standalone)
            buffer.clear();

        return;
    }

    // Marks the block as in flight for the message thread's waits.
    struct InFlight
    {
        explicit InFlight (std::atomic<uint32_t>& c) : counter (c) { counter.fetch_add (1); }
        ~InFlight() { counter.fetch_add (1); }
        std::atomic<uint32_t>& counter;
    } inFlight (blockCounter);

    // A block longer than promised is handled as several blocks of the prepared size.
    const auto sectionSize = (int) blockBuffer.size();

    for (int start = 0; start < numSamples; start += sectionSize)
        processSection (buffer, start, juce::jmin (sectionSize, numSamples - start));
}

float VexelSamplerAudioProcessor::GainFromDecibels::operator() (float decibels) noexcept
{
    if (decibels != lastDecibels)
    {
        lastDecibels = decibels;
        gain = juce::Decibels::decibelsToGain (decibels);
    }

    return gain;
}

VexelSamplerAudioProcessor::BlockValues VexelSamplerAudioProcessor::computeBlockValues()
{
    BlockValues values;
    values.inGain = inGainFromDecibels (rawParameter (micGainValue));
    values.outGain = outGainFromDecibels (rawParameter (outGainValue));
    values.blockMode = mode.load();
    values.step = (double) rateForMode (values.blockMode) / hostSampleRate;
    values.standalone = wrapperType == wrapperType_Standalone;
    // Read before the reset requests are applied: a start seen here has its request there.
    values.playToken = playToken.load (std::memory_order_acquire);
    values.source = playSources[publishedPlaySource.load()];
    return values;
}

void VexelSamplerAudioProcessor::applyResetRequests (int blockMode)
{
    // A recording's start waits for the first block that records: taken by a block that
    // does not, it would leave the record phase behind the input phase for good.
    auto requests = resetRequests.load (std::memory_order_acquire);

    if (requests == 0)
        return;

    int taken;

    do
    {
        taken = blockMode == (int) EngineMode::Recording ? requests : (requests & ~startRecordingRequest);
    } while (! resetRequests.compare_exchange_weak (requests, requests & ~taken, std::memory_order_acq_rel));

    if ((taken & (resetConverterRequest | startRecordingRequest)) != 0)
        resetConverter();

    if ((taken & startRecordingRequest) != 0)
        recordPhase = 0.0;

    if ((taken & restartPlaybackRequest) != 0)
        playPhase = (double) requestedPlayStart.load (std::memory_order_relaxed);
}

void VexelSamplerAudioProcessor::resetConverter()
{
    inputPhase = 0.0;
    heldSample = 0.0f;
}

void VexelSamplerAudioProcessor::processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const auto values = computeBlockValues();
    applyResetRequests (values.blockMode);

    const auto* in0 = buffer.getReadPointer (0, start);
    const auto* in1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, start) : in0;
    const auto live = values.blockMode == (int) EngineMode::Monitoring || values.blockMode == (int) EngineMode::Recording;
    trackSilence (mixInput (in0, in1, numSamples, values.inGain), numSamples);

    if (! live && (values.playToken & 1u) != 0)
    {
        const auto played = convertAndPlay (numSamples, values);
        feedScope (numSamples);
        writeOutput (buffer, start, playedBuffer.data(), played, values.outGain);

        // After the end: silence when standalone, the untouched input in a host.
        if (played < numSamples)
            hearModel.silence();

        if (values.standalone && played < numSamples)
            buffer.clear (start + played, numSamples - played);

        return;
    }

    convertInput (numSamples, values);
    feedScope (numSamples);

    if (live)
        writeOutput (buffer, start, blockBuffer.data(), numSamples, values.outGain);
    else
        hearModel.silence();

    if (! live && values.standalone)
        buffer.clear (start, numSamples);
}

// Everything per sample that does not depend on the converter's phase, in one loop the
// compiler vectorises; the phase loops then carry only the phase and its ticks. Returns
// whether any input sample was not zero.
bool VexelSamplerAudioProcessor::mixInput (const float* in0, const float* in1, int numSamples, float inGain)
{
    auto* mixed = mixedBuffer.data();
    int seen = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto a = in0[i];
        const auto b = in1[i];
        seen |= (int) (a != 0.0f) | (int) (b != 0.0f);
        mixed[i] = (b + a) * 0.5f * inGain;
    }

    return seen != 0;
}

VexelSamplerAudioProcessor::SectionConverter VexelSamplerAudioProcessor::beginConversion (const BlockValues& values) const
{
    return { inputPhase, heldSample, values.step };
}

// The peak is of the held values the section put out, read back from the block.
void VexelSamplerAudioProcessor::endConversion (const SectionConverter& converter, int numSamples)
{
    inputPhase = converter.phase;
    heldSample = converter.held;

    // Vectorised: a running maximum would be a chain of dependent steps.
    const auto range = juce::FloatVectorOperations::findMinAndMax (blockBuffer.data(), numSamples);
    inputPeak.store (juce::jmax (0.0f, range.getEnd(), -range.getStart()), std::memory_order_relaxed);
}

void VexelSamplerAudioProcessor::convertInput (int numSamples, const BlockValues& values)
{
    auto converter = beginConversion (values);
    auto from = 0;

    if (values.blockMode == (int) EngineMode::Recording)
        from = convertWhileRecording (converter, numSamples);

    convertFrom (converter, from, numSamples);
    endConversion (converter, numSamples);
}

void VexelSamplerAudioProcessor::convertFrom (SectionConverter& converter, int from, int numSamples)
{
    auto c = converter;
    const auto* mixed = mixedBuffer.data();
    auto* out = blockBuffer.data();

    for (int i = from; i < numSamples; ++i)
    {
        c.next (mixed[i]);
        out[i] = c.held;
    }

    converter = c;
}

namespace
{
// How many samples from playAt on certainly read inside the take with a following value,
// so that they need neither the end, the loop nor the last value's neighbour. One short
// of the division's result, which rounding may put one too far.
int samplesBeforeTheLastValue (double playAt, double playStep, int size, int remaining) noexcept
{
    if (playStep <= 0.0 || playAt < 0.0 || playAt >= (double) (size - 1))
        return 0;

    // Usually the whole section, seen without a division: the phase the additions reach
    // is within far less than a value of this product.
    if (playAt + playStep * (double) remaining <= (double) (size - 2))
        return remaining;

    const auto span = ((double) (size - 1) - playAt) / playStep;
    return span > (double) remaining ? remaining : juce::jmax (0, (int) span - 1);
}
} // namespace

// The input goes on to the scope while a take plays: both run in one loop, so that the
// playback's chain of phase additions overlaps the converter's. Returns how many samples
// were played before the take's end.
int VexelSamplerAudioProcessor::convertAndPlay (int numSamples, const BlockValues& values)
{
    const auto& source = values.source;
    const auto playStep = (double) source.rateHz / hostSampleRate;
    const auto size = source.size;
    const auto loopStart = source.loopStart;
    const auto* data = source.values;
    auto c = beginConversion (values);
    const auto* mixed = mixedBuffer.data();
    auto* held = blockBuffer.data();
    auto* played = playedBuffer.data();
    auto playAt = playPhase;
    int i = 0;

    // One sample: the converter for the scope, and the take between pos and next.
    const auto playOne = [&] (int pos, int next) {
        c.next (mixed[i]);
        held[i] = c.held;
        const auto frac = (float) (playAt - (double) pos);
        played[i] = data[pos] * (1.0f - frac) + data[next] * frac;
        playAt += playStep;
        ++i;
    };

    while (i < numSamples)
    {
        // Most of a take: every read has its neighbour, nothing to check per sample.
        const auto run = i + samplesBeforeTheLastValue (playAt, playStep, size, numSamples - i);

        // Unrolled: the loop is short of issue slots rather than of latency, and the
        // unrolled copies drop the count's compare and jump (playback 1.32 -> 1.27 times
        // monitoring's cost).
#pragma GCC unroll 4
        while (i < run)
        {
            const auto pos = (int) playAt;
            playOne (pos, pos + 1);
        }

        if (i == numSamples)
            break;

        auto pos = (int) playAt;

        if (pos >= size || pos < 0)
        {
            // A loop goes on from its start, as far past it as the end was overshot.
            if (loopStart < 0 || pos < 0)
                break;

            while (pos >= size)
            {
                playAt -= (double) (size - loopStart);
                pos = (int) playAt;
            }
        }

        // The phase is not negative here, so its whole part is pos.
        playOne (pos, pos + 1 < size ? pos + 1 : (loopStart >= 0 ? loopStart : size - 1));
    }

    if (i < numSamples)
    {
        endPlayback (values.playToken);
        convertFrom (c, i, numSamples);
    }

    // The position is published once a section; the editor reads it at most once a tick.
    playPhase = playAt;
    playPosition.store ((int) playAt, std::memory_order_relaxed);
    endConversion (c, numSamples);
    return i;
}

void VexelSamplerAudioProcessor::trackSilence (bool signalSeen, int numSamples)
{
    silentSamples = signalSeen ? 0 : silentSamples + numSamples;
    inputSilent.store ((double) silentSamples > hostSampleRate, std::memory_order_relaxed);
}

// In runs up to the ring's end: no wrap of the position inside the loop.
void VexelSamplerAudioProcessor::feedScope (int numSamples)
{
    auto pos = scopeWritePos.load (std::memory_order_relaxed);
    const auto* values = blockBuffer.data();

    for (int done = 0; done < numSamples;)
    {
        const auto run = juce::jmin (numSamples - done, kScopeSize - pos);

        for (int i = 0; i < run; ++i)
            scopeBuffer[pos + i].store (values[done + i], std::memory_order_relaxed);

        done += run;
        pos = (pos + run) % kScopeSize;
    }

    scopeWritePos.store (pos, std::memory_order_relaxed);
}

void VexelSamplerAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer,
                                              int start,
                                              const float* values,
                                              int numSamples,
                                              float outGain)
{
    const auto choice = hearChoice.load (std::memory_order_relaxed);

    // HEAR shapes what is heard, after the gain; with it off the values go out as they are.
    if (choice != HearModel::off && numSamples > 0)
    {
        const auto* heard = buffer.getWritePointer (0, start);
        hearModel.process (values, outGain, buffer.getWritePointer (0, start), numSamples, choice);

        for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (channel, start), heard, numSamples);

        return;
    }

    if (numSamples > 0)
        hearModel.heardWithoutModel (values[numSamples - 1] * outGain);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copyWithMultiply (buffer.getWritePointer (channel, start), values, outGain, numSamples);
}

// Ends the playback this block was playing, unless the message thread has started or
// stopped one since; `playing` is read from the token.
void VexelSamplerAudioProcessor::endPlayback (uint32_t token)
{
    auto expected = token;

    playToken.compare_exchange_strong (expected, token & ~1u);
}
