#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// GCC and Clang on x86 build the steps' loops once more for each wider instruction set,
// picked at run time by what the processor has.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VEXEL_WIDE_STEPS 1
#define VEXEL_INLINE_LOOP inline __attribute__ ((always_inline))
#define VEXEL_BUILT_FOR(instructions) __attribute__ ((target (instructions)))
#else
#define VEXEL_WIDE_STEPS 0
#define VEXEL_INLINE_LOOP inline
#define VEXEL_BUILT_FOR(instructions)
#endif

/** Whether the processor runs AVX-512, for the loops written for it with its intrinsics. */
inline bool processorHasAvx512() noexcept
{
#if VEXEL_WIDE_STEPS
    return __builtin_cpu_supports ("avx512f");
#else
    return false;
#endif
}

/** Whether the processor runs AVX2 with fused multiply-adds, the middle builds' instructions. */
inline bool processorHasAvx2AndFma() noexcept
{
#if VEXEL_WIDE_STEPS
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

/** A loop built three times, `Loop::run<Width> (Args...)` inlined into each build: for
    the baseline instructions (4 floats a register), for AVX2 with FMA (8) and for AVX-512
    (16). `widest` picks the build the processor runs best (always the baseline one
    without `useWideInstructions`, or where the loops are built once). Call it where
    `Loop::run` is defined. */
template <typename Loop, typename... Args>
struct BuiltForEachWidth
{
    using Build = void (*) (Args...) noexcept;

    static void baseline (Args... args) noexcept { Loop::template run<4> (args...); }

    VEXEL_BUILT_FOR ("avx2,fma")
    static void avx2 (Args... args) noexcept { Loop::template run<8> (args...); }

    VEXEL_BUILT_FOR ("avx512f")
    static void avx512 (Args... args) noexcept { Loop::template run<16> (args...); }

    static Build widest (bool useWideInstructions) noexcept
    {
        if (useWideInstructions && processorHasAvx512())
            return avx512;

        if (useWideInstructions && processorHasAvx2AndFma())
            return avx2;

        return baseline;
    }
};

/** A staircase rendered at the device's rate without aliasing: each step is added at its
    exact time as a band-limited step (the integral of a Kaiser-windowed sinc, cut off at
    the device's Nyquist frequency), so the output holds the staircase's own spectrum up to
    0.45 of the rate and its images from 0.55 of the rate on, the ones that would fold
    below 0.45, some 77 dB down. The kernel is linear-phase: the output runs `latency`
    samples behind the steps.

    Steps of any number of voices add into one renderer, as they add in the output. Audio
    thread only; prepare allocates, nothing else does. */
class BandLimitedSteps final
{
public:
    /** Half the kernel's length, in samples: the output's delay. */
    static constexpr int latency = 24;

    /** With `useWideInstructions`, the steps are added with the widest vector instructions
        the processor has; without, with the baseline ones (the same output within float
        rounding). */
    explicit BandLimitedSteps (bool useWideInstructions = true);

    /** Room for sections of up to `maximumSamples`; clears what was pending. */
    void prepare (int maximumSamples);
    /** Nothing pending, the output standing at `level`. */
    void reset (float level = 0.0f) noexcept;

    /** A step of `height` at `time` samples into the section being built, 0 <= time <
        the section's length. A run of steps in time order is cheaper as a StepRun. */
    void addStep (double time, float height) noexcept { addOne (*this, time, height); }

    /** Adds the section's `numSamples` rendered samples to `out` and moves on to the next
        section. */
    void renderAdding (float* out, int numSamples) noexcept;

    /** Nothing pending and the output at 0: rendering would add nothing. */
    bool isQuiet() const noexcept { return samplesSinceStep > kernelLength && level == 0.0; }

private:
    template <int>
    friend class StepRun;

    static constexpr int kernelLength = 2 * latency;
    /** Each step takes the row nearest its phase: 1/2048 of a sample at most off its time,
        which puts the images of the highest notes' partials some 100 dB down. One row a step
        instead of a blend of two is a fifth of the voices' cost. */
    static constexpr int phases = 1024;
    /** Zeros on both sides of each row, so that a row read from up to this many values
        before or after the shape is the shape moved by as many samples. */
    static constexpr int rowPadding = 16;
    static constexpr int rowLength = kernelLength + 2 * rowPadding;

    // A step alone, as a run of one.
    struct AddOne
    {
        template <int Width>
        VEXEL_INLINE_LOOP static void run (BandLimitedSteps& steps, double time, float height) noexcept;
    };

    static const std::vector<float>& stepTable();

    /** The band-limited step at phase p / phases, from 0 to 1: row p holds kernelLength
        values between rowPadding zeros each side. */
    const float* table;
    BuiltForEachWidth<AddOne, BandLimitedSteps&, double, float>::Build addOne;
    /** The running level eight samples at a time in AVX-512's registers (the rest of the
        rendering stays with the baseline instructions: wider stores there leave more for
        the next block's first locked instruction to wait on than they save). */
    const bool levelsInRegisters;

    /** What the steps add to the coming samples: the steps' shapes, in `lane` (aligned to
        the widest register, with room for a StepRun's last block past `stride`), then each
        step's height from where its shape ends (as changes, summed while rendering). */
    std::vector<float> shapes, levelChanges;
    float* lane = nullptr;
    /** The section's level at each sample, worked out before it is added. */
    std::vector<float> levelsBuffer;
    size_t stride = 0;
    double level = 0.0;
    int samplesSinceStep = kernelLength + 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandLimitedSteps)
};
