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
    for (auto& pair : scopePairs)
        pair.store (0, std::memory_order_relaxed);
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

// A new take's values are copied into the buffer no source points to; the next copy may
// reuse the other once the block in flight is done.
void SamplerEngine::publishTake (const Take& take, const PlayRange& range, bool valuesChanged)
{
    if (playSources.publish (take, range, valuesChanged))
        waitForBlockInFlight();
}

void SamplerEngine::startPlayback (const Take& take, PlayRange range)
{
    publishTake (take, range, false);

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
    stepFromRate = {};
    blockBuffer.assign ((size_t) juce::jlimit (1, 1 << 20, maximumExpectedSamplesPerBlock) * 2, 0.0f);
    player.prepare ((int) blockBuffer.size());
    quantisedBuffer.assign (blockBuffer.size(), 0);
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
    recordPhase = 0;
}
