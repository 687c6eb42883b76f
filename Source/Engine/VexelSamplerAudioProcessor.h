#pragma once

#include "EngineTypes.h"
#include "SamplerTables.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class ExportSettings;

/** The 8-bit sampler: parameters, capture and playback state, and the finished recording.

    The message thread drives it through the engine operations; the audio thread runs
    processBlock. Every value both sides touch is atomic, except the converter and playback
    state, which the audio thread owns while it holds engineLock (it only ever try-locks it)
    and the message thread changes only under the same lock.
*/
class VexelSamplerAudioProcessor final : public juce::AudioProcessor
{
public:
    VexelSamplerAudioProcessor();
    ~VexelSamplerAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    float getCurrentRateHz() const;

    void startMonitoring();
    void stopMonitoring();
    void startRecording();
    void stopRecording();
    void startPlayback();
    void stopPlayback();
    void clearSample();

    juce::File getLastExportDirectory() const;
    void setLastExportDirectory (const juce::File& folder);

    std::atomic<bool> zoomed { false };
    std::atomic<bool> monitorOn { false };
    std::atomic<int> waveformZoom { 1 };
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> mode { (int) EngineMode::Idle };
    std::atomic<int> recLimit { (int) TrackerLimit::Oktalyzer };
    std::atomic<bool> limitReached { false };
    std::atomic<int> playStart { 0 };
    // The views read the ring while the audio thread writes it, one value at a time.
    std::atomic<float> scopeBuffer[kScopeSize] {};
    std::atomic<int> scopeWritePos { 0 };
    std::atomic<float> inputPeak { 0.0f };
    juce::SharedResourcePointer<ExportSettings> settings;
    double inputPhase = 0.0;
    float heldSample = 0.0f;
    std::unique_ptr<int8_t[]> recordBuffer;
    std::atomic<int> recordedCount { 0 };
    int recordCapacity = 0;
    double recordPhase = 0.0;
    std::vector<int8_t> sample;
    int sampleNoteIndex = 12;
    float sampleRateHz = 0.0f;
    bool samplePal = true;
    double hostSampleRate = 44100.0;
    std::vector<float> blockBuffer;
    std::atomic<bool> playing { false };
    std::atomic<int> playPosition { 0 };
    double playPhase = 0.0;

private:
    struct BlockValues
    {
        float inGain;
        float outGain;
        double step;
        int blockMode;
        bool standalone;
    };

    BlockValues computeBlockValues() const;
    void processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void convertInput (const float* in0, const float* in1, int numSamples, const BlockValues& values);
    void feedScope (int numSamples);
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, int numSamples, float outGain);
    bool storeRecordedValue (int q);
    void writePlayback (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values);
    void resetConverter();

    float rawParameter (const std::atomic<float>* parameter) const noexcept;

    std::atomic<float>* noteIdxValue = nullptr;
    std::atomic<float>* palModeValue = nullptr;
    std::atomic<float>* micGainValue = nullptr;
    std::atomic<float>* outGainValue = nullptr;

    // Guards the converter phases, the held value, the play phase and the contents of
    // sample. The audio thread only try-locks it and outputs silence when it is busy.
    juce::SpinLock engineLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexelSamplerAudioProcessor)
};

/** Quantises an input value to the sampler's signed 8-bit range -127..127, ties to even. */
int quantiseTo8Bit (float x) noexcept;
