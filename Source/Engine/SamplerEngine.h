#pragma once

#include "EngineState.h"
#include "EngineTypes.h"
#include "HearModel.h"
#include "HeardOutput.h"
#include "KeyNoteQueue.h"
#include "Machine/Quantiser.h"
#include "Machine/SamplerTables.h"
#include "PlaySources.h"
#include "PlayingFlag.h"
#include "SectionConverter.h"
#include "Take/Take.h"
#include "Take/TakeSlices.h"
#include "TakePlayer.h"
#include "VectorHold.h"
#include "VoiceBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

/** The sampler's engine: what it does (the state word and its transitions) and the audio
    thread's work on it. It converts the input to the 8-bit stream and records it itself,
    and composes the rest, one class a job: PlaySources hands the take over, TakePlayer
    plays it, VoiceBank plays MIDI's and the keys' notes, HeardOutput renders what HEAR
    hears. The processor is the framework's adapter around it.

    The message thread drives it through the operations; the audio thread runs process.
    No lock is shared between them. Every value both sides touch is atomic or handed over
    lock-free; the converter and playback phases belong to the audio thread, and the
    message thread only asks for them to be reset at the start of the next block. The
    message thread waits only for a block that is being processed at that moment, and
    only where it must: a recording's end, and a take's new values. (The operations are in
    SamplerEngine.cpp, the audio thread's side in AudioCallback.cpp, PlaybackCallback.cpp,
    RecordingCallback.cpp and VoicesCallback.cpp.)
*/
class SamplerEngine final
{
public:
    /** The parameters it reads, as the framework keeps them. */
    struct Parameters
    {
        const std::atomic<float>* noteIndex = nullptr;
        const std::atomic<float>* pal = nullptr;
        const std::atomic<float>* inputGain = nullptr;
        const std::atomic<float>* outputGain = nullptr;
    };

    /** What a playback plays: exactly what a save writes. */
    using PlayRange = PlaySources::Range;
    using PlaySource = PlaySources::Source;

    SamplerEngine (Parameters parametersToRead, bool standaloneApp);
    ~SamplerEngine();

    /** Not while process runs: hosts never process while they prepare. */
    void prepare (double sampleRate, int maximumExpectedSamplesPerBlock);
    /** The audio thread's block; note-ons and note-offs in `midi` play the take on the
        four voices. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi = {});

    // The operations, message thread.
    void startMonitoring();
    void stopMonitoring();
    /** A new recording, counted from 0, at the note and clock in force. The caller makes
        sure none is unfinished, and holds the lock under which a save copies the
        recording so far. */
    void beginRecording();
    /** Ends a running recording or takes over one the limit ended; false when there is
        none. Returns once no block writes to it any more. */
    bool endRecording();
    void startPlayback (const Take& take, PlayRange range);
    /** Hands the take over to the audio thread, for the voices MIDI notes play: the range
        PLAY would play. Playback goes on with it too. */
    void publishTake (const Take& take, const PlayRange& range, bool valuesChanged);
    /** The values the play source the audio thread plays next reads: moves only when the
        take's values were handed over again. */
    const float* publishedValues() const noexcept { return playSources.publishedValues(); }
    void stopPlayback();
    /** A restored "monitor" switch: applied now, or at a running recording's end. */
    void applyRestoredMonitorSwitch (bool on);
    /** Empties the REC counter, unless a recording is unfinished. */
    void forgetRecordedCount();

    /** The recording's values so far (when there are two at least) and what it was taken
        at: the note, rate and clock it started with, or those in force now. */
    void copyRecording (Take& take) const;

    EngineState::Word state() const noexcept { return engineState.load(); }
    int recordedCount() const noexcept { return recordedValues.load (std::memory_order_acquire); }
    int recordCapacity() const noexcept { return recordBuffer != nullptr ? recordBufferSize : 0; }
    bool isPlaying() const noexcept { return playing.load(); }
    /** The last note a note-on (MIDI or a key) asked for: the count of notes so far times
        256, plus 128 where the take played as a kit of slices, plus the MIDI note. 0 before
        the first. */
    uint32_t lastNotePlayed() const noexcept { return lastNote.load (std::memory_order_relaxed); }
    /** The value voice `voice` (0..3) plays, as of the last block, or -1 when it is silent. */
    int voicePosition (int voice) const noexcept { return voicePositions[(size_t) juce::jlimit (0, VoiceBank::numVoices - 1, voice)].load (std::memory_order_relaxed); }
    int playPosition() const noexcept { return playedTo.load (std::memory_order_relaxed); }
    float inputPeak() const noexcept { return peak.load (std::memory_order_relaxed); }
    bool inputSilent() const noexcept { return silent.load (std::memory_order_relaxed); }
    /** The scope's ring, one value at a time while the audio thread writes it. */
    float scopeValue (int index) const noexcept { return halfOf (scopePairs[index >> 1].load (std::memory_order_relaxed), index & 1); }
    int scopeWritePosition() const noexcept { return scopeWritePos.load (std::memory_order_relaxed); }
    /** Counts the blocks processed so far; a value that stops moving means no audio. */
    uint32_t processedBlocks() const noexcept { return blockCounter.load (std::memory_order_relaxed) >> 1; }

    float currentRateHz() const;
    /** The rate the current recording takes its values at: the rate in force when it
        started. Outside a recording, the current rate. */
    float recordingRateHz() const;

    /** A note the computer's keys play (a MIDI note number), pressed or released: played
        from the next block's start, as a MIDI note of full velocity. */
    void playKey (int midiNote, bool down) noexcept { keyNotes.push ({ midiNote, down }); }
    /** With stereo voices, voices 1 and 4 play on the left and 2 and 3 on the right, as
        the machine's outputs have them; otherwise every voice on every output. */
    bool stereoVoices() const noexcept { return voicesStereo.load (std::memory_order_relaxed); }
    void setStereoVoices (bool stereo) noexcept { voicesStereo.store (stereo, std::memory_order_relaxed); }

    /** HEAR: a HearModel::Choice. */
    int hear() const noexcept { return hearChoice.load (std::memory_order_relaxed); }
    void setHear (int choice) noexcept;
    /** The tracker limit a recording ends at, a TrackerLimit. */
    int recLimit() const noexcept { return limit.load (std::memory_order_relaxed); }
    void setRecLimit (int trackerLimit) noexcept;

private:
    struct BlockValues
    {
        float inGain;
        float outGain;
        /** The converter's step, in its fixed point. */
        uint64_t converterStep;
        int blockMode;
        /** The recording this section records for, if it records. */
        uint32_t generation;
        bool standalone;
        uint32_t playToken;
        /** The play source as of the section's start; the message thread writes another. */
        const PlaySource* source;
        /** HEAR's choice for the section. */
        int hear;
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

    // The converter's step, worked out again only when the rate moves: the fixed point's
    // rounding is a library call.
    struct StepFromRate
    {
        void update (float rateHz, double deviceRate) noexcept;

        float lastRateHz = -1.0f;
        uint64_t converterStep = 0;
    };

    BlockValues computeBlockValues();
    float rateForMode (int engineMode) const;
    void applyResetRequests (int blockMode);
    void processSection (juce::AudioBuffer<float>& buffer, int start, int numSamples, const juce::MidiBuffer& midi);
    void produceOutput (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values);
    void playVoices (juce::AudioBuffer<float>& buffer, int start, int numSamples, const juce::MidiBuffer& midi, const BlockValues& values);
    void publishVoicePositions() noexcept;
    SectionConverter beginConversion (const BlockValues& values) const;
    void endConversion (const SectionConverter& converter);
    bool mixInput (const float* in0, const float* in1, int numSamples, float inGain);
    struct MixInput
    {
        template <int Width>
        VEXEL_INLINE_LOOP static void run (const float* in0, const float* in1, int* quantised, int numSamples, float inGain, int& seen) noexcept;
    };

    using MixInputBuilds = BuiltForEachWidth<MixInput, const float*, const float*, int*, int, float, int&>;
    static MixInputBuilds::Build widestMixInput() noexcept;
    void convertInput (int numSamples, const BlockValues& values);
    void convertFrom (SectionConverter& converter, int from, int numSamples);
    void holdSection (SectionConverter& converter, int from, int to, int8_t* record, int& recorded);
    int convertWhileRecording (SectionConverter& converter, int numSamples, uint32_t generation);
    int recordInStep (SectionConverter& converter, int numSamples, int& count, int maximum, bool limitEnds);
    int convertAndPlay (int numSamples, const BlockValues& values);
    void trackSilence (bool signalSeen, int numSamples);
    void feedScope (int numSamples);
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, const float* values, int numSamples, float outGain);
    struct CopyWithGain
    {
        template <int Width>
        VEXEL_INLINE_LOOP static void run (float* out0, float* out1, const float* values, int numSamples, float gain) noexcept;
    };

    using CopyWithGainBuilds = BuiltForEachWidth<CopyWithGain, float*, float*, const float*, int, float>;
    static CopyWithGainBuilds::Build widestCopyWithGain() noexcept;
    // The voices over the mode's output.
    void mixVoices (juce::AudioBuffer<float>& buffer, int start, int numSamples, const BlockValues& values);
    void endPlayback (uint32_t token);
    void resetConverter();

    void requestReset (int requests);
    void waitForBlockInFlight() const;
    float rawParameter (const std::atomic<float>* parameter) const noexcept;

    const Parameters parameters;
    const bool standalone;

    // The mode, the limit's end, a restored monitor switch waiting and the recording's
    // generation: every transition is one compare-and-swap (EngineState.cpp's table).
    EngineState engineState;

    // The converter, the audio thread's.
    uint64_t inputPhase = 0;
    float heldSample = 0.0f;
    double hostSampleRate = 44100.0;
    bool deviceUsable = false;
    int64_t silentSamples = 0;
    GainFromDecibels inGainFromDecibels, outGainFromDecibels;
    StepFromRate stepFromRate;
    std::vector<float> blockBuffer;
    /** The section's input as the converter reads it (both channels mixed, the input
        gain applied, quantised to 8 bits), the size of blockBuffer. */
    std::vector<int> quantisedBuffer;

    // The recording. The count is published by the audio thread with release ordering once
    // a section: the values up to it never change again until the next recording begins,
    // which its caller does under the lock a save copies them under.
    std::unique_ptr<int8_t[]> recordBuffer;
    int recordBufferSize = 0;
    std::atomic<int> recordedValues { 0 };
    uint64_t recordPhase = 0;
    std::atomic<int> limit { (int) TrackerLimit::Oktalyzer };
    // What the current recording was started at; it keeps them to its end. 0 until the
    // first recording starts. The note and clock are written where the values are copied
    // from, under the same lock.
    std::atomic<float> recordRateHz { 0.0f };
    int recordNoteIndex = 12;
    bool recordPal = true;

    // Playback. Bit 0 of the token: playing; the rest counts the starts and stops of the
    // message thread, so that the audio thread's end of one playback never cancels the next.
    std::atomic<uint32_t> playToken { 0 };
    PlayingFlag playing { playToken };
    std::atomic<int> playedTo { 0 };
    TakePlayer player;
    PlaySources playSources;
    std::atomic<int> requestedPlayStart { 0 };

    // The voices MIDI notes play, the audio thread's, and the section's two sides they
    // render into.
    VoiceBank voiceBank;
    std::vector<float> voiceBuffer, voiceRightBuffer;
    /** The section's voice buffers hold something: the voices played or were heard. */
    bool voicesSounding = false;
    KeyNoteQueue keyNotes;
    std::atomic<bool> voicesStereo { false };

    // With HEAR on, what the mode puts out as the machine makes it.
    HeardOutput heard;
    const MixInputBuilds::Build mixInputFor = widestMixInput();
    const CopyWithGainBuilds::Build copyWithGainFor = widestCopyWithGain();
    /** The converter's hold sixteen samples at a time, where the processor has it. */
    const bool holdByVector = VectorHold::available();
    std::atomic<uint32_t> lastNote { 0 };
    std::array<std::atomic<int>, VoiceBank::numVoices> voicePositions { { { -1 }, { -1 }, { -1 }, { -1 } } };

    std::atomic<int> resetRequests { 0 };
    // Odd while the audio thread is inside process.
    std::atomic<uint32_t> blockCounter { 0 };

    // What the views read while the audio thread writes: the ring in pairs of values, a
    // 64-bit word each, so that a block stores half as many words as it has values; each
    // value is still written and read whole.
    std::atomic<uint64_t> scopePairs[kScopeSize / 2] {};

    // A word holds its two values as they lie in memory, in either byte order.
    static float halfOf (uint64_t pair, int half) noexcept
    {
        float values[2];
        std::memcpy (values, &pair, sizeof (pair));
        return values[half];
    }

    static uint64_t pairAt (const float* values) noexcept
    {
        uint64_t pair;
        std::memcpy (&pair, values, sizeof (pair));
        return pair;
    }

    /** One value of the ring alone, its pair's other half kept (the audio thread's, or a
        test's while no block runs). */
    void storeScopeValue (int index, float value) noexcept;
    std::atomic<int> scopeWritePos { 0 };
    std::atomic<float> peak { 0.0f };
    /** The input has been exact digital silence for more than a second. */
    std::atomic<bool> silent { false };
    /** Written by the message thread, read once a section. */
    std::atomic<int> hearChoice { HearModel::off };

    // Tests replay races by acting where the other thread would.
    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngine)
};
