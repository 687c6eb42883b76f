#pragma once

#include "PitchFinder.h"
#include "Take.h"

#include <juce_core/juce_core.h>

/** A take's pitch against the trackers' notes, shared by the window and vexel-sample. The
    notes are equal-tempered with A at 440 Hz, named as the note grid names them: MIDI 60
    is C2 (C1..B3 are MIDI 48..83). */
namespace take_tuning
{
/** The MIDI note (fractional) of a frequency. */
double midiOf (double hz) noexcept;
/** The frequency of a (whole) MIDI note. */
double hzOf (int midiNote) noexcept;
/** A MIDI note named as the grid names notes: "A2", "C#1", "F#-1". */
juce::String nameOf (int midiNote);

/** "PITCH A2 +13 CT" for a pitch found, "NO PITCH" otherwise. */
juce::String describe (const PitchFinder::Result& pitch);

/** What makes a take of this pitch play true in a tracker. */
struct Advice
{
    /** The nearest note, and how far the pitch is from it (-50..50 cents). */
    int nearestMidi = 0;
    double cents = 0.0;
    /** The note grid's note (0..35) to sample at: the pitch's own note name, in the octave
        nearest the current note. */
    int sampleAt = 0;
    /** ProTracker's finetune (-8..7, eighths of a semitone) that brings the cents closest to
        0 at the current note, and the cents it leaves. */
    int finetune = 0;
    double centsLeft = 0.0;
};

Advice advise (double hz, int currentNoteIndex) noexcept;

/** A note of the grid (0..35) as trackers write it: "C-2", "C#2". */
juce::String trackerNameOf (int noteIndex);

/** The advice as the window and vexel-sample say it: what the tracker's note of the take
    plays, the finetune and the cents it leaves, and the note to sample at where its name
    differs: "C-2 PLAYS A1 +45 CT: FINETUNE -4 (-4.8 CT LEFT), OR SAMPLE AT A1". */
juce::String describe (const Advice& advice, int currentNoteIndex);

/** RETUNE: resamples the take's values (libsoxr, very high quality) so that a pitch of
    `hz` lands on its nearest note at the take's own rate, requantised as the sampler
    quantises. START, END, the loop and the slices keep their times; the loop stays an even
    count from START. The values stop at the longest take. Says why it cannot, or nothing. */
juce::String retune (Take& take, double hz);
} // namespace take_tuning
