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
    return __builtin_cpu_supports ("avx512f");
}

namespace
{
// Each lane's index where its sample ticked, else -1, carried up to the lanes after it:
// four shifts by 1, 2, 4 and 8 lanes, each kept where it is larger.
VEXEL_BUILT_FOR ("avx512f")
inline __m512i latestTickLane (__m512i lanes) noexcept
{
    const auto none = _mm512_set1_epi32 (-1);
    lanes = _mm512_max_epi32 (lanes, _mm512_alignr_epi32 (lanes, none, 15));
    lanes = _mm512_max_epi32 (lanes, _mm512_alignr_epi32 (lanes, none, 14));
    lanes = _mm512_max_epi32 (lanes, _mm512_alignr_epi32 (lanes, none, 12));
    return _mm512_max_epi32 (lanes, _mm512_alignr_epi32 (lanes, none, 8));
}
} // namespace

VEXEL_BUILT_FOR ("avx512f")
void VectorHold::hold (SectionConverter& converter, const int* quantised, float* out, int from, int to, int8_t* record, int& recorded) noexcept
{
    assert (converter.step < converter_phase::one);

    const auto step = converter.step;
    auto phase = converter.phase;

    // The phases of a round's sixteen samples after each, from the phase before it: the
    // first eight lanes and the second, k * step as two 32-bit products.
    const auto multiples = _mm512_set_epi64 (8, 7, 6, 5, 4, 3, 2, 1);
    const auto stepLow = _mm512_set1_epi64 ((long long) (step & 0xffffffffu));
    const auto stepHigh = _mm512_set1_epi64 ((long long) (step >> 32));
    const auto first = _mm512_add_epi64 (_mm512_mul_epu32 (multiples, stepLow), _mm512_slli_epi64 (_mm512_mul_epu32 (multiples, stepHigh), 32));
    const auto second = _mm512_add_epi64 (first, _mm512_set1_epi64 ((long long) (8 * step)));
    const auto stepLanes = _mm512_set1_epi64 ((long long) step);
    const auto ticks = _mm512_set1_epi64 ((long long) ~converter_phase::fraction);
    const auto laneIndex = _mm512_set_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const auto none = _mm512_set1_epi32 (-1);
    const auto valueScale = _mm512_set1_ps (127.0f);
    auto held = _mm512_set1_ps (converter.held);
    auto largestQ = _mm512_setzero_si512();
    auto n = recorded;
    const auto roundStep = 16 * step;

    for (int i = from; i < to; i += 16)
    {
        const auto count = std::min (16, to - i);
        const auto inSection = (__mmask16) (count == 16 ? 0xffffu : (1u << count) - 1u);
        const auto before = _mm512_set1_epi64 ((long long) phase);
        const auto after1 = _mm512_add_epi64 (before, first);
        const auto after2 = _mm512_add_epi64 (before, second);

        // A sample ticks where its phase and the one before it differ above the fraction.
        const auto ticked1 = _mm512_test_epi64_mask (_mm512_xor_si512 (after1, _mm512_sub_epi64 (after1, stepLanes)), ticks);
        const auto ticked2 = _mm512_test_epi64_mask (_mm512_xor_si512 (after2, _mm512_sub_epi64 (after2, stepLanes)), ticks);
        const auto ticked = (__mmask16) (((unsigned) ticked1 | ((unsigned) ticked2 << 8)) & inSection);

        const auto q = _mm512_maskz_loadu_epi32 (inSection, quantised + i);
        const auto values = _mm512_div_ps (_mm512_cvtepi32_ps (q), valueScale);
        const auto source = latestTickLane (_mm512_mask_mov_epi32 (none, ticked, laneIndex));
        const auto sinceTick = _mm512_cmpge_epi32_mask (source, _mm512_setzero_si512());
        const auto fromTicks = _mm512_permutexvar_ps (source, values);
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
    if (record == nullptr)
    {
        converter.hold (quantised, out, from, to);
        return;
    }

    auto n = recorded;
    converter.hold (quantised, out, from, to, [record, &n] (int q) { record[(size_t) n++] = (int8_t) q; });
    recorded = n;
}

#endif
