#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** With `useWideInstructions`, the steps are added with the widest vector instructions
        the processor has; without, with the baseline ones (the same output within float
        rounding). */
    explicit BandLimitedSteps (bool useWideInstructions = true);

    /** Room for sections of up to `maximumSamples`; clears what was pending. */
    void prepare (int maximumSamples);
    /** Nothing pending, the output standing at `level`. */
    void reset (float level = 0.0f) noexcept;

    /** A step of `height` at `time` samples into the section being built, 0 <= time <
        the section's length. */
    void addStep (double time, float height) noexcept;

    /** Adds the section's `numSamples` rendered samples to `out` and moves on to the next
        section. */
    void renderAdding (float* out, int numSamples) noexcept;

    /** Nothing pending and the output at 0: rendering would add nothing. */
    bool isQuiet() const noexcept { return samplesSinceStep > kernelLength && level == 0.0; }

private:
    static constexpr int kernelLength = 2 * latency;
    static constexpr int phases = 128;

    using AddShape = void (*) (float* into, const float* before, const float* after, float fromBefore, float fromAfter) noexcept;

    static const std::vector<float>& stepTable();
    static AddShape chooseAddShape (bool useWideInstructions) noexcept;

    /** The band-limited step at phase p / phases, from 0 to 1: row p holds kernelLength values. */
    const float* table;
    AddShape addShape;
    static constexpr size_t shapeLanes = 4;

    /** What the steps add to the coming samples: the steps' shapes, spread over
        `shapeLanes` lanes of `stride` samples, then each step's height from where its shape
        ends (as changes, summed while rendering). */
    std::vector<float> shapes, levelChanges;
    size_t stride = 0, nextLane = 0;
    double level = 0.0;
    int samplesSinceStep = kernelLength + 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandLimitedSteps)
};
