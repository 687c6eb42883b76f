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

/** Where the part a file holds ends: files hold an even count, so the edits work on
    exactly what is written and a fade out ends on the last value in the file. */
int writtenEnd (int start, int end) noexcept;

/** Why a part cannot be edited or saved (markers crossing, fewer than 2 values), or an
    empty string when it can. */
juce::String checkPart (int size, int start, int end);

/** The ProTracker 9xx command that starts a sample `offset` values in: "9" and
    offset / 256 in two hex digits, or ">9FF" when that is beyond 9FF. */
juce::String sampleOffsetCommand (int offset);

/** v * gain rounded to nearest, ties to even, and clamped to -128..127. */
int8_t scaled (int v, double gain) noexcept;
} // namespace take_edits
