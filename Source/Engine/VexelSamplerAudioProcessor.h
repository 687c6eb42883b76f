#pragma once

#include "EngineState.h"
#include "EngineTypes.h"
#include "HearModel.h"
#include "SamplerTables.h"
#include "Take/TakeChunk.h"
#include "Take/TakeHistory.h"
#include "Take/TakeTools.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class ExportSettings;
class TerminateSignalWatcher;
class AudioDeviceWatch;

/** Whether a playback runs: bit 0 of the play token it belongs to, read-only, so that it
    can never disagree with the token. */
class PlayingFlag final
{
public:
    explicit PlayingFlag (const std::atomic<uint32_t>& tokenToRead) noexcept : token (tokenToRead) {}
    bool load (std::memory_order order = std::memory_order_seq_cst) const noexcept { return (token.load (order) & 1u) != 0; }

private:
    const std::atomic<uint32_t>& token;

    JUCE_DECLARE_NON_COPYABLE (PlayingFlag)
};

/** The 8-bit sampler: parameters, capture and playback state, and the finished recording.

    The message thread drives it through the engine operations; the audio thread runs
    processBlock. No lock is shared between them. Every value both sides touch is atomic;
    the converter and playback phases belong to the audio thread, and the message thread
    only asks for them to be reset at the start of the next block. Playback reads its own
    copy of the recording, handed over when PLAY is pressed, so the take is the message
    thread's alone. The message thread waits only for a block that is being processed at
    that moment, and only where it must read what that block writes.
    The processor owns the take on the message thread: it finishes every recording itself
    (STOP REC, or the tracker limit seen by its own timer, with or without a window), and
    every take it replaces (a recording, a drop, a restore, CLEAR, an edit) goes onto its
    undo history. The take travels with the plug-in state (TakeChunk); a state restored on
    another thread hands its take over, and until then is the take a saved state holds.
    (Engine operations are in VexelSamplerAudioProcessor.cpp, the take's owner in
    ProcessorTakes.cpp, the audio thread's side in AudioCallback.cpp.)
*/
class VexelSamplerAudioProcessor final : public juce::AudioProcessor
{
public:
    /** How a recording ended. */
    struct RecordingOutcome
    {
        /** Fewer than two values: the take is empty. */
        bool nothingRecorded = false;
        /** It replaced a take that was in no file; UNDO brings that back. */
        bool previousKept = false;
    };

    /** Follows the take on the message thread. */
    class TakeListener
    {
    public:
        virtual ~TakeListener() = default;
        /** A recording ended and is the take now (or the take is empty). */
        virtual void recordingFinished (const RecordingOutcome& outcome) = 0;
    };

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

    /** The four parameters; the note index reports 36 discrete steps unless told not to. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool discreteNotes = true);

    float getCurrentRateHz() const;

    void startMonitoring();
    void stopMonitoring();
    void startRecording();
    void stopRecording();
    void startPlayback();
    void stopPlayback();
    void clearSample();

    /** The rate the current recording takes its values at: the rate in force when it
        started. Outside a recording, the current rate. */
    float getRecordingRateHz() const;

    /** Replaces the take whole (a dropped file): the one it replaces goes onto the undo
        history as `what`. Returns whether that one was in no file. Message thread. */
    bool setTake (Take take, const juce::String& what = "NEW TAKE");

    /** The take whole: values, labels, markers and switches. Message thread; the views
        read it here and change it only through the operations below. */
    const Take& getTake() const noexcept { return liveTake; }

    /** A copy of the take, to edit or to hand to a writer. Message thread. */
    Take currentTake() const { return liveTake; }

    /** Moves START, END, the loop start, a switch or the zoom: `change` gets the current
        take (after any restored one is in) and a copy of its markers and switches to set;
        the values stay, and so does whether a file holds them. Message thread. */
    void changeMarkers (const std::function<void (const Take& current, Take& markers)>& change);

    /** The take's markers and switches, its values left out. */
    Take getMarkers() const;

    /** A new take's markers and switches: START 0, END at its end, no loop, no safe start;
        MILKY is the user's choice for the tracker, not the take's, so it stays. */
    Take freshTake() const;

    /** Edits the current take (after any restored one is in): `edit` changes a copy of it
        and returns why it cannot, or nothing; the edited copy becomes the take, unsaved,
        and the one before goes onto the undo history as `what`. Returns the refusal, or
        an empty string. Message thread. */
    juce::String editTake (const std::function<juce::String (Take&)>& edit, const juce::String& what);

    /** Brings back the take before the last change (or the one undone last) and says
        what it took back; an empty string when there is nothing. Message thread. */
    juce::String undoTake();
    juce::String redoTake();

    /** Ends the current recording and makes it the take. The window's STOP REC and the
        processor's own timer (at the limit) both end here. Message thread. */
    RecordingOutcome finishRecording();

    /** Finishes a recording the tracker limit has ended; false when none has. */
    bool takeOverPendingLimit();

    /** What the engine does, read in one load: the mode, the limit's end, the recording. */
    EngineState::Word getEngineState() const noexcept { return engineState.load(); }
    EngineMode getMode() const noexcept { return engineState.load().mode; }
    bool isRecording() const noexcept { return engineState.load().recording(); }

    /** How many values the recording in progress (or the last one) holds so far. */
    int getRecordedCount() const noexcept { return recordedCount.load (std::memory_order_acquire); }

    /** A save wrote the whole take, as it is now, into a file. */
    void markSaved();

    /** There is a take and no file holds the whole of it: replacing it warns or hints. */
    bool hasUnsavedTake() const { return ! liveTake.sample.empty() && ! liveTake.saved; }

    void addTakeListener (TakeListener* listener) { takeListeners.add (listener); }
    void removeTakeListener (TakeListener* listener) { takeListeners.remove (listener); }

    /** Counts the blocks processed so far; a value that stops moving means no audio. */
    uint32_t getProcessedBlockCount() const noexcept { return blockCounter.load (std::memory_order_relaxed) >> 1; }

    juce::File getLastExportDirectory() const;
    void setLastExportDirectory (const juce::File& folder);

    std::atomic<bool> zoomed { false };
    std::atomic<bool> monitorOn { false };
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<int> recLimit { (int) TrackerLimit::Oktalyzer };
    // The views read the ring while the audio thread writes it, one value at a time.
    std::atomic<float> scopeBuffer[kScopeSize] {};
    std::atomic<int> scopeWritePos { 0 };
    std::atomic<float> inputPeak { 0.0f };
    juce::SharedResourcePointer<ExportSettings> settings;
    double inputPhase = 0.0;
    float heldSample = 0.0f;
    std::unique_ptr<int8_t[]> recordBuffer;
    int recordCapacity = 0;
    double recordPhase = 0.0;
    double hostSampleRate = 44100.0;
    std::vector<float> blockBuffer;
    /** What a playback wrote in the current section, the size of blockBuffer. */
    std::vector<float> playedBuffer;
    /** The section's input as the converter reads it (both channels mixed, the input
        gain applied), the size of blockBuffer. */
    std::vector<float> mixedBuffer;
    PlayingFlag playing { playToken };
    std::atomic<int> playPosition { 0 };
    double playPhase = 0.0;
    /** The input has been exact digital silence for more than a second. */
    std::atomic<bool> inputSilent { false };
    /** The standalone app's audio device stopped under it and is being opened again. */
    std::atomic<bool> audioDeviceLost { false };
    /** HEAR: the model of the machine's output that what is heard passes through, a
        HearModel::Choice. Written by the message thread, read once a section. */
    std::atomic<int> hearChoice { HearModel::off };
    /** Counts restored states, so that an open editor can bring itself in line. */
    std::atomic<int> stateGeneration { 0 };
    /** The edit tools' window settings; closed, the take's markers and switches change
        nothing. */
    TakeTools tools;

private:
    /** A recording as the audio thread plays it: a copy made when playback starts. */
    struct PlaySource
    {
        /** The take's values as the stream's floats, so that reading one is one load. */
        const float* values = nullptr;
        int size = 0;
        float rateHz = 0.0f;
        /** Where playback goes on from when it reaches the end; -1 to stop there. */
        int loopStart = -1;
    };

    struct BlockValues
    {
        float inGain;
        float outGain;
        double step;
        int blockMode;
        /** The recording this section records for, if it records. */
        uint32_t generation;
        bool standalone;
        uint32_t playToken;
        PlaySource source;
    };

    // What the message thread asks the audio thread to reset at the start of its next block.
    enum ResetRequest : int
    {
        resetConverterRequest = 1,
        restartPlaybackRequest = 4,
        // Both phases and the held value, taken only by a block that records, so that
        // the record phase starts in step with the input phase.
        startRecordingRequest = 8
    };

    // decibelsToGain is a library call: the audio thread computes a gain again only when
    // its parameter has moved.
    struct GainFromDecibels
    {
        float operator() (float decibels) noexcept;

        float lastDecibels = std::numeric_limits<float>::quiet_NaN();
        float gain = 1.0f;
    };

    BlockValues computeBlockValues();
    float rateForMode (int engineMode) const;
    void applyResetRequests (int blockMode);
    void processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    struct SectionConverter;
    SectionConverter beginConversion (const BlockValues& values) const;
    void endConversion (const SectionConverter& converter, int numSamples);
    bool mixInput (const float* in0, const float* in1, int numSamples, float inGain);
    void convertInput (int numSamples, const BlockValues& values);
    void convertFrom (SectionConverter& converter, int from, int numSamples);
    int convertWhileRecording (SectionConverter& converter, int numSamples, uint32_t generation);
    int recordInStep (SectionConverter& converter, int numSamples, int& count, int maximum, bool limitEnds);
    int convertAndPlay (int numSamples, const BlockValues& values);
    void trackSilence (bool signalSeen, int numSamples);
    void feedScope (int numSamples);
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, const float* values, int numSamples, float outGain);
    void endPlayback (uint32_t token);
    void resetConverter();

    void requestReset (int requests);
    void waitForBlockInFlight() const;
    void publishPlaySource();
    void restoreTake (Take take, bool markersOnly);
    void applyPendingRestore();
    void handOverRestoredTake();
    bool watchLimit();
    void startWatchingLimit();
    void stopWatchingLimit();
    void releaseLimitWatch();
    Take makeRecordedTake() const;
    std::optional<bool> endRecordingIntoTake();
    bool writePartialRecording (juce::XmlElement& xml, juce::MemoryBlock& destData);
    bool replaceKeepingHistory (Take take, const juce::String& what);
    juce::String stepThroughHistory (bool forward);
    void makeCurrent (Take take);
    void writeTakeState (juce::MemoryBlock& destData);
    void encodeTake();

    float rawParameter (const std::atomic<float>* parameter) const noexcept;

    std::atomic<float>* noteIdxValue = nullptr;
    std::atomic<float>* palModeValue = nullptr;
    std::atomic<float>* micGainValue = nullptr;
    std::atomic<float>* outGainValue = nullptr;

    std::atomic<int> resetRequests { 0 };
    std::atomic<int> requestedPlayStart { 0 };
    // Odd while the audio thread is inside processBlock.
    std::atomic<uint32_t> blockCounter { 0 };
    // Bit 0: playing; the rest counts the starts and stops of the message thread, so that
    // the audio thread's end of one playback never cancels the next.
    std::atomic<uint32_t> playToken { 0 };
    std::vector<float> playBuffers[2];
    PlaySource playSources[2];
    std::atomic<int> publishedPlaySource { 0 };
    // The mode, the limit's end, a restored monitor flag waiting and the recording's
    // generation: every transition is one compare-and-swap (EngineState.cpp's table).
    EngineState engineState;
    // Published by the audio thread with release ordering once a section: the values up
    // to it never change again until the message thread starts the next recording,
    // which it does under takeLock, so a save holding the lock may copy them.
    std::atomic<int> recordedCount { 0 };
    bool deviceUsable = false;
    int64_t silentSamples = 0;
    GainFromDecibels inGainFromDecibels, outGainFromDecibels;
    HearModel hearModel;

    // What the current recording was started at; it keeps them to its end. Written under
    // takeLock, so that a save on another thread reads them with the values.
    // 0 until the first recording starts.
    std::atomic<float> recordRateHz { 0.0f };
    int recordNoteIndex = 12;
    bool recordPal = true;

    // The current take, the message thread's: it writes it only under takeLock, and reads
    // it without, as no other thread writes it.
    Take liveTake;

    // The encoded take and a take restored while it could not be made current (on another
    // thread, or during a recording). Taken by the message thread and the threads a host
    // saves and restores state on; never by the audio thread. A take becomes current
    // under it whole, so a saved state never mixes two takes.
    juce::CriticalSection takeLock;
    TakeChunk takeChunk;
    std::unique_ptr<Take> pendingTake;
    // The pending take is an older state's markers, for the current take's values.
    bool pendingMarkersOnly = false;
    TakeHistory history;

    // What a hand-over queued on the message thread reaches the processor through. A host
    // may delete the processor on its own thread (the LV2 wrapper does) while the message
    // thread runs a hand-over: the destructor clears `owner` under `lock`, so it waits for
    // one in progress and no later one touches the processor.
    struct HandOver
    {
        juce::CriticalSection lock;
        VexelSamplerAudioProcessor* owner = nullptr;
    };

    std::shared_ptr<HandOver> handOver = std::make_shared<HandOver>();

    // Finishes a recording the limit ended, with or without a window: a timer of its own
    // that reaches the processor through the hand-over, and is deleted on the message
    // thread, so that a host deleting the processor elsewhere never frees it under a tick.
    class LimitWatch;
    std::unique_ptr<LimitWatch> limitWatch;
    juce::ListenerList<TakeListener> takeListeners;

    std::unique_ptr<TerminateSignalWatcher> terminateWatcher;

    // Tests replay races by acting where the other thread would.
    friend struct ProcessorTestAccess;
    std::unique_ptr<AudioDeviceWatch> deviceWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexelSamplerAudioProcessor)
};

/** The float the stream carries for an 8-bit value. */
inline float streamValue (int q) noexcept
{
    return (float) q / 127.0f;
}

/** Quantises an input value to the sampler's signed 8-bit range -127..127, ties to even.
    Inline: the audio thread calls it for every input sample. */
inline int quantiseTo8Bit (float x) noexcept
{
    if (std::isnan (x))
        return 0;

    return juce::roundToInt (juce::jlimit (-1.0f, 1.0f, x) * 127.0f);
}
