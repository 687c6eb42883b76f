#include "VexelSamplerAudioProcessor.h"

#include "Export/ExportSettings.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>

const juce::String kParamNoteIdx { "noteIdx" };
const juce::String kParamPalMode { "palMode" };
const juce::String kParamMicGain { "micGain" };
const juce::String kParamOutGain { "outGain" };

namespace
{
const juce::Identifier zoomedAttribute { "zoomed" };
const juce::Identifier monitorAttribute { "monitor" };
const juce::Identifier recLimitAttribute { "recLimit" };

// A raw parameter value truncated to int. Values from a restored state are not trusted
// to be finite, and a cast of NaN or of a huge float to int is undefined.
int truncateToInt (float value) noexcept
{
    if (std::isnan (value))
        return 0;

    return (int) juce::jlimit (-1.0e6f, 1.0e6f, value);
}
} // namespace

int quantiseTo8Bit (float x) noexcept
{
    if (std::isnan (x))
        return 0;

    return juce::roundToInt (juce::jlimit (-1.0f, 1.0f, x) * 127.0f);
}

VexelSamplerAudioProcessor::VexelSamplerAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VexelSamplerState", createParameterLayout())
{
    for (auto& value : scopeBuffer)
        value.store (0.0f, std::memory_order_relaxed);

    noteIdxValue = apvts.getRawParameterValue (kParamNoteIdx);
    palModeValue = apvts.getRawParameterValue (kParamPalMode);
    micGainValue = apvts.getRawParameterValue (kParamMicGain);
    outGainValue = apvts.getRawParameterValue (kParamOutGain);

    sample.reserve ((size_t) kSampleReserve);
}

VexelSamplerAudioProcessor::~VexelSamplerAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VexelSamplerAudioProcessor::createParameterLayout()
{
    const juce::NormalisableRange<float> gainRange (-64.0f, 64.0f, 0.1f, 1.0f, false);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { kParamNoteIdx, 0 }, "Note Index", 0, 35, 12),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kParamPalMode, 0 }, "PAL Mode", true),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamMicGain, 0 }, "Input Gain", gainRange, 0.0f),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamOutGain, 0 }, "Output Gain", gainRange, 0.0f));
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
const juce::String VexelSamplerAudioProcessor::getProgramName (int) { return {}; }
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

//==============================================================================
void VexelSamplerAudioProcessor::resetConverter()
{
    inputPhase = 0.0;
    heldSample = 0.0f;
}

void VexelSamplerAudioProcessor::startMonitoring()
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    resetConverter();
    mode.store ((int) EngineMode::Monitoring);
}

void VexelSamplerAudioProcessor::stopMonitoring()
{
    mode.store ((int) EngineMode::Idle);
}

void VexelSamplerAudioProcessor::startRecording()
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    recordedCount.store (0);
    recordPhase = 0.0;
    resetConverter();
    mode.store ((int) EngineMode::Recording);
}

void VexelSamplerAudioProcessor::stopRecording()
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    mode.store ((int) EngineMode::Idle);
    sampleNoteIndex = truncateToInt (rawParameter (noteIdxValue));
    sampleRateHz = getCurrentRateHz();
    samplePal = rawParameter (palModeValue) > 0.5f;

    const auto count = recordBuffer != nullptr ? juce::jmin (recordedCount.load (std::memory_order_acquire), recordCapacity) : 0;
    sample.assign (recordBuffer.get(), recordBuffer.get() + count);
}

void VexelSamplerAudioProcessor::startPlayback()
{
    const juce::SpinLock::ScopedLockType lock (engineLock);

    if (sample.empty())
        return;

    // A negative marker would read before the recording; the audio thread only checks the end.
    const auto start = juce::jmax (0, playStart.load());
    playPhase = (double) start;
    playPosition.store (start);
    playing.store (true);
}

void VexelSamplerAudioProcessor::stopPlayback()
{
    const juce::SpinLock::ScopedLockType lock (engineLock);
    playing.store (false);
    playPosition.store (0);
    playPhase = 0.0;
}

void VexelSamplerAudioProcessor::clearSample()
{
    stopPlayback();

    const juce::SpinLock::ScopedLockType lock (engineLock);
    sample.clear();
    sample.reserve ((size_t) kSampleReserve);
    recordedCount.store (0);
}

//==============================================================================
void VexelSamplerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    xml->setAttribute (zoomedAttribute, zoomed.load() ? 1 : 0);
    xml->setAttribute (monitorAttribute, monitorOn.load() ? 1 : 0);
    xml->setAttribute (recLimitAttribute, recLimit.load());
    copyXmlToBinary (*xml, destData);
}

void VexelSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    zoomed.store (xml->getIntAttribute (zoomedAttribute, 0) == 1);
    monitorOn.store (xml->getIntAttribute (monitorAttribute, 0) == 1);
    recLimit.store (xml->getIntAttribute (recLimitAttribute, 1));
    apvts.replaceState (juce::ValueTree::fromXml (*xml));

    if (monitorOn.load())
        startMonitoring();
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
// Audio thread
//==============================================================================
void VexelSamplerAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::SpinLock::ScopedLockType lock (engineLock);

    hostSampleRate = sampleRate;
    blockBuffer.assign ((size_t) juce::jmax (1, maximumExpectedSamplesPerBlock) * 2, 0.0f);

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

void VexelSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() <= 0 || numSamples <= 0)
        return;

    const juce::SpinLock::ScopedTryLockType lock (engineLock);

    if (! lock.isLocked() || blockBuffer.empty())
    {
        buffer.clear();
        return;
    }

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
    values.step = (double) getCurrentRateHz() / hostSampleRate;
    values.blockMode = mode.load (std::memory_order_acquire);
    values.standalone = wrapperType == wrapperType_Standalone;
    return values;
}

void VexelSamplerAudioProcessor::processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    const auto values = computeBlockValues();
    const auto* in0 = buffer.getReadPointer (0, start);
    const auto* in1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, start) : in0;

    convertInput (in0, in1, numSamples, values);
    feedScope (numSamples);

    if (values.blockMode == (int) EngineMode::Monitoring || values.blockMode == (int) EngineMode::Recording)
        writeOutput (buffer, start, numSamples, values.outGain);
    else if (playing.load (std::memory_order_acquire))
        writePlayback (buffer, start, numSamples, values);
    else if (values.standalone)
        buffer.clear (start, numSamples);
}

void VexelSamplerAudioProcessor::convertInput (const float* in0, const float* in1, int numSamples, const BlockValues& values)
{
    auto recording = values.blockMode == (int) EngineMode::Recording;
    auto peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = (in1[i] + in0[i]) * 0.5f * values.inGain;

        inputPhase += values.step;
        const auto inputTick = inputPhase >= 1.0;
        auto recordTick = false;

        if (recording)
        {
            recordPhase += values.step;
            recordTick = recordPhase >= 1.0;
        }

        if (inputTick || recordTick)
        {
            const auto q = quantiseTo8Bit (x);

            if (inputTick)
            {
                inputPhase -= 1.0;
                heldSample = (float) q / 127.0f;
            }

            if (recordTick)
            {
                recordPhase -= 1.0;
                recording = storeRecordedValue (q);
            }
        }

        blockBuffer[(size_t) i] = heldSample;
        peak = juce::jmax (peak, std::abs (heldSample));
    }

    inputPeak.store (peak, std::memory_order_relaxed);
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
        mode.store ((int) EngineMode::Idle);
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
    if (values.standalone)
        buffer.clear (start, numSamples);

    // The scope has been fed, so blockBuffer is free to collect the played values.
    const auto step = (double) sampleRateHz / hostSampleRate;
    const auto size = (int) sample.size();
    auto played = 0;

    for (; played < numSamples; ++played)
    {
        const auto pos = playPosition.load (std::memory_order_relaxed);

        if (pos >= size)
        {
            playing.store (false);
            break;
        }

        const auto frac = (float) (playPhase - std::floor (playPhase));
        const auto next = juce::jmin (pos + 1, size - 1);
        blockBuffer[(size_t) played] = ((float) sample[(size_t) pos] / 127.0f) * (1.0f - frac)
                                       + ((float) sample[(size_t) next] / 127.0f) * frac;

        playPhase += step;
        playPosition.store ((int) playPhase, std::memory_order_relaxed);
    }

    writeOutput (buffer, start, played, values.outGain);
}
