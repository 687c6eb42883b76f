// The audio thread's side of the processor: conversion to the 8-bit stream, recording,
// playback and the scope feed. Nothing here allocates, locks or waits.

#include "VexelSamplerAudioProcessor.h"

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

VexelSamplerAudioProcessor::BlockValues VexelSamplerAudioProcessor::computeBlockValues() const
{
    BlockValues values;
    values.inGain = juce::Decibels::decibelsToGain (rawParameter (micGainValue));
    values.outGain = juce::Decibels::decibelsToGain (rawParameter (outGainValue));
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

    convertInput (in0, in1, numSamples, values);
    feedScope (numSamples);

    if (values.blockMode == (int) EngineMode::Monitoring || values.blockMode == (int) EngineMode::Recording)
        writeOutput (buffer, start, numSamples, values.outGain);
    else if ((values.playToken & 1u) != 0)
        writePlayback (buffer, start, numSamples, values);
    else if (values.standalone)
        buffer.clear (start, numSamples);
}

namespace
{
// Every 8-bit value as the float the stream carries, q / 127 computed once.
struct ValueTable
{
    ValueTable()
    {
        for (int q = -128; q <= 127; ++q)
            values[q + 128] = (float) q / 127.0f;
    }

    float operator() (int q) const noexcept { return values[q + 128]; }

    float values[256];
};

const ValueTable valueOf;
} // namespace

// The running state lives in locals for the whole section (the compiler cannot keep
// members in registers across the stores into the buffers) and is stored back once.
void VexelSamplerAudioProcessor::convertInput (const float* in0, const float* in1, int numSamples, const BlockValues& values)
{
    auto recording = values.blockMode == (int) EngineMode::Recording;
    auto peak = 0.0f;
    auto signalSeen = false;
    auto phase = inputPhase;
    auto held = heldSample;
    auto recordAt = recordPhase;
    const auto step = values.step;
    const auto inGain = values.inGain;
    auto* out = blockBuffer.data();

    for (int i = 0; i < numSamples; ++i)
    {
        signalSeen |= (in0[i] != 0.0f) | (in1[i] != 0.0f);
        const auto x = (in1[i] + in0[i]) * 0.5f * inGain;

        phase += step;
        const auto inputTick = phase >= 1.0;
        auto recordTick = false;

        if (recording)
        {
            recordAt += step;
            recordTick = recordAt >= 1.0;
        }

        if (inputTick || recordTick)
        {
            const auto q = quantiseTo8Bit (x);

            if (inputTick)
            {
                phase -= 1.0;
                held = valueOf (q);
            }

            // Above the device's rate one device sample spans several ticks of the
            // recording's rate: each gets the value, so the take holds as many values
            // as its rate says.
            while (recording && recordAt >= 1.0)
            {
                recordAt -= 1.0;
                recording = storeRecordedValue (q);
            }
        }

        out[i] = held;
        peak = juce::jmax (peak, std::abs (held));
    }

    inputPhase = phase;
    heldSample = held;
    recordPhase = recordAt;
    inputPeak.store (peak, std::memory_order_relaxed);
    trackSilence (signalSeen, numSamples);
}

void VexelSamplerAudioProcessor::trackSilence (bool signalSeen, int numSamples)
{
    silentSamples = signalSeen ? 0 : silentSamples + numSamples;
    inputSilent.store ((double) silentSamples > hostSampleRate, std::memory_order_relaxed);
}

bool VexelSamplerAudioProcessor::storeRecordedValue (int q)
{
    const auto limit = recLimit.load (std::memory_order_relaxed);
    const auto capacity = recordBuffer != nullptr ? recordCapacity : 0;
    const auto maximum = trackerMaximum (limit, capacity);
    auto count = recordedCount.load (std::memory_order_relaxed);

    if (count < maximum)
    {
        recordBuffer[(size_t) count] = (int8_t) q;
        recordedCount.store (++count, std::memory_order_release);
    }

    if (count >= maximum && trackerMaximumEndsRecording (limit))
    {
        // A restored "monitor" flag that waited for the recording takes effect now.
        mode.store (pendingMonitorFlag.load() == 1 ? (int) EngineMode::Monitoring : (int) EngineMode::Idle);
        limitReached.store (true);
        return false;
    }

    return true;
}

void VexelSamplerAudioProcessor::feedScope (int numSamples)
{
    auto pos = scopeWritePos.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        scopeBuffer[pos].store (blockBuffer[(size_t) i], std::memory_order_relaxed);
        pos = (pos + 1) % kScopeSize;
    }

    scopeWritePos.store (pos, std::memory_order_relaxed);
}

void VexelSamplerAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int start, int numSamples, float outGain)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copyWithMultiply (buffer.getWritePointer (channel, start),
                                                       blockBuffer.data(),
                                                       outGain,
                                                       numSamples);
}

void VexelSamplerAudioProcessor::writePlayback (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values)
{
    // The scope has been fed, so blockBuffer is free to collect the played values.
    const auto& source = values.source;
    const auto step = (double) source.rateHz / hostSampleRate;
    const auto size = source.size;
    const auto* data = source.data;
    auto* out = blockBuffer.data();
    auto phase = playPhase;
    auto played = 0;

    for (; played < numSamples; ++played)
    {
        const auto pos = (int) phase;

        if (pos >= size || pos < 0)
        {
            endPlayback (values.playToken);
            break;
        }

        // The phase is not negative here, so its whole part is pos.
        const auto frac = (float) (phase - (double) pos);
        const auto next = juce::jmin (pos + 1, size - 1);
        out[played] = valueOf (data[pos]) * (1.0f - frac) + valueOf (data[next]) * frac;
        phase += step;
    }

    // The position is published once a section; the editor reads it at most once a tick.
    playPhase = phase;
    playPosition.store ((int) phase, std::memory_order_relaxed);
    writeOutput (buffer, start, played, values.outGain);

    // After the end: silence when standalone, the untouched input in a host.
    if (values.standalone && played < numSamples)
        buffer.clear (start + played, numSamples - played);
}

// Ends the playback this block was playing, unless the message thread has started or
// stopped one since; `playing` is read from the token.
void VexelSamplerAudioProcessor::endPlayback (uint32_t token)
{
    auto expected = token;

    playToken.compare_exchange_strong (expected, token & ~1u);
}
