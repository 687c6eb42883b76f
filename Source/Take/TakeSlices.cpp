/*
 * Cuts a range of values into slices from a list of points, and moves, adds, removes and
 * serialises those points. Functions that change a list return a new one and end in tidied, so
 * their results are sorted, free of repeats and capped. Spans come from such a list, and kit
 * slices come from spans with their ends cut to an even count.
 */
#include "TakeSlices.h"

#include "StateText.h"
#include "TakeEdits.h"

#include <algorithm>
#include <cstdlib>

namespace take_slices
{
std::vector<Span> spansOf (const std::vector<int>& points, int start, int end)
{
    // Sorting comes first because a span ends where the next point begins: 300 and 100 in a part 0
    // to 500 give 100..300 and 300..500.
    const auto shown = inside (tidied (points), start, end);
    std::vector<Span> spans;

    for (size_t i = 0; i < shown.size(); ++i)
        spans.push_back ({ shown[i], i + 1 < shown.size() ? shown[i + 1] : end });

    return spans;
}

KitSlice kitSliceOf (const Span& span, bool safeStart) noexcept
{
    // A span of one value becomes a slice of length 0. kitOf keeps it, so the kit has the same
    // indices as the spans.
    return { span.start, take_edits::writtenEnd (span.start, span.end), safeStart };
}

std::vector<KitSlice> kitOf (const std::vector<int>& points, int start, int end, bool safeStart)
{
    std::vector<KitSlice> kit;

    for (const auto& span : spansOf (points, start, end))
        kit.push_back (kitSliceOf (span, safeStart));

    return kit;
}

std::vector<int> even (int start, int end, int parts)
{
    const auto length = (int64_t) juce::jmax (0, end - start);
    // An empty part gives 0 parts, so the loop below does not run and nothing is divided by 0. Ten
    // values in 3 parts start at 0, 3 and 6, with lengths 3, 3 and 4.
    parts = (int) juce::jmin ((int64_t) juce::jlimit (1, maximumSlices, parts), length);
    std::vector<int> points;

    // floor (k * length / parts): the parts' lengths differ by at most one, and the
    // remainder falls to the later ones.
    for (int k = 0; k < parts; ++k)
        points.push_back (start + (int) ((int64_t) k * length / parts));

    return points;
}

std::vector<int> onGrid (const std::vector<int>& points, int start, int end)
{
    std::vector<int> moved;

    for (const auto point : points)
    {
        // The step at or before the point: a 9xx command then starts the sample before the
        // slice's first value, so none of its attack goes to the slice before.
        const auto offset = (int64_t) juce::jmax (0, point - start);
        auto snapped = start + (int) (offset / sampleOffsetStep * sampleOffsetStep);

        // A point at or past the end steps back until it is inside: with start 0 and end 512, a
        // point at 512 lands on 256. It goes no lower than start.
        while (snapped >= end && snapped > start)
            snapped -= sampleOffsetStep;

        moved.push_back (snapped);
    }

    return tidied (moved);
}

std::vector<int> onZeroCrossings (const std::vector<int8_t>& values, const std::vector<int>& points, int start, int end)
{
    std::vector<int> moved;

    for (const auto point : points)
        moved.push_back (take_edits::nearestZeroCrossing (values, point, start, end));

    return tidied (moved);
}

std::vector<int> inside (const std::vector<int>& points, int start, int end)
{
    std::vector<int> found;

    for (const auto point : points)
        if (point >= start && point < end)
            found.push_back (point);

    return found;
}

std::vector<int> placedChange (const std::vector<int8_t>& values, const std::vector<int>& before, std::vector<int> changed, int start, int end,
                               Placement placement)
{
    changed = inside (changed, start, end);

    if (placement.snap)
        changed = onZeroCrossings (values, changed, start, end);

    // The grid comes after the crossings and has the last word, so with both on a point is a
    // multiple of the step from start and may have left its crossing.
    if (placement.grid)
        changed = onGrid (changed, start, end);

    // These join after the placement, which would otherwise move them into the part.
    for (const auto point : before)
        if (point < start || point >= end)
            changed.push_back (point);

    return tidied (std::move (changed));
}

std::vector<int> tidied (std::vector<int> points)
{
    std::sort (points.begin(), points.end());
    // unique removes only neighbouring repeats, so it depends on the sort above.
    points.erase (std::unique (points.begin(), points.end()), points.end());

    if ((int) points.size() > maximumSlices)
        points.resize ((size_t) maximumSlices);

    return points;
}

std::vector<int> added (std::vector<int> points, int position)
{
    // With the list already full, a new point pushes out the highest one, which may be the new
    // point itself.
    points.push_back (position);
    return tidied (std::move (points));
}

int nearestIndex (const std::vector<int>& points, int position)
{
    auto nearest = -1;

    for (int i = 0; i < (int) points.size(); ++i)
        if (nearest < 0 || std::abs ((int64_t) points[(size_t) i] - position) < std::abs ((int64_t) points[(size_t) nearest] - position))
            nearest = i;

    return nearest;
}

std::vector<int> withoutNearest (std::vector<int> points, int position)
{
    // The index must be taken from the tidied list, where the lower of two equally near points
    // also comes first.
    points = tidied (std::move (points));
    const auto index = nearestIndex (points, position);

    if (index >= 0)
        points.erase (points.begin() + index);

    return points;
}

juce::String toText (const std::vector<int>& points)
{
    juce::StringArray texts;

    for (const auto point : points)
        texts.add (juce::String (point));

    return texts.joinIntoString (",");
}

std::vector<int> fromText (const juce::String& text)
{
    // A crafted state could list millions of points; a list this long is none of ours.
    if (text.length() > maximumSlices * 12)
        return {};

    juce::StringArray texts;
    texts.addTokens (text, ",", {});
    std::vector<int> points;

    for (const auto& item : texts)
    {
        const auto value = state_text::readInt (item);

        if (! item.trim().containsOnly ("-0123456789") || item.trim().isEmpty() || ! value.has_value() || *value < 0)
            return {};

        points.push_back (*value);
    }

    // Counted before repeats are merged, so 100 items are refused even where some are equal.
    if ((int) points.size() > maximumSlices)
        return {};

    return tidied (std::move (points));
}
} // namespace take_slices
