#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Slice points on a take's values, shared by the window and vexel-sample so that both
    cut the same slices. A slice starts at its point and runs to the next point, the last
    one to END; what lies before the first point belongs to no slice. */
namespace take_slices
{
/** Slice files are numbered with two digits. */
constexpr int maximumSlices = 99;
/** A 9xx command starts playback a multiple of this many values into a sample. */
constexpr int sampleOffsetStep = 256;
/** The counts of equal parts EVEN offers. */
constexpr int evenCounts[] = { 2, 4, 8, 16, 32, 64 };

struct Span
{
    int start = 0;
    int end = 0;
    int length() const noexcept { return end - start; }
};

/** The slices the points cut from [start, end): points outside it are left out. */
std::vector<Span> spansOf (const std::vector<int>& points, int start, int end);

/** A slice as a kit has it, one rule for its file (SAVE SLICES, vexel-sample) and for the
    key that plays it: from its first value, an even count of values up to the next point
    (the last slice's up to END), opened by SAFE START's two zeros where that is on. */
struct KitSlice
{
    int first = 0;
    /** One past its last value. */
    int end = 0;
    bool safeStart = false;
    int length() const noexcept { return end - first; }
};

/** The kit's slice a span cuts. */
KitSlice kitSliceOf (const Span& span, bool safeStart) noexcept;

/** The kit the points cut from [start, end), END being `end`. */
std::vector<KitSlice> kitOf (const std::vector<int>& points, int start, int end, bool safeStart);

/** `parts` equal parts of [start, end) (at most one value apart, the longer ones last),
    as their first values; fewer where the part holds fewer values. */
std::vector<int> even (int start, int end, int parts);

/** Each point moved back to the multiple of sampleOffsetStep values from `start` at or
    before it (and before `end`); points that meet are kept once. */
std::vector<int> onGrid (const std::vector<int>& points, int start, int end);

/** Each point moved to the nearest zero crossing in [start, end); points that meet are
    kept once. */
std::vector<int> onZeroCrossings (const std::vector<int8_t>& values, const std::vector<int>& points, int start, int end);

/** The points inside [start, end): the slices shown, played and saved. */
std::vector<int> inside (const std::vector<int>& points, int start, int end);

/** How the edit tools place the points a change leaves: on the nearest zero crossing
    first (SNAP), then on the 9xx grid (9XX GRID). */
struct Placement
{
    bool snap = false;
    bool grid = false;
};

/** The take's points after a change to the ones inside [start, end) (START..END): the
    points the change left there (`changed`), placed as `placement` says, with the points
    of `before` outside [start, end), which the take keeps but neither plays nor saves,
    exactly where they were. A change inside never moves, removes or adds a point outside. */
std::vector<int> placedChange (const std::vector<int8_t>& values, const std::vector<int>& before, std::vector<int> changed, int start, int end,
                               Placement placement);

/** Sorted, each once, and at most maximumSlices of them (the first ones). */
std::vector<int> tidied (std::vector<int> points);

/** The points with `position` added (if it is not one already). */
std::vector<int> added (std::vector<int> points, int position);
/** The points without the one nearest to `position` (the lower of two as near). */
std::vector<int> withoutNearest (std::vector<int> points, int position);
/** The index of the point nearest to `position`, or -1 when there is none. */
int nearestIndex (const std::vector<int>& points, int position);

/** The slice points as a state attribute's text ("0,4096,..."), and back: text that is
    not a list of values (or lists more than maximumSlices) gives none. */
juce::String toText (const std::vector<int>& points);
std::vector<int> fromText (const juce::String& text);
} // namespace take_slices
