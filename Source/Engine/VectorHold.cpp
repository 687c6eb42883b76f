#include "VectorHold.h"

#include "BandLimitedSteps.h"

#if VEXEL_WIDE_STEPS
#include <immintrin.h>
#endif

#include <algorithm>
#include <cassert>

#if VEXEL_WIDE_STEPS

// GCC 12's AVX-512 headers start some results from an undefined register, which its own
// -Wuninitialized then reports at every inlined use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

bool VectorHold::available() noexcept
{
    return processorHasAvx512();
}

namespace
{
// q / 127 for the 8-bit values q (-127..127), rounded as the division rounds, without
// the division (the hold's costliest instruction): the product with 1 / 127 and one
// correction by its exact remainder, which gives the quotient's rounding for every one.
VEXEL_BUILT_FOR ("avx512f")
inline __m512 streamValues (__m512 q) noexcept
{
    const auto divisor = _mm512_set1_ps (127.0f);
    const auto reciprocal = _mm512_set1_ps (1.0f / 127.0f);
    const auto product = _mm512_mul_ps (q, reciprocal);
    const auto remainder = _mm512_fnmadd_ps (product, divisor, q);
    return _mm512_fmadd_ps (remainder, reciprocal, product);
}
} // namespace

VEXEL_BUILT_FOR ("avx512f")
void VectorHold::hold (SectionConverter& converter, const int* quantised, float* out, int from, int to, int8_t* record, int& recorded) noexcept
{
    assert (converter.step < converter_phase::one);
    static_assert (converter_phase::fractionBits > 32, "a tick is a change in the phase's upper 32 bits");

    const auto step = converter.step;
    auto phase = converter.phase;

    // The phase after each of a round's sixteen samples, k * step from the phase before it,
    // in 32-bit halves: the upper half's bits above the fraction count the round's ticks
    // so far (the phase before it is below one tick), and the lower half's wrap is the
    // carry into the upper.
    alignas (64) uint32_t highs[16], lows[16];

    for (int k = 0; k < 16; ++k)
    {
        const auto offset = (uint64_t) (k + 1) * step;
        highs[k] = (uint32_t) (offset >> 32);
        lows[k] = (uint32_t) offset;
    }

    const auto offsetHigh = _mm512_load_si512 (highs);
    const auto offsetLow = _mm512_load_si512 (lows);
    const auto one = _mm512_set1_epi32 (1);
    const auto zero = _mm512_setzero_si512();
    const auto roundStep = 16 * step;
    auto held = _mm512_set1_ps (converter.held);
    auto largestQ = zero;
    auto n = recorded;

    for (int i = from; i < to; i += 16)
    {
        const auto count = std::min (16, to - i);
        const auto inSection = (__mmask16) (count == 16 ? 0xffffu : (1u << count) - 1u);

        const auto low = _mm512_add_epi32 (_mm512_set1_epi32 ((int) (uint32_t) phase), offsetLow);
        const auto high = _mm512_add_epi32 (_mm512_set1_epi32 ((int) (phase >> 32)), offsetHigh);
        const auto carried = _mm512_mask_add_epi32 (high, _mm512_cmplt_epu32_mask (low, offsetLow), high, one);
        const auto ticksSoFar = _mm512_srli_epi32 (carried, converter_phase::fractionBits - 32);

        // A sample ticks where its count of ticks is above the sample's before it.
        const auto ticked = (__mmask16) (_mm512_cmpneq_epi32_mask (ticksSoFar, _mm512_alignr_epi32 (ticksSoFar, zero, 15)) & inSection);

        // Each sample holds the value of the round's latest tick: the ticked values in
        // order, picked by the count; none yet, the value held before the round.
        const auto q = _mm512_maskz_loadu_epi32 (inSection, quantised + i);
        const auto takenValues = _mm512_maskz_compress_ps (ticked, streamValues (_mm512_cvtepi32_ps (q)));
        const auto fromTicks = _mm512_permutexvar_ps (_mm512_sub_epi32 (ticksSoFar, one), takenValues);
        const auto sinceTick = _mm512_cmpgt_epi32_mask (ticksSoFar, zero);
        _mm512_mask_storeu_ps (out + i, inSection, _mm512_mask_blend_ps (sinceTick, held, fromTicks));

        // The round's last value is its latest tick's, or the one held before where none
        // ticked: the only thing a round waits for from the last.
        const auto anyTicked = (__mmask16) (ticked != 0 ? 0xffffu : 0u);
        held = _mm512_mask_mov_ps (held, anyTicked, _mm512_permutexvar_ps (_mm512_set1_epi32 (count - 1), fromTicks));
        largestQ = _mm512_mask_max_epi32 (largestQ, ticked, largestQ, _mm512_abs_epi32 (q));

        if (record != nullptr)
        {
            // The ticked values in order, as bytes: only as many are written as ticked.
            const auto stored = __builtin_popcount ((unsigned) ticked);
            _mm512_mask_cvtepi32_storeu_epi8 (record + n, (__mmask16) ((1u << stored) - 1u), _mm512_maskz_compress_epi32 (ticked, q));
            n += stored;
        }

        phase = (phase + (count == 16 ? roundStep : (uint64_t) count * step)) & converter_phase::fraction;
    }

    converter.phase = phase;
    converter.held = _mm512_cvtss_f32 (held);
    // The largest of the lanes: halves, quarters, pairs and neighbours.
    largestQ = _mm512_max_epi32 (largestQ, _mm512_shuffle_i32x4 (largestQ, largestQ, _MM_SHUFFLE (1, 0, 3, 2)));
    largestQ = _mm512_max_epi32 (largestQ, _mm512_shuffle_i32x4 (largestQ, largestQ, _MM_SHUFFLE (2, 3, 0, 1)));
    largestQ = _mm512_max_epi32 (largestQ, _mm512_shuffle_epi32 (largestQ, _MM_PERM_BADC));
    largestQ = _mm512_max_epi32 (largestQ, _mm512_shuffle_epi32 (largestQ, _MM_PERM_CDAB));
    converter.largest = std::max (converter.largest, audio_callback::valueOf (_mm_cvtsi128_si32 (_mm512_castsi512_si128 (largestQ))));
    recorded = n;
}

#pragma GCC diagnostic pop

#else

bool VectorHold::available() noexcept
{
    return false;
}

void VectorHold::hold (SectionConverter& converter, const int* quantised, float* out, int from, int to, int8_t* record, int& recorded) noexcept
{
    converter.hold (quantised, out, from, to, record, recorded);
}

#endif
