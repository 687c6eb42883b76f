#pragma once

#include "BandLimitedSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The machine's four channels playing the take: each voice holds each value for its
    note's period (clock / period values a second) and the staircases are rendered with
    band-limited steps. A fifth note takes the voice that started first. Audio thread only:
    nothing here allocates after prepare.

    A section is built in time order: `advanceTo` a note event's time, the event, and so on,
    then `render`, which adds the section to the output and starts the next one. */
class VoiceBank final
{
public:
    static constexpr int numVoices = 4;

    /** What the voices play: the take's values as the stream's floats, from `start` to one
        before `end`, then on from `loopStart` (or silence where it is -1). With slices
        (`sliceCount` of them, from `sliceFirsts[i]` to one before `sliceEnds[i]`, their
        first two values zeros where `slicesSafeStart`), notes play slices instead, like a
        drum kit, exactly as their files hold them: MIDI 60 the first, each note up the
        next, at the take's own rate (`rateHz`), once. There are `valueCount` values.
        The values are the take's as they are; SAFE START's zeros are the source's. */
    struct Source
    {
        const float* values = nullptr;
        int start = 0;
        int end = 0;
        int loopStart = -1;
        int valueCount = 0;
        const int* sliceFirsts = nullptr;
        const int* sliceEnds = nullptr;
        int sliceCount = 0;
        bool slicesSafeStart = false;
        float rateHz = 0.0f;
        /** The values from `zeroFrom` to one before `zeroTo` play as zeros: SAFE START's
            two, as the take's file has them. */
        int zeroFrom = 0;
        int zeroTo = 0;
    };

    /** The MIDI note that plays the first slice (C2). */
    static constexpr int firstSliceNote = 60;

    /** With `useWideInstructions`, the voices' steps are added with the widest vector
        instructions the processor has; without, with the baseline ones. */
    explicit VoiceBank (bool useWideInstructions = true);

    void prepare (double deviceRate, int maximumSamples);
    /** Every voice silent at once (a device restart). */
    void reset() noexcept;

    /** The note grid's note (0 = C1 .. 35 = B3) a MIDI note plays: 48..83 are C1..B3, and
        notes outside play an octave or more in, as the machine goes no further. */
    static int noteIndexForMidi (int midiNote) noexcept;
    /** The machine's volume, 0..64, for a MIDI velocity 1..127. */
    static int volumeForVelocity (int velocity) noexcept;

    void setSource (const Source& newSource) noexcept { source = newSource; }
    /** Runs every voice up to `time` samples into the section. */
    void advanceTo (double time) noexcept;
    void noteOn (int midiNote, int velocity, bool pal, double time) noexcept;
    void noteOff (int midiNote, double time) noexcept;
    /** Voice 1 plays the source from `index` on at full volume, each value held `period`
        samples and the first `firstHold` of them, from the section's start (PLAY as the
        machine plays it). */
    void playFrom (int index, double period, double firstHold) noexcept;
    void allNotesOff (double time) noexcept;
    /** Adds the section's `numSamples` to the two sides, `left` (voices 1 and 4, as the
        machine puts them) and `right` (voices 2 and 3), and begins the next section. */
    void renderAdding (float* left, float* right, int numSamples) noexcept;

    bool anyActive() const noexcept;
    /** No voice plays and nothing of one is still to come out: rendering adds nothing. */
    bool isQuiet() const noexcept { return ! anyActive() && steps[0].isQuiet() && steps[1].isQuiet(); }
    /** The value voice `voice` plays now, or -1 when it is silent. */
    int positionOf (int voice) const noexcept;
    /** The MIDI note voice `voice` plays, or -1 when it is silent. */
    int midiNoteOf (int voice) const noexcept;

private:
    struct Voice
    {
        bool active = false;
        int midiNote = -1;
        uint64_t order = 0;
        int index = 0;
        /** When the value changes next, in samples from the section's start. */
        double nextChange = 0.0;
        /** Device samples a value is held for. */
        double period = 1.0;
        /** Where the voice ends or loops: the source's, or its slice's (never looped). */
        int end = 0;
        int loopStart = -1;
        /** A slice's voice reads up to the kit's values, and plays the values before
            `zeroBefore` as zeros (SAFE START's in its file). */
        bool slice = false;
        int zeroBefore = -1;
        float volume = 0.0f;
        /** What the voice adds to the output now. */
        float level = 0.0f;
    };

    void moveTo (Voice& voice, float level, double time) noexcept;
    void silenceNote (int midiNote, double time) noexcept;
    void silence (Voice& voice, double time) noexcept;
    void runVoice (Voice& voice, double until) noexcept;

    // A voice's values up to a time, built once for each instruction set (the steps'
    // shapes added in the loop, with the widest the processor has) and chosen once.
    struct RunVoice
    {
        template <int Width>
        VEXEL_INLINE_LOOP static void run (VoiceBank& bank, Voice& voice, double until) noexcept;
    };

    using RunVoiceBuilds = BuiltForEachWidth<RunVoice, VoiceBank&, Voice&, double>;
    /** Indices a voice plays as zeros: from `from` to one before `to`. */
    struct ZeroRange
    {
        int from, to;
        bool holds (int index) const noexcept { return index >= from && index < to; }
    };

    int valueLimitOf (const Voice& voice) const noexcept;
    ZeroRange zerosOf (const Voice& voice) const noexcept;
    float levelAt (const Voice& voice, int index) const noexcept;
    int sideOf (const Voice& voice) const noexcept;

    std::array<Voice, numVoices> voices {};
    Source source;
    /** The left side's steps, then the right's. */
    std::array<BandLimitedSteps, 2> steps;
    double deviceRate = 44100.0;
    uint64_t started = 0;
    RunVoiceBuilds::Build runVoiceFor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceBank)
};
