// The audio thread's side of the engine: the block's values, conversion to the 8-bit
// stream, the voices' notes and the scope feed (playback is in PlaybackCallback.cpp,
// recording in RecordingCallback.cpp). Nothing here allocates, locks or waits.

#include "SamplerEngine.h"

#include "SectionConverter.h"

#include <cmath>
#include <optional>

#if JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

namespace
{
// Flush-to-zero and denormals-are-zero for a block HEAR hears: its filters decay into
// denormals, which cost a hundred times a normal value's arithmetic. Nothing else keeps
// a decaying float state, so the other blocks leave the control register alone (a write
// costs about a twentieth of a quiet block), as does a thread that has them already.
struct DenormalsOff
{
#if JUCE_USE_SSE_INTRINSICS
    explicit DenormalsOff (bool wanted) noexcept : before (wanted ? _mm_getcsr() : mask)
    {
        if ((before & mask) != mask)
            _mm_setcsr (before | mask);
    }

    ~DenormalsOff()
    {
        if ((before & mask) != mask)
            _mm_setcsr (before);
    }

    static constexpr unsigned int mask = 0x8040;
    const unsigned int before;
#else
    explicit DenormalsOff (bool wanted) noexcept
    {
        if (wanted)
            scoped.emplace();
    }

    std::optional<juce::ScopedNoDenormals> scoped;
#endif
};
} // namespace

void SamplerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const DenormalsOff denormalsOff (hearChoice.load (std::memory_order_relaxed) != HearModel::off);

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    if (blockBuffer.empty() || ! deviceUsable)
    {
        if (standalone)
            buffer.clear();

        return;
    }

    // Marks the block as in flight for the message thread's waits. The start is a full
    // barrier, so that the hand-overs this block then reads are ordered after it; the end,
    // written by this thread alone, needs only to release what the block read.
    struct InFlight
    {
        explicit InFlight (std::atomic<uint32_t>& c) : counter (c),
                                                       started (c.fetch_add (1) + 1) {}
        ~InFlight() { counter.store (started + 1, std::memory_order_release); }
        std::atomic<uint32_t>& counter;
        const uint32_t started;
    } inFlight (blockCounter);

    // A block longer than promised is handled as several blocks of the prepared size.
    const auto sectionSize = (int) blockBuffer.size();

    for (int start = 0; start < numSamples; start += sectionSize)
        processSection (buffer, start, juce::jmin (sectionSize, numSamples - start), midi);
}

float SamplerEngine::GainFromDecibels::operator() (float decibels) noexcept
{
    if (decibels != lastDecibels)
    {
        lastDecibels = decibels;
        gain = juce::Decibels::decibelsToGain (decibels);
    }

    return gain;
}

void SamplerEngine::StepFromRate::update (float rateHz, double deviceRate) noexcept
{
    if (rateHz != lastRateHz)
    {
        lastRateHz = rateHz;
        converterStep = converter_phase::fromTicks ((double) rateHz / deviceRate);
    }
}

SamplerEngine::BlockValues SamplerEngine::computeBlockValues()
{
    BlockValues values;
    values.inGain = inGainFromDecibels (rawParameter (parameters.inputGain));
    values.outGain = outGainFromDecibels (rawParameter (parameters.outputGain));
    const auto state = engineState.load();
    values.blockMode = (int) state.mode;
    values.generation = state.generation;
    stepFromRate.update (rateForMode (values.blockMode), hostSampleRate);
    values.converterStep = stepFromRate.converterStep;
    values.standalone = standalone;
    // Read before the reset requests are applied: a start seen here has its request there.
    values.playToken = playToken.load (std::memory_order_acquire);
    values.source = &playSources.take();
    values.hear = hearChoice.load (std::memory_order_relaxed);
    return values;
}

void SamplerEngine::applyResetRequests (int blockMode)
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

    // A block that records resets the converter only with the recording's start: a reset
    // asked for monitoring (MONITOR, a restored switch) that a RECORD overtook would put the
    // held value and the input phase out of step with the record phase for the whole take.
    const auto converterReset = blockMode == (int) EngineMode::Recording ? startRecordingRequest
                                                                         : (resetConverterRequest | startRecordingRequest);

    if ((taken & converterReset) != 0)
        resetConverter();

    if ((taken & startRecordingRequest) != 0)
        recordPhase = 0;

    if ((taken & restartPlaybackRequest) != 0)
        player.moveTo ((double) requestedPlayStart.load (std::memory_order_relaxed));
}

void SamplerEngine::resetConverter()
{
    inputPhase = 0;
    heldSample = 0.0f;
}

void SamplerEngine::processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples, const juce::MidiBuffer& midi)
{
    const auto values = computeBlockValues();
    applyResetRequests (values.blockMode);
    produceOutput (buffer, start, numSamples, values);
    playVoices (buffer, start, numSamples, midi, values);
    mixVoices (buffer, start, numSamples, values);
}

void SamplerEngine::produceOutput (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values)
{
    const auto* in0 = buffer.getReadPointer (0, start);
    const auto* in1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, start) : in0;
    const auto live = values.blockMode == (int) EngineMode::Monitoring || values.blockMode == (int) EngineMode::Recording;
    const auto hearing = values.hear != HearModel::off;
    trackSilence (mixInput (in0, in1, numSamples, values.inGain), numSamples);
    heard.setOwned (0);

    if (! live && (values.playToken & 1u) != 0)
    {
        const auto phaseBefore = player.position();
        const auto played = convertAndPlay (numSamples, values);
        feedScope (numSamples);
        heard.stopStaircases (true, ! hearing);

        // Heard, the machine's staircase plays out its last value in the standalone app.
        if (hearing)
        {
            const auto& source = *values.source;
            VoiceBank::Source take { source.values, source.start, source.size, source.loopStart };
            take.rateHz = source.rateHz;
            take.zeroFrom = source.zeroFrom;
            take.zeroTo = source.zeroTo;
            heard.playAsVoice (take, phaseBefore, values.playToken, voiceRightBuffer.data(), numSamples);
            heard.setOwned (values.standalone ? numSamples : played);
            return;
        }

        writeOutput (buffer, start, player.played(), played, values.outGain);

        // After the end: silence when standalone, the untouched input in a host.
        if (played < numSamples)
            heard.silence();

        if (values.standalone && played < numSamples)
            buffer.clear (start + played, numSamples - played);

        return;
    }

    const auto phaseBefore = inputPhase;
    const auto levelBefore = heldSample;
    convertInput (numSamples, values);
    feedScope (numSamples);
    heard.stopStaircases (! (live && hearing), true);

    if (live && hearing)
    {
        heard.heldAsSteps (blockBuffer.data(), phaseBefore, levelBefore, numSamples, values.converterStep);
        heard.setOwned (numSamples);
    }
    else if (live)
        writeOutput (buffer, start, blockBuffer.data(), numSamples, values.outGain);
    else if (! hearing)
        heard.silence();

    if (! live && values.standalone)
        buffer.clear (start, numSamples);
}

// Everything per sample that does not depend on the converter's phase, the mix, the gain
// and the quantiser, in one loop the compiler vectorises; the phase loops then carry only
// the phase and its ticks. Returns whether any input sample was not zero.
bool SamplerEngine::mixInput (const float* in0, const float* in1, int numSamples, float inGain)
{
    auto seen = 0;
    mixInputFor (in0, in1, quantisedBuffer.data(), numSamples, inGain, seen);
    return seen != 0;
}

// Built for each instruction set: the compiler vectorises the loop to each build's
// registers, four, eight or sixteen samples at a time.
template <int>
VEXEL_INLINE_LOOP void SamplerEngine::MixInput::run (const float* in0, const float* in1, int* quantised, int numSamples, float inGain, int& seen) noexcept
{
    int any = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto a = in0[i];
        const auto b = in1[i];
        any |= (int) (a != 0.0f) | (int) (b != 0.0f);
        quantised[i] = quantiseTo8Bit ((b + a) * 0.5f * inGain);
    }

    seen = any;
}

SamplerEngine::MixInputBuilds::Build SamplerEngine::widestMixInput() noexcept
{
    return MixInputBuilds::widest (true);
}

SectionConverter SamplerEngine::beginConversion (const BlockValues& values) const
{
    return { inputPhase, heldSample, values.converterStep };
}

// The peak is of the held values of the section, the one it began with included.
void SamplerEngine::endConversion (const SectionConverter& converter)
{
    inputPhase = converter.phase;
    heldSample = converter.held;
    peak.store (converter.largest, std::memory_order_relaxed);
}

void SamplerEngine::convertInput (int numSamples, const BlockValues& values)
{
    auto converter = beginConversion (values);
    auto from = 0;

    if (values.blockMode == (int) EngineMode::Recording)
        from = convertWhileRecording (converter, numSamples, values.generation);

    if (from < numSamples)
        convertFrom (converter, from, numSamples);
    endConversion (converter);
}

void SamplerEngine::convertFrom (SectionConverter& converter, int from, int numSamples)
{
    auto none = 0;
    holdSection (converter, from, numSamples, nullptr, none);
}

// The converter's hold over the section's values from `from` to `to`: sixteen samples at a
// time where the processor has it (below one tick a sample), else a sample at a time.
void SamplerEngine::holdSection (SectionConverter& converter, int from, int to, int8_t* record, int& recorded)
{
    if (holdByVector && converter.step < converter_phase::one)
        VectorHold::hold (converter, quantisedBuffer.data(), blockBuffer.data(), from, to, record, recorded);
    else
        converter.hold (quantisedBuffer.data(), blockBuffer.data(), from, to, record, recorded);
}

void SamplerEngine::trackSilence (bool signalSeen, int numSamples)
{
    silentSamples = signalSeen ? 0 : silentSamples + numSamples;
    silent.store ((double) silentSamples > hostSampleRate, std::memory_order_relaxed);
}

// Two values a word, in runs up to the ring's end: no wrap of the position inside the
// loop. A value that falls in a pair alone (an odd position, an odd count) is stored with
// the other half of its word as it stands.
void SamplerEngine::feedScope (int numSamples)
{
    auto pos = scopeWritePos.load (std::memory_order_relaxed);
    const auto* values = blockBuffer.data();
    auto done = 0;

    if (numSamples > 0 && (pos & 1) != 0)
    {
        storeScopeValue (pos, values[done++]);
        pos = (pos + 1) % kScopeSize;
    }

    while (numSamples - done >= 2)
    {
        const auto pairs = juce::jmin ((numSamples - done) / 2, (kScopeSize - pos) / 2);
        auto* ring = scopePairs + pos / 2;
        const auto* from = values + done;

        for (int k = 0; k < pairs; ++k)
            ring[k].store (pairAt (from + 2 * k), std::memory_order_relaxed);

        done += 2 * pairs;
        pos = (pos + 2 * pairs) % kScopeSize;
    }

    if (done < numSamples)
    {
        storeScopeValue (pos, values[done]);
        pos = (pos + 1) % kScopeSize;
    }

    scopeWritePos.store (pos, std::memory_order_relaxed);
}

void SamplerEngine::storeScopeValue (int index, float value) noexcept
{
    auto& pair = scopePairs[index >> 1];
    float values[2];
    const auto before = pair.load (std::memory_order_relaxed);
    std::memcpy (values, &before, sizeof (before));
    values[index & 1] = value;
    pair.store (pairAt (values), std::memory_order_relaxed);
}

void SamplerEngine::writeOutput (juce::AudioBuffer<float>& buffer,
                                 int start,
                                 const float* values,
                                 int numSamples,
                                 float outGain)
{
    // With HEAR off the values go out as they are; a model chosen next starts from the last.
    if (numSamples > 0)
        heard.heardWithoutModel (values[numSamples - 1] * outGain);

    // Two channels a pass (a mono buffer's one written twice).
    const auto channels = buffer.getNumChannels();

    for (int channel = 0; channel < channels; channel += 2)
        copyWithGainFor (buffer.getWritePointer (channel, start), buffer.getWritePointer (juce::jmin (channel + 1, channels - 1), start),
                         values, numSamples, outGain);
}

// Built for each instruction set, vectorised by the compiler to each build's registers:
// one multiply a value, the same float whichever build runs.
template <int>
VEXEL_INLINE_LOOP void SamplerEngine::CopyWithGain::run (float* out0, float* out1, const float* values, int numSamples, float gain) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = values[i] * gain;
        out0[i] = value;
        out1[i] = value;
    }
}

SamplerEngine::CopyWithGainBuilds::Build SamplerEngine::widestCopyWithGain() noexcept
{
    return CopyWithGainBuilds::widest (true);
}
