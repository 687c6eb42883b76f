#include "VexelSamplerAudioProcessor.h"

#include "LimitWatch.h"

#include "AudioDeviceWatch.h"
#include "Export/ExportSettings.h"
#include "TerminateSignalWatcher.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <thread>

const juce::String kParamNoteIdx { "noteIdx" };
const juce::String kParamPalMode { "palMode" };
const juce::String kParamMicGain { "micGain" };
const juce::String kParamOutGain { "outGain" };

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

VexelSamplerAudioProcessor::VexelSamplerAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VexelSamplerState", createParameterLayout (wrapperType != wrapperType_LV2))
{
    for (auto& value : scopeBuffer)
        value.store (0.0f, std::memory_order_relaxed);

    noteIdxValue = apvts.getRawParameterValue (kParamNoteIdx);
    palModeValue = apvts.getRawParameterValue (kParamPalMode);
    micGainValue = apvts.getRawParameterValue (kParamMicGain);
    outGainValue = apvts.getRawParameterValue (kParamOutGain);

    liveTake.sample.reserve ((size_t) kSampleReserve);
    handOver->owner = this;

    if (wrapperType == wrapperType_Standalone && juce::JUCEApplicationBase::isStandaloneApp())
    {
        terminateWatcher = std::make_unique<TerminateSignalWatcher>();
        deviceWatch = std::make_unique<AudioDeviceWatch> (AudioDeviceWatch::standaloneAppDeviceManager, audioDeviceLost);
    }
}

VexelSamplerAudioProcessor::~VexelSamplerAudioProcessor()
{
    {
        const juce::ScopedLock lock (handOver->lock);
        handOver->owner = nullptr;
    }

    releaseLimitWatch();
}

// What hosts show in their generic views and automation lanes, and read back when a
// value is typed. IDs, ranges and defaults are those of the stored state.
namespace parameter_text
{
juce::String noteName (int index, int) { return noteNameFor (index); }

int noteIndex (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto named = noteIndexForName (trimmed.toRawUTF8());
    return named >= 0 ? named : clampNoteIndex (trimmed.getIntValue());
}

juce::String clockName (bool pal, int) { return pal ? "PAL" : "NTSC"; }

bool isPal (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("NTSC"))
        return false;

    return trimmed.equalsIgnoreCase ("PAL") || trimmed.equalsIgnoreCase ("on") || trimmed.getIntValue() != 0;
}

juce::String decibels (float value, int)
{
    const auto tenths = juce::roundToInt (value * 10.0f);
    return (tenths > 0 ? "+" : "") + juce::String ((double) tenths / 10.0, 1) + " dB";
}

float decibelValue (const juce::String& text)
{
    auto number = text.trim();

    if (number.startsWithChar ('+'))
        number = number.substring (1);

    return number.getFloatValue();
}
} // namespace parameter_text

namespace
{
// The note index as 36 steps. JUCE 7.0.5's LV2 wrapper writes the scale points of a
// discrete parameter in normalised units against a range in note indices, which would
// label the wrong values, so the LV2 build leaves it a plain integer range.
class NoteParameter final : public juce::AudioParameterInt
{
public:
    NoteParameter (bool discreteSteps)
        : AudioParameterInt (juce::ParameterID { kParamNoteIdx, 0 }, "Note Index", 0, 35, 12,
                             juce::AudioParameterIntAttributes()
                                 .withStringFromValueFunction (parameter_text::noteName)
                                 .withValueFromStringFunction (parameter_text::noteIndex)),
          discrete (discreteSteps)
    {
    }

    bool isDiscrete() const override { return discrete; }

private:
    const bool discrete;
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VexelSamplerAudioProcessor::createParameterLayout (bool discreteNotes)
{
    using namespace parameter_text;
    const juce::NormalisableRange<float> gainRange (-64.0f, 64.0f, 0.1f, 1.0f, false);
    const auto gainText = juce::AudioParameterFloatAttributes().withStringFromValueFunction (decibels).withValueFromStringFunction (decibelValue);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<NoteParameter> (discreteNotes),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kParamPalMode, 0 }, "PAL Mode", true,
                                                            juce::AudioParameterBoolAttributes().withStringFromValueFunction (clockName).withValueFromStringFunction (isPal)),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamMicGain, 0 }, "Input Gain", gainRange, 0.0f, gainText),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamOutGain, 0 }, "Output Gain", gainRange, 0.0f, gainText));
    return layout;
}

const juce::String VexelSamplerAudioProcessor::getName() const { return "VEXEL SAMPLER"; }
double VexelSamplerAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexelSamplerAudioProcessor::acceptsMidi() const { return false; }
bool VexelSamplerAudioProcessor::producesMidi() const { return false; }
bool VexelSamplerAudioProcessor::hasEditor() const { return true; }
int VexelSamplerAudioProcessor::getNumPrograms() { return 1; }
int VexelSamplerAudioProcessor::getCurrentProgram() { return 0; }
void VexelSamplerAudioProcessor::setCurrentProgram (int) {}
const juce::String VexelSamplerAudioProcessor::getProgramName (int) { return "Default"; }
void VexelSamplerAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* VexelSamplerAudioProcessor::createEditor()
{
    return new VexelSamplerAudioProcessorEditor (*this);
}

float VexelSamplerAudioProcessor::rawParameter (const std::atomic<float>* parameter) const noexcept
{
    return parameter->load (std::memory_order_relaxed);
}

float VexelSamplerAudioProcessor::getCurrentRateHz() const
{
    return rateForNote (truncateToInt (rawParameter (noteIdxValue)), rawParameter (palModeValue) > 0.5f);
}

float VexelSamplerAudioProcessor::getRecordingRateHz() const
{
    return rateForMode ((int) engineState.load().mode);
}

// A recording keeps the rate it started at, so what is heard is what is stored.
float VexelSamplerAudioProcessor::rateForMode (int engineMode) const
{
    const auto rate = recordRateHz.load (std::memory_order_relaxed);
    return engineMode == (int) EngineMode::Recording && rate > 0.0f ? rate : getCurrentRateHz();
}

//==============================================================================
// Engine operations (message thread)
//==============================================================================
void VexelSamplerAudioProcessor::requestReset (int requests)
{
    resetRequests.fetch_or (requests, std::memory_order_release);
}

// Returns once no block that began before the call is still being processed. It never
// waits for a block to come: with the device stopped it returns at once.
void VexelSamplerAudioProcessor::waitForBlockInFlight() const
{
    const auto counter = blockCounter.load();

    if ((counter & 1u) == 0)
        return;

    while (blockCounter.load() == counter)
        std::this_thread::yield();
}

void VexelSamplerAudioProcessor::startMonitoring()
{
    requestReset (resetConverterRequest);
    engineState.apply (EngineState::Event::monitorOn);
}

void VexelSamplerAudioProcessor::stopMonitoring()
{
    engineState.apply (EngineState::Event::monitorOff);
}

void VexelSamplerAudioProcessor::startRecording()
{
    // A recording not yet the take becomes it first: a new one never starts over values
    // the user has not got back.
    if (engineState.load().recordingUnfinished())
        finishRecording();

    {
        // A save copying the recording so far holds the lock: the count and what the
        // recording is labelled with never change under it.
        const juce::ScopedLock lock (takeLock);
        recordedCount.store (0, std::memory_order_release);

        // The recording keeps the rate it starts at: its values and its label must agree.
        recordNoteIndex = truncateToInt (rawParameter (noteIdxValue));
        recordPal = rawParameter (palModeValue) > 0.5f;
        recordRateHz.store (getCurrentRateHz(), std::memory_order_relaxed);
    }

    requestReset (startRecordingRequest);

    // Only this thread starts or finishes recordings, so nothing can stand in the way
    // here but a restored monitor flag, which the exchange's retry takes in.
    engineState.apply (EngineState::Event::record);

    // The limit is seen by the audio thread; the take is made here, window or not.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startWatchingLimit();
}

void VexelSamplerAudioProcessor::stopRecording()
{
    endRecordingIntoTake();
}

// Returns whether the take the recording replaced was unsaved; nothing when no recording
// was running or waiting to be taken.
std::optional<bool> VexelSamplerAudioProcessor::endRecordingIntoTake()
{
    // One transition ends a running recording (monitoring where a restored flag waited
    // for it) or takes over one the limit ended.
    if (! engineState.apply (EngineState::Event::finish))
        return std::nullopt;

    // The block being processed may still append a value.
    waitForBlockInFlight();

    // A start no block has taken yet must not reset the phases of later monitoring.
    resetRequests.fetch_and (~startRecordingRequest);

    // A state restored during the recording came first; the recording replaces it.
    auto recorded = makeRecordedTake();
    applyPendingRestore();
    return replaceKeepingHistory (std::move (recorded), "RECORD");
}

// A new take: fresh markers, the values and what the recording was started at.
Take VexelSamplerAudioProcessor::makeRecordedTake() const
{
    auto take = freshTake();

    // Without a recording started, the settings in force now.
    const auto started = recordRateHz.load (std::memory_order_relaxed) > 0.0f;
    take.sampleNoteIndex = started ? recordNoteIndex : truncateToInt (rawParameter (noteIdxValue));
    take.sampleRateHz = started ? recordRateHz.load (std::memory_order_relaxed) : getCurrentRateHz();
    take.samplePal = started ? recordPal : rawParameter (palModeValue) > 0.5f;

    const auto count = recordBuffer != nullptr ? juce::jmin (recordedCount.load (std::memory_order_acquire), recordCapacity) : 0;

    // Fewer than two values is nothing a tracker could use: the take is empty.
    if (count >= 2)
        take.sample.assign (recordBuffer.get(), recordBuffer.get() + count);

    return take;
}

// The recording is copied into the play buffer the audio thread is not reading, which
// is then handed over; once no block reads the other one, it is free for the next copy.
void VexelSamplerAudioProcessor::publishPlaySource()
{
    const auto next = 1 - publishedPlaySource.load();
    auto& source = playSources[next];
    const auto& sample = liveTake.sample;
    // Exactly what SAVE IFF writes: START to END cut to an even count, and the loop only
    // where the file has it (inside START..END, two values at least).
    const auto start = liveTake.playStart;
    source.size = juce::jmin (tools.writtenEndOf (liveTake), kRecordBufferSize);
    source.rateHz = liveTake.sampleRateHz;
    const auto loop = tools.loopStartOf (liveTake);
    source.loopStart = loop >= start && loop <= source.size - 2 ? loop : -1;
    auto& values = playBuffers[next];
    values.resize ((size_t) source.size);
    std::transform (sample.begin(), sample.begin() + source.size, values.begin(), [] (int8_t q) { return streamValue (q); });
    source.values = values.data();

    publishedPlaySource.store (next);
    waitForBlockInFlight();
}

void VexelSamplerAudioProcessor::startPlayback()
{
    if (liveTake.sample.empty())
        return;

    publishPlaySource();

    // A negative marker would read before the recording; the audio thread only checks the end.
    const auto start = juce::jmax (0, liveTake.playStart);
    requestedPlayStart.store (start, std::memory_order_relaxed);
    requestReset (restartPlaybackRequest);
    playPosition.store (start);
    playToken.store (((playToken.load() >> 1) + 1) << 1 | 1u);
}

void VexelSamplerAudioProcessor::stopPlayback()
{
    playToken.store (((playToken.load() >> 1) + 1) << 1);
    requestedPlayStart.store (0, std::memory_order_relaxed);
    requestReset (restartPlaybackRequest);
    playPosition.store (0);
}

juce::File VexelSamplerAudioProcessor::getLastExportDirectory() const
{
    return settings->getLastExportDirectory();
}

void VexelSamplerAudioProcessor::setLastExportDirectory (const juce::File& folder)
{
    settings->setLastExportDirectory (folder);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexelSamplerAudioProcessor();
}

//==============================================================================
void VexelSamplerAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Hosts never process while they prepare, so nothing here is shared yet. A device
    // that reports no usable rate gets silence or pass-through from processBlock.
    deviceUsable = sampleRate > 0.0 && std::isfinite (sampleRate);
    hostSampleRate = deviceUsable ? sampleRate : 44100.0;
    blockBuffer.assign ((size_t) juce::jlimit (1, 1 << 20, maximumExpectedSamplesPerBlock) * 2, 0.0f);
    playedBuffer.assign (blockBuffer.size(), 0.0f);
    mixedBuffer.assign (blockBuffer.size(), 0.0f);
    hearModel.prepare (hostSampleRate);

    // A device restart must not lose a recording in progress, nor one that ended at the
    // tracker limit and has not been taken yet: the buffer and its count survive.
    if (recordBuffer == nullptr)
    {
        recordBuffer = std::make_unique<int8_t[]> ((size_t) kRecordBufferSize);
        recordCapacity = kRecordBufferSize;
        recordedCount.store (0);
    }

    resetConverter();
    recordPhase = 0.0;
}

void VexelSamplerAudioProcessor::releaseResources() {}
