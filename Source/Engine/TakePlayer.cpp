#include "TakePlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include "BandLimitedSteps.h"

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

#if VEXEL_WIDE_STEPS
#include <immintrin.h>
#endif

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

#if JUCE_USE_SSE_INTRINSICS
// `count` samples (a multiple of four) four at a time, each reading its value and the next
// inside the take; returns the position after them. The fractions are the positions' low
// 32 bits, one to a lane, which wrap as the positions do; each becomes a float in two
// exact halves summed with one rounding, the float the one-sample loop makes of it, so
// that both loops play the same values.
int64_t playFours (const float* data, float* played, int64_t at, int64_t step, int count) noexcept
{
    const auto low = [] (int64_t position) { return (int) (uint32_t) position; };
    auto fractions = _mm_set_epi32 (low (at + 3 * step), low (at + 2 * step), low (at + step), low (at));
    const auto advance = _mm_set1_epi32 (low (4 * step));
    const auto lowHalf = _mm_set1_epi32 (0xffff);
    const auto halfScale = _mm_set1_ps (65536.0f);
    const auto scale = _mm_set1_ps ((float) (1.0 / fixedOne));

    for (int k = 0; k < count; k += 4)
    {
        const auto* r0 = data + (at >> 32);
        const auto* r1 = data + ((at + step) >> 32);
        const auto* r2 = data + ((at + 2 * step) >> 32);
        const auto* r3 = data + ((at + 3 * step) >> 32);
        at += 4 * step;
        const auto a = _mm_set_ps (r3[0], r2[0], r1[0], r0[0]);
        const auto b = _mm_set_ps (r3[1], r2[1], r1[1], r0[1]);
        const auto high = _mm_cvtepi32_ps (_mm_srli_epi32 (fractions, 16));
        const auto rest = _mm_cvtepi32_ps (_mm_and_si128 (fractions, lowHalf));
        const auto frac = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (high, halfScale), rest), scale);
        _mm_storeu_ps (played + k, _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), frac)));
        fractions = _mm_add_epi32 (fractions, advance);
    }

    return at;
}
#endif

#if VEXEL_WIDE_STEPS
// playFours sixteen at a time with AVX-512, for a step below one value a sample: the
// sixteen samples read within 17 values from the first one's, so two loads of sixteen
// values hold them all, and each lane's pair is picked out of those by its offset. The
// arithmetic is the one-sample loop's, each operation rounded on its own (the explicit
// rounding keeps the compiler from fusing the multiply and the add).
VEXEL_BUILT_FOR ("avx512f")
int64_t playSixteens (const float* data, int size, float* played, int64_t at, int64_t step, int count) noexcept
{
    // Lane k's offset k * step in whole values and the fraction's low 32 bits.
    alignas (64) int wholes[16], fractions[16];

    for (int k = 0; k < 16; ++k)
    {
        const auto offset = (int64_t) k * step;
        wholes[k] = (int) (offset >> 32);
        fractions[k] = (int) (uint32_t) offset;
    }

    const auto whole = _mm512_load_si512 (wholes);
    const auto fraction = _mm512_load_si512 (fractions);
    const auto one = _mm512_set1_epi32 (1);
    const auto scale = _mm512_set1_ps ((float) (1.0 / fixedOne));
    constexpr int nearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

    for (int k = 0; k < count; k += 16)
    {
        const auto first = (int) (at >> 32);
        const auto low = _mm512_add_epi32 (_mm512_set1_epi32 ((int) (uint32_t) at), fraction);
        // A lane's fraction wrapped past 2^32 where it came out below what was added.
        const auto carried = _mm512_cmplt_epu32_mask (low, fraction);
        const auto offsets = _mm512_mask_add_epi32 (whole, carried, whole, one);

        // Only the values inside the take are loaded; the lanes read none past it.
        const auto inside = size - first;
        const auto firstMask = (__mmask16) (inside >= 16 ? 0xffffu : (1u << inside) - 1u);
        const auto secondMask = (__mmask16) (inside >= 32 ? 0xffffu : inside <= 16 ? 0u
                                                                                   : (1u << (inside - 16)) - 1u);
        const auto values = _mm512_maskz_loadu_ps (firstMask, data + first);
        const auto next = _mm512_maskz_loadu_ps (secondMask, data + first + 16);
        const auto a = _mm512_permutex2var_ps (values, offsets, next);
        const auto b = _mm512_permutex2var_ps (values, _mm512_add_epi32 (offsets, one), next);

        const auto frac = _mm512_mul_round_ps (_mm512_cvtepu32_ps (low), scale, nearest);
        const auto value = _mm512_add_round_ps (a, _mm512_mul_round_ps (_mm512_sub_round_ps (b, a, nearest), frac, nearest), nearest);
        _mm512_storeu_ps (played + k, value);
        at += 16 * step;
    }

    return at;
}
#endif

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

double TakePlayer::position() const noexcept
{
    return (double) fixedPosition / fixedOne;
}

void TakePlayer::moveTo (double position) noexcept
{
    fixedPosition = position >= 0.0 ? toFixed (position) : -1;
}

void TakePlayer::prepare (int maximumSamples)
{
    playedBuffer.assign ((size_t) juce::jmax (1, maximumSamples), 0.0f);
}

int TakePlayer::play (const PlaySources::Source& source, double valuesPerSample, int numSamples) noexcept
{
    if (valuesPerSample != lastValuesPerSample)
    {
        lastValuesPerSample = valuesPerSample;
        fixedStep = toFixed (valuesPerSample);
    }

    // In locals for the loops: members would be stored back after every sample.
    const auto playStep = fixedStep;
    auto at = fixedPosition;
    const auto size = source.size;
    const auto loopStart = source.loopStart;
    const auto* data = source.values;
    auto* played = playedBuffer.data();
    int i = 0;

    // SAFE START's two values play as zeros: the samples that read them (the first few)
    // go one at a time, the rest as before.
    const auto zeroFrom = source.zeroFrom, zeroTo = source.zeroTo;
    const auto valueAt = [&] (int pos) { return pos >= zeroFrom && pos < zeroTo ? 0.0f : data[pos]; };

    // One sample: the take between pos and next.
    const auto playOne = [&] (int pos, int next, auto read) {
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

#if VEXEL_WIDE_STEPS
        if (sixteens && playStep < ((int64_t) 1 << 32))
        {
            const auto rounds = (run - i) / 16 * 16;
            at = playSixteens (data, size, played + i, at, playStep, rounds);
            i += rounds;
        }
#endif

#if JUCE_USE_SSE_INTRINSICS
        const auto fours = (run - i) / 4 * 4;
        at = playFours (data, played + i, at, playStep, fours);
        i += fours;
#endif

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

    fixedPosition = at;
    return i;
}
