#include "TakePlayer.h"

#include <cmath>

namespace
{
// Playback's position runs in 32.32 fixed point within a section: an integer addition in
// place of a double one, and the whole and fractional parts as a shift and a mask. The
// take is far shorter than 2^31 values, and the step's rounding (under 2^-32 of a value a
// sample) is far below what a float carries of the fraction.
constexpr double fixedOne = 4294967296.0;

int64_t toFixed (double position) noexcept
{
    return (int64_t) std::llround (position * fixedOne);
}

// How many samples from `at` on certainly read inside the take with a following value,
// so that they need neither the end, the loop nor the last value's neighbour.
int samplesBeforeTheLastValue (int64_t at, int64_t step, int size, int remaining) noexcept
{
    if (size < 2 || step <= 0 || at < 0)
        return 0;

    const auto lastWithNeighbour = (int64_t) (size - 1) * ((int64_t) 1 << 32);

    if (at >= lastWithNeighbour)
        return 0;

    // Samples j = 0 .. n - 1 read at + j * step, all of them below the last value.
    const auto n = (lastWithNeighbour - 1 - at) / step + 1;
    return n >= remaining ? remaining : (int) n;
}
} // namespace

void TakePlayer::prepare (int maximumSamples)
{
    playedBuffer.assign ((size_t) juce::jmax (1, maximumSamples), 0.0f);
}

int TakePlayer::play (const PlaySources::Source& source, double valuesPerSample, SectionConverter& converter, const int* quantised,
                      float* held, int numSamples) noexcept
{
    const auto playStep = toFixed (valuesPerSample);
    const auto size = source.size;
    const auto loopStart = source.loopStart;
    const auto* data = source.values;
    auto c = converter;
    auto* played = playedBuffer.data();
    auto at = phase >= 0.0 ? toFixed (phase) : -1;
    int i = 0;

    // SAFE START's two values play as zeros: the samples that read them (the first few)
    // go one at a time, the rest as before.
    const auto zeroFrom = source.zeroFrom, zeroTo = source.zeroTo;
    const auto valueAt = [&] (int pos) { return pos >= zeroFrom && pos < zeroTo ? 0.0f : data[pos]; };

    // One sample: the converter for the scope, and the take between pos and next.
    const auto playOne = [&] (int pos, int next, auto read) {
        c.next (quantised[i]);
        held[i] = c.held;
        const auto frac = (float) (at & 0xffffffff) * (float) (1.0 / fixedOne);
        const auto a = read (pos);
        played[i] = a + (read (next) - a) * frac;
        at += playStep;
        ++i;
    };
    const auto readTake = [data] (int pos) { return data[pos]; };

    while (i < numSamples && at >= 0 && (at >> 32) < zeroTo && (at >> 32) + 1 < size)
    {
        const auto pos = (int) (at >> 32);
        playOne (pos, pos + 1, valueAt);
    }

    while (i < numSamples)
    {
        // Most of a take: every read has its neighbour, nothing to check per sample.
        const auto run = i + samplesBeforeTheLastValue (at, playStep, size, numSamples - i);

        // Unrolled: the loop is short of issue slots rather than of latency.
#pragma GCC unroll 4
        while (i < run)
        {
            const auto pos = (int) (at >> 32);
            playOne (pos, pos + 1, readTake);
        }

        if (i == numSamples)
            break;

        if (at < 0)
            break;

        auto pos = (int64_t) (at >> 32);

        if (pos >= size)
        {
            // A loop goes on from its start, as far past it as the end was overshot.
            if (loopStart < 0)
                break;

            const auto loopLength = (int64_t) (size - loopStart) << 32;
            at -= ((at - ((int64_t) size << 32)) / loopLength + 1) * loopLength;
            pos = at >> 32;
        }

        playOne ((int) pos, pos + 1 < size ? (int) pos + 1 : (loopStart >= 0 ? loopStart : size - 1), valueAt);
    }

    phase = (double) at / fixedOne;
    converter = c;
    return i;
}
