#pragma once

#include "SampleFileWriters.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct Take;

/** The take as a 4-channel ProTracker module ("M.K.", 31 samples, 64-row patterns) that
    plays it: the whole take once, or its slices at their own times, or (on the 9xx grid)
    the whole take started from each slice's 9xx. The window's SAVE MOD and
    vexel-sample --format mod both write through here.

    Every note is the take's own note on channel 1, so each sample plays at the rate it
    was sampled at on a PAL machine. The song runs at tempo 250 (ticks of 10 ms), so a
    slice starts within 5 ms of its time: from row to row at speed 6 with note delays
    (EDx), or at speed 1 on the grid, where the note's command is its 9xx. Its last row
    ends where the take ends and jumps back to the start.
*/
namespace module_file
{
/** The most values a module's sample holds (a 16-bit count of words). */
constexpr int maximumSampleValues = 131070;
constexpr int maximumSamples = 31;
constexpr int maximumPatterns = 64;
/** Ticks of 2.5 s / tempo: 10 ms, a whole number of samples at 44.1 and 48 kHz. */
constexpr int tempo = 250;

/** One note of the song: when, in ticks from the start, which sample and its 9xx page. */
struct Note
{
    int tick = 0;
    int sample = 1;
    int offsetPage = 0;
};

/** What the module plays: its samples (values and loop offset), its notes and its length. */
struct Song
{
    std::vector<WrittenValues> samples;
    std::vector<Note> notes;
    int ticks = 1;
    int speed = 6;
    /** The samples are the slices (named as their files); otherwise sample 1 is the take. */
    bool slicesAreSamples = false;
};

/** The song a module of the take holds, with the options the saves use; `grid` for 9XX
    GRID. Empty samples with `error` saying why when a module cannot hold it: more than
    31 slices off the grid, a sample over 131,070 values, a slice past 9FF, a song past 64
    patterns, or the saves' own refusals. */
Song songOf (const Take& take, const ExportOptions& options, bool grid, juce::String& error);

/** The module's bytes, named `fileName` (the samples as the IFF and slice files would
    be named beside it); empty with `error` when songOf refuses. */
std::vector<uint8_t> encode (const Take& take, const ExportOptions& options, bool grid, const juce::String& fileName, juce::String& error);

/** Writes the bytes whole or not at all, as the other saves do (replaceFileContents):
    false when songOf refuses (with `error`) or the write fails (`error` empty; the file
    system's reason is reasonNotWritten's). */
bool write (const Take& take, const ExportOptions& options, bool grid, const juce::File& target, juce::String& error);

/** Whether a module of the take holds all of it from START to the end: sample 1 is the
    whole take (no slices, or the grid). */
bool holdsWholeTake (const Take& take, const ExportOptions& options, bool grid);
} // namespace module_file
