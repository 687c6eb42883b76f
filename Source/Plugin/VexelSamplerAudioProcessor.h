#pragma once

#include "Engine/EngineState.h"
#include "Engine/EngineTypes.h"
#include "Engine/HearModel.h"
#include "Engine/SamplerEngine.h"
#include "Machine/SamplerTables.h"
#include "ParameterTree.h"
#include "Take/TakeChunk.h"
#include "Take/TakeHistory.h"
#include "Take/TakeTools.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ExportSettings;
class TerminateSignalWatcher;
class AudioDeviceWatch;

/** The 8-bit sampler as the framework sees it: parameters, buses and state around the
    engine (SamplerEngine), and the owner of the take.

    The processor owns the take on the message thread: it finishes every recording itself
    (STOP REC, or the tracker limit seen by its own timer, with or without a window), and
    every take it replaces (a recording, a drop, a restore, CLEAR, an edit) goes onto its
    undo history. The take travels with the plug-in state (TakeChunk); a state restored on
    another thread hands its take over, and until then is the take a saved state holds.
    The window acts through the operations below and reads what it shows through the
    getters, once a tick.
    (The framework's side is in VexelSamplerAudioProcessor.cpp, the take's owner in
    ProcessorTakes.cpp.)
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
    ParameterTree& getParameterTree() noexcept { return apvts; }

    float getCurrentRateHz() const { return engine.currentRateHz(); }
    /** The rate the current recording takes its values at: the rate in force when it
        started. Outside a recording, the current rate. */
    float getRecordingRateHz() const { return engine.recordingRateHz(); }

    void startMonitoring();
    void stopMonitoring();
    void startRecording();
    void stopRecording();
    void startPlayback();
    void stopPlayback();
    void clearSample();

    /** Replaces the take whole (a dropped file): the one it replaces goes onto the undo
        history as `what`. Returns whether that one was in no file. Message thread. */
    bool setTake (Take take, const juce::String& what = "NEW TAKE");

    /** The take whole: values, labels, markers and switches. Message thread; the views
        read it here and change it only through the operations below. */
    const Take& getTake() const noexcept { return liveTake; }

    /** A copy of the take, to hand to a writer. Message thread. */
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

    /** Sets the take's slice points (after any restored take is in): `change` gets the
        take and its points to change, and returns why it cannot, or nothing. The values
        stay, and so does whether a file holds them; the take before goes onto the undo
        history as `what`. Returns the refusal, or an empty string. Message thread. */
    juce::String changeSlices (const std::function<juce::String (const Take&, std::vector<int>& points)>& change,
                               const juce::String& what);

    /** Brings back the take before the last change (or the one undone last) and says
        what it took back; an empty string when there is nothing. Message thread. */
    juce::String undoTake();
    juce::String redoTake();

    /** Ends the current recording and makes it the take. The window's STOP REC and the
        processor's own timer (at the limit) both end here. Message thread. */
    RecordingOutcome finishRecording();

    /** Finishes a recording the tracker limit has ended; false when none has. */
    bool takeOverPendingLimit();

    /** A save wrote the whole take, as it is now, into a file. */
    void markSaved();

    /** There is a take and no file holds the whole of it: replacing it warns or hints. */
    bool hasUnsavedTake() const { return ! liveTake.sample.empty() && ! liveTake.saved; }

    void addTakeListener (TakeListener* listener) { takeListeners.add (listener); }
    void removeTakeListener (TakeListener* listener) { takeListeners.remove (listener); }

    /** The engine, read-only: the scope, the input's peak, playback's position. */
    const SamplerEngine& getEngine() const noexcept { return engine; }
    /** What the engine does, read in one load: the mode, the limit's end, the recording. */
    EngineState::Word getEngineState() const noexcept { return engine.state(); }
    EngineMode getMode() const noexcept { return engine.state().mode; }
    bool isRecording() const noexcept { return engine.state().recording(); }
    bool isPlaying() const noexcept { return engine.isPlaying(); }
    /** How many values the recording in progress (or the last one) holds so far. */
    int getRecordedCount() const noexcept { return engine.recordedCount(); }
    /** Counts the blocks processed so far; a value that stops moving means no audio. */
    uint32_t getProcessedBlockCount() const noexcept { return engine.processedBlocks(); }

    /** What the window shows of the processor, read at once, once a tick. */
    struct ViewState
    {
        EngineState::Word engine;
        bool playing = false;
        int recordedCount = 0;
        bool inputSilent = false;
        bool audioDeviceLost = false;
        int stateGeneration = 0;
        bool zoomed = false;
        int recLimit = (int) TrackerLimit::Oktalyzer;
        /** SamplerEngine::lastNotePlayed. */
        uint32_t lastNote = 0;
    };

    ViewState getViewState() const;

    // The window's settings the project keeps: the X2 zoom, the MONITOR switch, the tracker
    // limit, HEAR and the edit tools'.
    bool isZoomed() const noexcept { return zoomed.load(); }
    void setZoomed (bool shouldBeZoomed) noexcept { zoomed.store (shouldBeZoomed); }
    bool getMonitorSwitch() const noexcept { return monitorOn.load(); }
    void setMonitorSwitch (bool on) noexcept { monitorOn.store (on); }
    int getRecLimit() const noexcept { return engine.recLimit(); }
    void setRecLimit (int trackerLimit) noexcept { engine.setRecLimit (trackerLimit); }
    int getHear() const noexcept { return engine.hear(); }
    void setHear (int choice) noexcept { engine.setHear (choice); }
    /** Voices 1 and 4 left, 2 and 3 right (STEREO), or every voice on both outputs. */
    bool getStereoVoices() const noexcept { return engine.stereoVoices(); }
    void setStereoVoices (bool stereo) noexcept { engine.setStereoVoices (stereo); }
    /** A note the computer's keys play (a MIDI note number), pressed or released. */
    void playKey (int midiNote, bool down) noexcept { engine.playKey (midiNote, down); }
    const TakeTools& getTools() const noexcept { return tools; }
    /** Opens or closes the edit tools; the voices then play what PLAY would. */
    void setToolsOpen (bool open);
    void setSnap (bool on) noexcept { tools.snap.store (on); }
    void setSliceGrid (bool on) noexcept { tools.sliceGrid.store (on); }
    void setFadeLengthMs (int milliseconds) noexcept { tools.fadeLengthMs.store (milliseconds); }

    /** How many slices the take plays as a kit (its slices inside START..END); 0 when
        notes play the whole take. Message thread. */
    int getKitSize() const { return (int) kitOfTake().size(); }

    /** Counts restored states, so that an open editor can bring itself in line. */
    int getStateGeneration() const noexcept { return stateGeneration.load(); }
    /** Counts the takes made current (a recording, a drop, an edit, a restore, UNDO): what
        is worked out from the values needs finding again only when it moves. */
    uint32_t getTakeGeneration() const noexcept { return takeGeneration.load(); }

    juce::File getLastExportDirectory() const;
    void setLastExportDirectory (const juce::File& folder);

private:
    SamplerEngine::PlayRange playRange() const;
    void publishTakeForVoices (bool valuesChanged = false);
    std::optional<bool> endRecordingIntoTake();
    void restoreTake (Take take, bool markersOnly);
    void applyPendingRestore();
    void handOverRestoredTake();
    bool watchLimit();
    void startWatchingLimit();
    void stopWatchingLimit();
    void releaseLimitWatch();
    Take makeRecordedTake() const;
    std::vector<take_slices::KitSlice> kitOfTake() const;
    bool replaceKeepingHistory (Take take, const juce::String& what);
    juce::String stepThroughHistory (bool forward);
    void makeCurrent (Take take);
    void takeMarkersFrom (const Take& markers);
    /** Whether the caller runs on the message thread (or there is none yet). */
    static bool onMessageThread();
    void writeTakeState (juce::XmlElement& xml, juce::MemoryBlock& destData, const Take& take, const TakeChunk* encoded);
    /** The recording so far, while one is unfinished; no values otherwise. */
    Take unfinishedRecording() const;
    void encodeTake();

    ParameterTree apvts;
    SamplerEngine engine;
    juce::SharedResourcePointer<ExportSettings> settings;
    std::atomic<bool> zoomed { false };
    std::atomic<bool> monitorOn { false };
    /** The standalone app's audio device stopped under it and is being opened again. */
    std::atomic<bool> audioDeviceLost { false };
    std::atomic<int> stateGeneration { 0 };
    std::atomic<uint32_t> takeGeneration { 0 };
    /** The edit tools' window settings; closed, the take's markers and switches change
        nothing. */
    TakeTools tools;

    // The current take, the message thread's: it writes it only under takeLock, and reads
    // it without, as no other thread writes it.
    Take liveTake;

    // The encoded take and a take restored while it could not be made current (on another
    // thread, or during a recording). Taken by the message thread and the threads a host
    // saves and restores state on; never by the audio thread. A take becomes current
    // under it whole, so a saved state never mixes two takes; a recording begins under it,
    // so a save may copy the values recorded so far.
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
    std::unique_ptr<AudioDeviceWatch> deviceWatch;

    // Tests replay races by acting where the other thread would.
    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexelSamplerAudioProcessor)
};
