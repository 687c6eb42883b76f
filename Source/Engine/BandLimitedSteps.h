#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A staircase rendered at the device's rate without aliasing: each step is added at its
    exact time as a band-limited step (the integral of a Kaiser-windowed sinc, cut off at
    the device's Nyquist frequency), so the output holds the staircase's own spectrum up to
    about 0.46 of the rate and its images above Nyquist some 80 dB down. The kernel is
    linear-phase: the output runs `latency` samples behind the steps.

    Steps of any number of voices add into one renderer, as they add in the output. Audio
    thread only; prepare allocates, nothing else does. */
class BandLimitedSteps final
{
public:
    /** Half the kernel's length, in samples: the output's delay. */
    static constexpr int latency = 32;

    BandLimitedSteps();

    /** Room for sections of up to `maximumSamples`; clears what was pending. */
    void prepare (int maximumSamples);
    void reset() noexcept;

    /** A step of `height` at `time` samples into the section being built, 0 <= time <
        the section's length. */
    void addStep (double time, float height) noexcept;

    /** Adds the section's `numSamples` rendered samples to `out` and moves on to the next
        section. */
    void renderAdding (float* out, int numSamples) noexcept;

private:
    static constexpr int kernelLength = 2 * latency;
    static constexpr int phases = 128;

    /** The band-limited step minus 1, at phase p / phases: row p holds kernelLength values. */
    std::vector<float> table;
    /** What the steps add to the coming samples: the step's shape, then its height from
        where the shape ends (as changes, summed while rendering). */
    std::vector<float> shape, levelChanges;
    double level = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandLimitedSteps)
};
