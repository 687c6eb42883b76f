#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Edits on a take's 8-bit values, shared by the window and vexel-sample so that both
    give the same bytes. Each works on the part [start, end) and rounds like the
    quantiser: to nearest, ties to even, clamped to -128..127. Each returns an empty
    string when it changed the values, or says why it refused and changed nothing. */
namespace take_edits
{
/** numerator / denominator (denominator > 0) rounded to the nearest integer, exact ties to
    even, computed in integers. */
int quotientRoundedToEven (int numerator, int denominator) noexcept;

/** The largest magnitude in the part [start, end); 0 for an empty or silent part. */
int peak (const std::vector<int8_t>& values, int start, int end);

/** Scales the part so that its largest magnitude becomes 127. */
juce::String normalise (std::vector<int8_t>& values, int start, int end);

/** A linear fade over the first `length` values of the part, from silence: value k of
    the fade is scaled by k / length. */
juce::String fadeIn (std::vector<int8_t>& values, int start, int end, int length);

/** A linear fade over the last `length` values of the part, to silence: the k-th value
    from the part's end (k = 1 for the last) is scaled by (k - 1) / length. */
juce::String fadeOut (std::vector<int8_t>& values, int start, int end, int length);

/** Blends the `length` values just before the loop's end with the `length` values just
    before its start, so that the wrap from the end to the loop start continues the
    waveform: the k-th value from the end (k = 1 for the last) becomes
    (value * (k - 1) + valueBeforeLoop * (length - k + 1)) / length, where
    valueBeforeLoop lies k values before loopStart. The part [start, end) holds the loop;
    both runs of values must lie inside it, and must not overlap. */
juce::String crossfadeLoop (std::vector<int8_t>& values, int start, int end, int loopStart, int length);

/** The zero crossing in [from, to) nearest to `position` (the lower one of two equally
    near), or `position` when there is none. A crossing is a value of 0, or a sign change
    between two neighbours, which counts at the one of the two nearer to 0 (the later one
    when both are as near). With `evenFrom` 0 or more, only crossings an even count of
    values from it count, where there is one: a part from START to a crossing is then
    written whole, never cut one value short by the even count files hold. */
int nearestZeroCrossing (const std::vector<int8_t>& values, int position, int from, int to, int evenFrom = -1);

/** Whether a zero crossing (as nearestZeroCrossing counts it) sits at `index`. */
bool isZeroCrossing (const std::vector<int8_t>& values, int index);

/** Where the part a file holds ends: files hold an even count, so the edits work on
    exactly what is written and a fade out ends on the last value in the file. */
int writtenEnd (int start, int end) noexcept;

/** Where a loop from `loopStart` starts in a part from `start`: an even count of values
    in (moved back one where it is odd), as trackers keep loop offsets in 16-bit words.
    A loop start before the part stays where it is, for the checks to refuse. */
int evenLoopStart (int start, int loopStart) noexcept;

/** Why a part cannot be edited or saved (markers crossing, fewer than 2 values), or an
    empty string when it can. */
juce::String checkPart (int size, int start, int end);

/** The page of the ProTracker 9xx command that starts a sample at or before `offset`
    values in (offset / 256), or -1 when that is beyond 9FF. */
int sampleOffsetPage (int offset) noexcept;

/** The ProTracker 9xx command that starts a sample `offset` values in: "9" and
    offset / 256 in two hex digits, or ">9FF" when that is beyond 9FF. */
juce::String sampleOffsetCommand (int offset);

/** v * gain rounded to nearest, ties to even, and clamped to -128..127. */
int8_t scaled (int v, double gain) noexcept;
} // namespace take_edits
