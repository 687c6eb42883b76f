#pragma once

#include "BandLimitedSteps.h"

#include <cstdint>
#include <cstring>

/** `Width` floats that add and scale as one: a vector register where the compiler has
    vector types (a build for AVX-512 keeps sixteen in one), else a plain array. */
template <int Width>
struct StepLanes
{
#if VEXEL_WIDE_STEPS
    typedef float Type __attribute__ ((vector_size (Width * sizeof (float))));

    VEXEL_INLINE_LOOP static void addScaled (Type& sum, const float* from, float height) noexcept
    {
        Type values;
        std::memcpy (&values, from, sizeof (values));
        sum += height * values;
    }

    VEXEL_INLINE_LOOP static void addInto (float* into, const Type& sum) noexcept
    {
        Type values;
        std::memcpy (&values, into, sizeof (values));
        values += sum;
        std::memcpy (into, &values, sizeof (values));
    }
#else
    struct Type
    {
        float v[Width];
    };

    static void addScaled (Type& sum, const float* from, float height) noexcept
    {
        for (int k = 0; k < Width; ++k)
            sum.v[k] += height * from[k];
    }

    static void addInto (float* into, const Type& sum) noexcept
    {
        for (int k = 0; k < Width; ++k)
            into[k] += sum.v[k];
    }
#endif
};

/** A run of steps into one renderer, in time order, whose shapes are summed in registers
    instead of in the renderer's memory: a window of `Width`-sample blocks that holds every
    sample the latest step's shape reaches, each block stored once, when the steps have moved
    past it. A shape added in memory stores its whole length at every step, and the next
    step's overlapping loads wait for those stores; here a step is loads and multiply-adds.

    Built inline into loops built for each instruction set, `Width` the floats of their
    widest register. Steps of other runs or of addStep may add to the renderer meanwhile:
    the sums add. `finish` before the renderer renders. */
template <int Width>
class StepRun final
{
public:
    explicit StepRun (BandLimitedSteps& renderer) noexcept
        : steps (renderer),
          lane (renderer.lane),
          levelChanges (renderer.levelChanges.data()),
          table (renderer.table),
          lastFirst ((int) renderer.stride - kernelLength - 1)
    {
    }

    /** Times in fixed point, for loops that keep them so: `fractionBits` bits of a sample. */
    static constexpr int fractionBits = 32;
    static constexpr int64_t oneSample = (int64_t) 1 << fractionBits;

    /** `samples` in fixed point, held far inside what it holds (no note's time comes near)
        and rounded here rather than by std::llround, a library call. */
    static int64_t toFixed (double samples) noexcept
    {
        const auto scaled = juce::jlimit (-1.0e9, 1.0e9, samples) * (double) oneSample;
        return (int64_t) (scaled + (scaled < 0.0 ? -0.5 : 0.5));
    }

    static double fromFixed (int64_t time) noexcept { return (double) time / (double) oneSample; }

    /** A step of `height` at `time` samples into the section, no earlier than the run's
        previous step (BandLimitedSteps::addStep's bounds). */
    VEXEL_INLINE_LOOP void add (double time, float height) noexcept
    {
        // The first sample at or after the step, and how far after it that sample lies.
        // The ceiling by truncation (times lie above -1): std::ceil is a long sequence
        // without SSE4.1, and this runs for every step.
        auto first = (int) time;
        first += (double) first < time ? 1 : 0;
        addAt (first, juce::jmin (BandLimitedSteps::phases, (int) ((first - time) * BandLimitedSteps::phases + 0.5)), height);
    }

    /** add with the time in fixed point (-oneSample < time), which takes the step's sample
        and row in a few integer operations. */
    VEXEL_INLINE_LOOP void addFixed (int64_t time, float height) noexcept
    {
        static_assert (BandLimitedSteps::phases == 1 << 10, "a row is the fraction's top ten bits, rounded");
        constexpr int rowShift = fractionBits - 10;
        const auto first = (int) ((time + oneSample - 1) >> fractionBits);
        const auto before = ((int64_t) first << fractionBits) - time;
        addAt (first, (int) ((before + ((int64_t) 1 << (rowShift - 1))) >> rowShift), height);
    }

    /** Adds what the window holds to the renderer. */
    VEXEL_INLINE_LOOP void finish() noexcept
    {
        if (base >= 0)
        {
#pragma GCC unroll 17
            for (int j = 0; j < blocks; ++j)
                Lanes::addInto (lane + (base + j) * Width, sums[j]);
        }

        base = -1;

        if (added)
            steps.samplesSinceStep = 0;
    }

private:
    using Lanes = StepLanes<Width>;
    using Vector = typename Lanes::Type;
    static constexpr int kernelLength = BandLimitedSteps::kernelLength;
    /** A shape starting anywhere in the first block ends in the last. */
    static constexpr int blocks = kernelLength / Width + 1;
    static_assert (kernelLength % Width == 0 && Width <= BandLimitedSteps::rowPadding, "a shape fits the padded rows");

    // The step's first sample at or after it and the table's row for how far before that
    // sample it lies.
    VEXEL_INLINE_LOOP void addAt (int first, int row, float height) noexcept
    {
        if (first < 0 || first > lastFirst)
            return;

        const auto block = first / Width;

        if (block != base)
            moveTo (block);

        // The row is padded with zeros: read from `offset` before the shape, it is the
        // shape moved to where the step lies in the window's first block.
        const auto offset = first - block * Width;
        const auto* shape = table + row * BandLimitedSteps::rowLength + BandLimitedSteps::rowPadding - offset;

#pragma GCC unroll 17
        for (int j = 0; j < blocks; ++j)
            Lanes::addScaled (sums[j], shape + j * Width, height);

        levelChanges[first + kernelLength] += height;
        added = true;
    }

    VEXEL_INLINE_LOOP void moveTo (int block) noexcept
    {
        if (base < 0 || block - base >= blocks)
        {
            finish();
#pragma GCC unroll 17
            for (int j = 0; j < blocks; ++j)
                sums[j] = Vector {};

            base = block;
            return;
        }

        // Blocks the steps have passed are complete: store the first, move the rest down.
        while (base < block)
        {
            Lanes::addInto (lane + base * Width, sums[0]);
#pragma GCC unroll 17
            for (int j = 0; j + 1 < blocks; ++j)
                sums[j] = sums[j + 1];

            sums[blocks - 1] = Vector {};
            ++base;
        }
    }

    // The renderer's, in the run: its stores would make the compiler load them again.
    BandLimitedSteps& steps;
    float* const lane;
    float* const levelChanges;
    const float* const table;
    const int lastFirst;
    Vector sums[(size_t) blocks] {};
    /** The window's first block, -1 before the first step. */
    int base = -1;
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (StepRun)
};
