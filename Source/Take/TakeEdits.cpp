/*
 * Checks a range of signed 8-bit values, then edits it in place. An edit that refuses returns its
 * reason before the first write, so the values stay as they were. The fades and normalising
 * compute in doubles through scaled, while the loop crossfade blends in integers through
 * quotientRoundedToEven. The zero-crossing search and the even-count helpers change nothing and
 * give positions a caller can use as markers.
 */
#include "TakeEdits.h"

#include <cmath>

namespace take_edits
{
// Rounding comes before the clamp and the clamp before the cast, so 127.6 becomes 128, then 127,
// and does not wrap to a negative value.
int8_t scaled (int v, double gain) noexcept
{
    // nearbyint rounds in the current mode, to nearest with ties to even.
    return (int8_t) juce::jlimit (-128.0, 127.0, std::nearbyint ((double) v * gain));
}

// numerator / denominator (denominator > 0) to the nearest integer, exact ties to even, in
// integers: a quotient through a double reciprocal can land just under a tie.
int quotientRoundedToEven (int numerator, int denominator) noexcept
{
    auto quotient = numerator / denominator;
    // Division truncates towards 0, so the remainder's magnitude decides whether to step one
    // further from 0. For -7 / 2 the quotient is -3 and twice the remainder is 2, a tie on an odd
    // quotient, giving -4; 5 / 2 stays at 2.
    const auto twiceRemainder = 2 * std::abs (numerator % denominator);

    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;

    return quotient;
}

int sampleOffsetPage (int offset) noexcept
{
    const auto page = juce::jmax (0, offset) / 256;
    return page > 0xff ? -1 : page;
}

juce::String sampleOffsetCommand (int offset)
{
    const auto page = sampleOffsetPage (offset);
    return page < 0 ? juce::String (">9FF") : "9" + juce::String::toHexString (page).paddedLeft ('0', 2).toUpperCase();
}

int writtenEnd (int start, int end) noexcept
{
    // Clearing the lowest bit drops an odd last value: a part from 10 to 17 ends at 16. An end
    // before start gives start, an empty part.
    return start + juce::jmax (0, (end - start) & ~1);
}

int evenLoopStart (int start, int loopStart) noexcept
{
    return loopStart > start ? start + ((loopStart - start) & ~1) : loopStart;
}

juce::String checkPart (int size, int start, int end)
{
    if (start < 0 || end > size || start > end)
        return start > end ? "START is after END" : "the markers lie outside the take";

    if (end - start < 2)
        return "fewer than 2 values between START and END";

    return {};
}

int peak (const std::vector<int8_t>& values, int start, int end)
{
    auto largest = 0;

    for (int i = juce::jmax (0, start); i < juce::jmin (end, (int) values.size()); ++i)
        largest = juce::jmax (largest, std::abs ((int) values[(size_t) i]));

    return largest;
}

juce::String normalise (std::vector<int8_t>& values, int start, int end)
{
    if (auto why = checkPart ((int) values.size(), start, end); why.isNotEmpty())
        return why;

    const auto largest = peak (values, start, end);

    if (largest == 0)
        return "the part is silent: nothing to normalise";

    // Silence has returned above, so this never divides by 0. A peak of 128, from a value of -128,
    // gives a gain just below 1 and turns that value into -127.
    const auto gain = 127.0 / largest;

    for (int i = start; i < end; ++i)
        values[(size_t) i] = scaled (values[(size_t) i], gain);

    return {};
}

namespace
{
juce::String checkFade (const std::vector<int8_t>& values, int start, int end, int length)
{
    if (auto why = checkPart ((int) values.size(), start, end); why.isNotEmpty())
        return why;

    if (length < 2 || length > end - start)
        return "a fade of " + juce::String (length) + " values does not fit the " + juce::String (end - start) + " between START and END";

    return {};
}
} // namespace

juce::String fadeIn (std::vector<int8_t>& values, int start, int end, int length)
{
    if (auto why = checkFade (values, start, end, length); why.isNotEmpty())
        return why;

    for (int k = 0; k < length; ++k)
        values[(size_t) (start + k)] = scaled (values[(size_t) (start + k)], (double) k / length);

    return {};
}

juce::String fadeOut (std::vector<int8_t>& values, int start, int end, int length)
{
    if (auto why = checkFade (values, start, end, length); why.isNotEmpty())
        return why;

    for (int k = 1; k <= length; ++k)
        values[(size_t) (end - k)] = scaled (values[(size_t) (end - k)], (double) (k - 1) / length);

    return {};
}
juce::String crossfadeLoop (std::vector<int8_t>& values, int start, int end, int loopStart, int length)
{
    if (auto why = checkPart ((int) values.size(), start, end); why.isNotEmpty())
        return why;

    if (loopStart < start || loopStart >= end)
        return "no loop between START and END";

    if (length < 2)
        return "a crossfade needs at least 2 values";

    if (loopStart - length < start)
        return "only " + juce::String (loopStart - start) + " values before the loop start, the crossfade needs " + juce::String (length);

    // With this check the values written, from end - length on, lie at or after loopStart and the
    // values read lie before it, so no blended value is read back as a source.
    if (end - loopStart < length)
        return "the loop is " + juce::String (end - loopStart) + " values long, shorter than the crossfade's " + juce::String (length);

    for (int k = 1; k <= length; ++k)
    {
        auto& value = values[(size_t) (end - k)];
        const auto before = (int) values[(size_t) (loopStart - k)];
        // The weights add up to length, so the result stays between the two values. With length 4,
        // value 100 and before 20, k = 1 gives 80 / 4 = 20 and k = 4 gives 320 / 4 = 80.
        const auto blended = (int) value * (k - 1) + before * (length - k + 1);
        value = (int8_t) juce::jlimit (-128, 127, quotientRoundedToEven (blended, length));
    }

    return {};
}

bool isZeroCrossing (const std::vector<int8_t>& values, int index)
{
    const auto size = (int) values.size();

    if (index < 0 || index >= size)
        return false;

    const auto here = (int) values[(size_t) index];

    if (here == 0)
        return true;

    // A sign change with the value before counts at the later value when it is at least
    // as near to 0; with the value after, at this one when it is nearer.
    const auto changesWith = [&] (int other) { return other >= 0 && other < size && values[(size_t) other] != 0 && (values[(size_t) other] < 0) != (here < 0); };

    // The two comparisons differ so that a sign change counts at one of its two values, not both:
    // -3, 3 counts at the 3, and -3, 5 at the -3.
    if (changesWith (index - 1) && std::abs (here) <= std::abs ((int) values[(size_t) (index - 1)]))
        return true;

    return changesWith (index + 1) && std::abs (here) < std::abs ((int) values[(size_t) (index + 1)]);
}

int nearestZeroCrossing (const std::vector<int8_t>& values, int position, int from, int to, int evenFrom)
{
    from = juce::jmax (0, from);
    to = juce::jmin ((int) values.size(), to);

    const auto farthest = juce::jmax (std::abs (position - from), std::abs (position - (to - 1)));
    const auto search = [&] (bool evenOnly) {
        // Outwards from the position, the lower side first at each distance.
        for (int distance = 0; distance <= farthest; ++distance)
        {
            for (const auto candidate : { position - distance, position + distance })
                if (candidate >= from && candidate < to && (! evenOnly || (candidate - evenFrom) % 2 == 0)
                    && isZeroCrossing (values, candidate))
                    return candidate;
        }

        return -1;
    };

    // A crossing at an even distance wins over a nearer odd one, however far off it is: with
    // evenFrom 0, position 100 and crossings at 101 and 140, the answer is 140.
    if (evenFrom >= 0)
        if (const auto even = search (true); even >= 0)
            return even;

    const auto nearest = search (false);
    return nearest >= 0 ? nearest : position;
}
} // namespace take_edits
