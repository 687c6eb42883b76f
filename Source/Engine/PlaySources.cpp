#include "PlaySources.h"

#include "Machine/Quantiser.h"
#include "Machine/SamplerTables.h"

#include <algorithm>

// The values go to the buffer no play source points to; once the block in flight is done,
// no block reads the other, which the next take's values may then take.
void PlaySources::copyValues (const Take& take)
{
    current = copied ? 1 - current : current;
    auto& values = buffers[current];
    const auto count = juce::jmin (take.sample.size(), (size_t) kRecordBufferSize);
    values.resize (count);
    std::transform (take.sample.begin(), take.sample.begin() + (std::ptrdiff_t) count, values.begin(), [] (int8_t q) { return streamValue (q); });
    rateHz = take.sampleRateHz;
    copied = true;
}

// A marker's move hands over only what the markers make of the values: a small source,
// swapped in without a wait. New values are copied first.
bool PlaySources::publish (const Take& take, const Range& range, bool valuesChanged)
{
    const auto copying = valuesChanged || ! copied;

    if (copying)
        copyValues (take);

    const auto& values = buffers[current];
    auto& source = sources[(size_t) writerSlot];
    const auto available = (int) values.size();
    const auto kitEnd = range.kit.empty() ? 0 : range.kit.back().end;
    source.values = values.data();
    source.valueCount = juce::jlimit (0, available, juce::jmax (range.end, kitEnd));
    source.size = juce::jlimit (0, source.valueCount, range.end);
    source.rateHz = rateHz;
    source.start = juce::jlimit (0, source.size, range.start);
    source.loopStart = range.loopStart >= range.start && range.loopStart <= source.size - 2 ? range.loopStart : -1;

    // Only slices that lie inside what there is; they ascend.
    source.sliceCount = 0;
    source.slicesSafeStart = ! range.kit.empty() && range.kit.front().safeStart;

    for (const auto& slice : range.kit)
    {
        if (source.sliceCount >= maximumSlices || slice.first < source.start || slice.end > source.valueCount || slice.first >= slice.end)
            break;

        source.sliceFirsts[(size_t) source.sliceCount] = slice.first;
        source.sliceEnds[(size_t) source.sliceCount++] = slice.end;
    }

    const auto start = juce::jmax (0, range.start);
    const auto zeros = range.safeStart && source.size - start >= 2;
    source.zeroFrom = zeros ? start : 0;
    source.zeroTo = zeros ? start + 2 : 0;

    writerSlot = published.exchange (writerSlot | newSlot, std::memory_order_acq_rel) & slotMask;
    return copying;
}

// The audio thread's side of the hand-over, at a section's start.
const PlaySources::Source& PlaySources::take() noexcept
{
    if ((published.load (std::memory_order_relaxed) & newSlot) != 0)
        readerSlot = published.exchange (readerSlot, std::memory_order_acq_rel) & slotMask;

    return sources[(size_t) readerSlot];
}
