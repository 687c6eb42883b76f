// The engine's operations (message thread) and its preparation.

#include "SamplerEngine.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
// A raw parameter value truncated to int. Values from a restored state are not trusted
// to be finite, and a cast of NaN or of a huge float to int is undefined.
int truncateToInt (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    return (int) juce::jlimit (-1.0e6f, 1.0e6f, value);
}
} // namespace

SamplerEngine::SamplerEngine (Parameters parametersToRead, bool standaloneApp)
    : parameters (parametersToRead),
      standalone (standaloneApp)
{
    for (auto& value : scopeRing)
        value.store (0.0f, std::memory_order_relaxed);
}

SamplerEngine::~SamplerEngine() = default;

float SamplerEngine::rawParameter (const std::atomic<float>* parameter) const noexcept
{
    return parameter->load (std::memory_order_relaxed);
}

float SamplerEngine::currentRateHz() const
{
    return rateForNote (truncateToInt (rawParameter (parameters.noteIndex)), rawParameter (parameters.pal) > 0.5f);
}

float SamplerEngine::recordingRateHz() const
{
    return rateForMode ((int) engineState.load().mode);
}

// A recording keeps the rate it started at, so what is heard is what is stored.
float SamplerEngine::rateForMode (int engineMode) const
{
    const auto rate = recordRateHz.load (std::memory_order_relaxed);
    return engineMode == (int) EngineMode::Recording && rate > 0.0f ? rate : currentRateHz();
}

void SamplerEngine::setHear (int choice) noexcept
{
    hearChoice.store (juce::jlimit ((int) HearModel::off, HearModel::numChoices - 1, choice), std::memory_order_relaxed);
}

// Out of the three, a recording would end only at the buffer's end with no limit lit.
void SamplerEngine::setRecLimit (int trackerLimit) noexcept
{
    if (trackerLimit >= (int) TrackerLimit::Protracker && trackerLimit <= (int) TrackerLimit::Octamed)
        limit.store (trackerLimit, std::memory_order_relaxed);
}

void SamplerEngine::requestReset (int requests)
{
    resetRequests.fetch_or (requests, std::memory_order_release);
}

// Returns once no block that began before the call is still being processed. It never
// waits for a block to come: with the device stopped it returns at once.
void SamplerEngine::waitForBlockInFlight() const
{
    const auto counter = blockCounter.load();

    if ((counter & 1u) == 0)
        return;

    while (blockCounter.load() == counter)
        std::this_thread::yield();
}

void SamplerEngine::startMonitoring()
{
    requestReset (resetConverterRequest);
    engineState.apply (EngineState::Event::monitorOn);
}

void SamplerEngine::stopMonitoring()
{
    engineState.apply (EngineState::Event::monitorOff);
}

void SamplerEngine::beginRecording()
{
    recordedValues.store (0, std::memory_order_release);

    // The recording keeps the rate it starts at: its values and its label must agree.
    recordNoteIndex = truncateToInt (rawParameter (parameters.noteIndex));
    recordPal = rawParameter (parameters.pal) > 0.5f;
    recordRateHz.store (currentRateHz(), std::memory_order_relaxed);

    requestReset (startRecordingRequest);

    // Only the message thread starts or finishes recordings, so nothing can stand in the
    // way here but a restored monitor switch, which the exchange's retry takes in.
    engineState.apply (EngineState::Event::record);
}

bool SamplerEngine::endRecording()
{
    // One transition ends a running recording (monitoring where a restored switch waited
    // for it) or takes over one the limit ended.
    if (! engineState.apply (EngineState::Event::finish))
        return false;

    // The block being processed may still append a value.
    waitForBlockInFlight();

    // A start no block has taken yet must not reset the phases of later monitoring.
    resetRequests.fetch_and (~startRecordingRequest);
    return true;
}

void SamplerEngine::applyRestoredMonitorSwitch (bool on)
{
    // One transition checks and acts, so a RECORD on another thread is never undone.
    if (on && engineState.load().mode == EngineMode::Idle)
        requestReset (resetConverterRequest);

    engineState.apply (on ? EngineState::Event::restoreMonitorOn : EngineState::Event::restoreMonitorOff);
}

void SamplerEngine::forgetRecordedCount()
{
    if (! engineState.load().recordingUnfinished())
        recordedValues.store (0, std::memory_order_release);
}

void SamplerEngine::copyRecording (Take& take) const
{
    // Without a recording started, the settings in force now.
    const auto started = recordRateHz.load (std::memory_order_relaxed) > 0.0f;
    take.sampleNoteIndex = started ? recordNoteIndex : truncateToInt (rawParameter (parameters.noteIndex));
    take.sampleRateHz = started ? recordRateHz.load (std::memory_order_relaxed) : currentRateHz();
    take.samplePal = started ? recordPal : rawParameter (parameters.pal) > 0.5f;

    const auto count = recordBuffer != nullptr ? juce::jmin (recordedCount(), recordBufferSize) : 0;

    // Fewer than two values is nothing a tracker could use: the take is empty.
    if (count >= 2)
        take.sample.assign (recordBuffer.get(), recordBuffer.get() + count);
    else
        take.sample.clear();
}

// The values go to the buffer no play source points to; once the block in flight is done,
// no block reads the other, which the next take's values may then take.
void SamplerEngine::publishValues (const Take& take)
{
    valuesBuffer = valuesPublished ? 1 - valuesBuffer : valuesBuffer;
    auto& values = playBuffers[valuesBuffer];
    const auto count = juce::jmin (take.sample.size(), (size_t) kRecordBufferSize);
    values.resize (count);
    std::transform (take.sample.begin(), take.sample.begin() + (std::ptrdiff_t) count, values.begin(), [] (int8_t q) { return streamValue (q); });
    valuesRateHz = take.sampleRateHz;
    valuesPublished = true;
}

// A marker's move hands over only what the markers make of the values: a small source,
// swapped in without a wait. New values are copied first, and waited for after.
void SamplerEngine::publishPlaySource (const Take& take, PlayRange range, bool valuesChanged)
{
    if (valuesChanged || ! valuesPublished)
        publishValues (take);

    const auto& values = playBuffers[valuesBuffer];
    auto& source = playSources[(size_t) writerSlot];
    const auto available = (int) values.size();
    const auto kitEnd = range.kit.empty() ? 0 : range.kit.back().end;
    source.values = values.data();
    source.valueCount = juce::jlimit (0, available, juce::jmax (range.end, kitEnd));
    source.size = juce::jlimit (0, source.valueCount, range.end);
    source.rateHz = valuesRateHz;
    source.start = juce::jlimit (0, source.size, range.start);
    source.loopStart = range.loopStart >= range.start && range.loopStart <= source.size - 2 ? range.loopStart : -1;

    // Only slices that lie inside what there is; they ascend.
    source.sliceCount = 0;
    source.slicesSafeStart = ! range.kit.empty() && range.kit.front().safeStart;

    for (const auto& slice : range.kit)
    {
        if (source.sliceCount >= maximumSlices || slice.first < source.start || slice.end > source.valueCount || slice.first >= slice.end)
            break;

        source.sliceFirsts[(size_t) source.sliceCount] = slice.first;
        source.sliceEnds[(size_t) source.sliceCount++] = slice.end;
    }

    const auto start = juce::jmax (0, range.start);
    const auto zeros = range.safeStart && source.size - start >= 2;
    source.zeroFrom = zeros ? start : 0;
    source.zeroTo = zeros ? start + 2 : 0;

    writerSlot = publishedSlot.exchange (writerSlot | newSlot, std::memory_order_acq_rel) & slotMask;

    if (valuesChanged)
        waitForBlockInFlight();
}

// The audio thread's side of the hand-over, at a section's start.
const SamplerEngine::PlaySource& SamplerEngine::takePlaySource() noexcept
{
    if ((publishedSlot.load (std::memory_order_relaxed) & newSlot) != 0)
        readerSlot = publishedSlot.exchange (readerSlot, std::memory_order_acq_rel) & slotMask;

    return playSources[(size_t) readerSlot];
}

void SamplerEngine::startPlayback (const Take& take, PlayRange range)
{
    publishPlaySource (take, range, false);

    // A negative marker would read before the take; the audio thread only checks the end.
    const auto start = juce::jmax (0, range.start);
    requestedPlayStart.store (start, std::memory_order_relaxed);
    requestReset (restartPlaybackRequest);
    playedTo.store (start);
    playToken.store (((playToken.load() >> 1) + 1) << 1 | 1u);
}

void SamplerEngine::stopPlayback()
{
    playToken.store (((playToken.load() >> 1) + 1) << 1);
    requestedPlayStart.store (0, std::memory_order_relaxed);
    requestReset (restartPlaybackRequest);
    playedTo.store (0);
}

void SamplerEngine::prepare (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts never process while they prepare, so nothing here is shared yet. A device
    // that reports no usable rate gets silence or pass-through from process.
    deviceUsable = sampleRate > 0.0 && std::isfinite (sampleRate);
    hostSampleRate = deviceUsable ? sampleRate : 44100.0;
    blockBuffer.assign ((size_t) juce::jlimit (1, 1 << 20, maximumExpectedSamplesPerBlock) * 2, 0.0f);
    playedBuffer.assign (blockBuffer.size(), 0.0f);
    mixedBuffer.assign (blockBuffer.size(), 0.0f);
    voiceBuffer.assign (blockBuffer.size(), 0.0f);
    voiceRightBuffer.assign (blockBuffer.size(), 0.0f);
    voiceBank.prepare (hostSampleRate, (int) blockBuffer.size());
    heard.prepare (hostSampleRate, (int) blockBuffer.size());

    // A device restart must not lose a recording in progress, nor one that ended at the
    // tracker limit and has not been taken yet: the buffer and its count survive.
    if (recordBuffer == nullptr)
    {
        recordBuffer = std::make_unique<int8_t[]> ((size_t) kRecordBufferSize);
        recordBufferSize = kRecordBufferSize;
        recordedValues.store (0);
    }

    resetConverter();
    recordPhase = 0.0;
}
