#include "BandLimitedSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// About 80 dB down in the stop band, flat within 1e-4 up to 0.45 of the rate.
constexpr double kaiserBeta = 8.0;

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
} // namespace

BandLimitedSteps::BandLimitedSteps()
{
    // The step is the kernel's running integral, on a grid of `phases` points a sample
    // (Simpson's rule over sub-steps between them), scaled to end at exactly 1.
    constexpr int points = kernelLength * phases;
    constexpr int subSteps = 8;
    const auto h = 1.0 / (phases * subSteps);
    std::vector<double> step ((size_t) points + 1, 0.0);

    for (int j = 0; j < points; ++j)
    {
        auto area = 0.0;

        for (int s = 0; s < subSteps; ++s)
        {
            const auto a = -latency + (double) j / phases + s * h;
            area += h / 6.0 * (kernel (a, latency) + 4.0 * kernel (a + h / 2.0, latency) + kernel (a + h, latency));
        }

        step[(size_t) j + 1] = step[(size_t) j] + area;
    }

    // Row p: the step at k - latency + p / phases for k = 0 .. kernelLength - 1.
    table.resize ((size_t) (phases + 1) * kernelLength);

    for (int p = 0; p <= phases; ++p)
        for (int k = 0; k < kernelLength; ++k)
            table[(size_t) (p * kernelLength + k)] = (float) (step[(size_t) juce::jmin (points, k * phases + p)] / step.back());
}

void BandLimitedSteps::prepare (int maximumSamples)
{
    shape.assign ((size_t) juce::jmax (1, maximumSamples) + kernelLength + 1, 0.0f);
    levelChanges.assign (shape.size(), 0.0f);
    level = 0.0;
}

void BandLimitedSteps::reset() noexcept
{
    std::fill (shape.begin(), shape.end(), 0.0f);
    std::fill (levelChanges.begin(), levelChanges.end(), 0.0f);
    level = 0.0;
}

void BandLimitedSteps::addStep (double time, float height) noexcept
{
    // The first sample at or after the step, and how far after it that sample lies.
    const auto first = (int) std::ceil (time);
    const auto position = (first - time) * phases;
    const auto row = juce::jmin (phases - 1, (int) position);
    const auto blend = (float) (position - row);

    if (first < 0 || (size_t) (first + kernelLength) >= shape.size())
        return;

    const auto* before = table.data() + row * kernelLength;
    const auto* after = before + kernelLength;
    auto* into = shape.data() + first;

    for (int k = 0; k < kernelLength; ++k)
        into[k] += height * (before[k] + blend * (after[k] - before[k]));

    levelChanges[(size_t) (first + kernelLength)] += height;
}

void BandLimitedSteps::renderAdding (float* out, int numSamples) noexcept
{
    numSamples = juce::jlimit (0, (int) shape.size() - kernelLength - 1, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        level += (double) levelChanges[(size_t) i];
        out[i] += (float) level + shape[(size_t) i];
    }

    // What lies beyond the section moves to the front for the next one.
    const auto carried = (size_t) kernelLength + 1;
    std::copy (shape.begin() + numSamples, shape.begin() + numSamples + (std::ptrdiff_t) carried, shape.begin());
    std::copy (levelChanges.begin() + numSamples, levelChanges.begin() + numSamples + (std::ptrdiff_t) carried, levelChanges.begin());
    std::fill (shape.begin() + (std::ptrdiff_t) carried, shape.begin() + numSamples + (std::ptrdiff_t) carried, 0.0f);
    std::fill (levelChanges.begin() + (std::ptrdiff_t) carried, levelChanges.begin() + numSamples + (std::ptrdiff_t) carried, 0.0f);
}
