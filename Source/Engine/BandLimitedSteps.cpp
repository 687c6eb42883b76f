#include "BandLimitedSteps.h"

#include "StepRun.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if VEXEL_WIDE_STEPS
#include <immintrin.h>
#endif

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// For 48 taps, the window that puts the most down from 0.55 of the rate on (76.7 dB;
// 7.2 and 7.7 give 74 and 70), flat within 0.001 dB up to 0.45. Images between 0.45 and
// 0.55 fold to between 0.45 and 0.5, above what anyone hears, and are free to be higher:
// the kernel is no longer than that band needs, and each step costs its length.
constexpr double kaiserBeta = 7.5;

// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }

    return sum;
}

// The kernel at x samples from its centre: a sinc cut off at Nyquist under a Kaiser window
// reaching to +-halfLength.
double kernel (double x, double halfLength)
{
    const auto r = x / halfLength;

    if (std::abs (r) >= 1.0)
        return 0.0;

    const auto sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
    return sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0 (kaiserBeta);
}
#if VEXEL_WIDE_STEPS
// GCC 12's AVX-512 headers start some results from an undefined register, which its own
// -Wuninitialized then reports at every inlined use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

// The running level over `count` samples (a multiple of eight), eight at a time in the
// registers with AVX-512: each run's sums of its changes by three shifts and additions,
// added to the level, which is then the only chain from one run to the next. Returns
// `count`, the samples done.
VEXEL_BUILT_FOR ("avx512f")
int levelsByEight (const float* changes, float* levels, int count, double& level) noexcept
{
    const auto zero = _mm512_setzero_pd();
    const auto lastLane = _mm512_set1_epi64 (7);
    auto before = _mm512_set1_pd (level);

    for (int from = 0; from < count; from += 8)
    {
        auto sums = _mm512_cvtps_pd (_mm256_loadu_ps (changes + from));
        sums = _mm512_add_pd (sums, _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (sums), _mm512_castpd_si512 (zero), 7)));
        sums = _mm512_add_pd (sums, _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (sums), _mm512_castpd_si512 (zero), 6)));
        sums = _mm512_add_pd (sums, _mm512_castsi512_pd (_mm512_alignr_epi64 (_mm512_castpd_si512 (sums), _mm512_castpd_si512 (zero), 4)));
        _mm256_storeu_ps (levels + from, _mm512_cvtpd_ps (_mm512_add_pd (before, sums)));
        before = _mm512_add_pd (before, _mm512_permutexvar_pd (lastLane, sums));
    }

    level = _mm_cvtsd_f64 (_mm512_castpd512_pd128 (before));
    return count;
}

#pragma GCC diagnostic pop
#endif
} // namespace

// A step added alone (HEAR's staircase while recording, a voice's note starting or
// ending) is a run of one: where the processor has them, in eight or sixteen lanes with
// fused multiply-adds. The voices' runs and monitoring's staircase have builds of their own.
template <int Width>
VEXEL_INLINE_LOOP void BandLimitedSteps::AddOne::run (BandLimitedSteps& steps, double time, float height) noexcept
{
    StepRun<Width> one (steps);
    one.add (time, height);
    one.finish();
}

// The step is the kernel's running integral, on a grid of `phases` points a sample
// (Simpson's rule between them, exact far below float rounding at this spacing), scaled to
// end at exactly 1. Every renderer shares the one table, worked out once on the first
// renderer's construction.
const std::vector<float>& BandLimitedSteps::stepTable()
{
    static const auto built = [] {
        constexpr int points = kernelLength * phases;
        const auto h = 1.0 / phases;
        std::vector<double> step ((size_t) points + 1, 0.0);

        for (int j = 0; j < points; ++j)
        {
            const auto a = -latency + (double) j / phases;
            const auto area = h / 6.0 * (kernel (a, latency) + 4.0 * kernel (a + h / 2.0, latency) + kernel (a + h, latency));
            step[(size_t) j + 1] = step[(size_t) j] + area;
        }

        // Row p: the step at k - latency + p / phases for k = 0 .. kernelLength - 1.
        std::vector<float> rows ((size_t) (phases + 1) * rowLength, 0.0f);

        for (int p = 0; p <= phases; ++p)
            for (int k = 0; k < kernelLength; ++k)
                rows[(size_t) (p * rowLength + rowPadding + k)] = (float) (step[(size_t) juce::jmin (points, k * phases + p)] / step.back());

        return rows;
    }();

    return built;
}

BandLimitedSteps::BandLimitedSteps (bool useWideInstructions)
    : table (stepTable().data()),
      addOne (BuiltForEachWidth<AddOne, BandLimitedSteps&, double, float>::widest (useWideInstructions)),
      levelsInRegisters (useWideInstructions && processorHasAvx512())
{
}

void BandLimitedSteps::prepare (int maximumSamples)
{
    stride = (size_t) juce::jmax (1, maximumSamples) + kernelLength + 1;
    // A run's last block reaches at most rowPadding past the last shape's end; the lane
    // starts at the first address aligned to rowPadding floats.
    constexpr auto alignment = (size_t) rowPadding * sizeof (float);
    shapes.assign (stride + 3 * rowPadding, 0.0f);
    const auto address = reinterpret_cast<std::uintptr_t> (shapes.data());
    lane = shapes.data() + ((alignment - address % alignment) % alignment) / sizeof (float);
    levelChanges.assign (stride, 0.0f);
    levelsBuffer.assign (stride, 0.0f);
    reset();
}

void BandLimitedSteps::reset (float startLevel) noexcept
{
    std::fill (shapes.begin(), shapes.end(), 0.0f);
    std::fill (levelChanges.begin(), levelChanges.end(), 0.0f);
    level = (double) startLevel;
    samplesSinceStep = kernelLength + 1;
}

void BandLimitedSteps::renderAdding (float* out, int numSamples) noexcept
{
    numSamples = juce::jlimit (0, (int) stride - kernelLength - 1, numSamples);

    // The level first, as a running sum taken eight samples at a time, so that the chains
    // of additions of the eight-sample runs overlap (a single running sum is one
    // addition's latency a sample); then the shapes and the level in one pass the compiler
    // vectorises. Apart, the second loop's vector loads of the levels come long after the
    // first loop's single stores, which a load of four just written would wait on.
    const auto* changes = levelChanges.data();
    auto* levels = levelsBuffer.data();
    constexpr int run = 8;
    auto from = 0;

#if VEXEL_WIDE_STEPS
    if (levelsInRegisters)
        from = levelsByEight (changes, levels, numSamples / run * run, level);
#endif

    for (; from < numSamples; from += run)
    {
        const auto count = juce::jmin (run, numSamples - from);
        auto sum = 0.0;

        for (int k = 0; k < count; ++k)
            levels[from + k] = (float) (level + (sum += (double) changes[from + k]));

        level += sum;
    }

    const auto* shaped = lane;

    for (int i = 0; i < numSamples; ++i)
        out[i] += shaped[i] + levels[i];

    // What lies beyond the section moves to the front for the next one. Loops rather
    // than std::copy and std::fill: inlined, these short runs skip the library calls. A
    // forward copy is right where the two overlap, as each value is read before the
    // copy reaches it.
    constexpr int carried = kernelLength + 1;
    const auto carry = [numSamples] (float* values) {
        for (int k = 0; k < carried; ++k)
            values[k] = values[numSamples + k];

        for (int k = carried; k < numSamples + carried; ++k)
            values[k] = 0.0f;
    };

    carry (lane);
    carry (levelChanges.data());

    // Steps that cancel leave the sum of their heights, a rounding away from 0.
    samplesSinceStep = juce::jmin (samplesSinceStep + numSamples, 1 << 30);

    if (samplesSinceStep > kernelLength && std::abs (level) < 1.0e-9)
        level = 0.0;
}
