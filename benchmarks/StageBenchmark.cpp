// The engine's stages alone, on 64-sample sections at 48 kHz, so that the summary can say
// where a mode's time goes: the quantiser (with the widest instructions, as the engine's),
// the converter's hold, HEAR's filters and the band-limited steps (a renderer at the steps
// a section of monitoring at C-2 and of a voice at B-3 make, as one run each, and the
// renderer with no step at all).

#include "Engine/BandLimitedSteps.h"
#include "Engine/HearModel.h"
#include "Engine/SectionConverter.h"
#include "Engine/StepRun.h"
#include "Engine/VectorHold.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double deviceRate = 48000.0;
constexpr int sectionSize = 64;

std::vector<float> sine (float amplitude)
{
    std::vector<float> values ((size_t) sectionSize);

    for (int i = 0; i < sectionSize; ++i)
        values[(size_t) i] = amplitude * std::sin ((float) i * 0.07f);

    return values;
}

std::vector<int> quantisedSine()
{
    std::vector<int> quantised ((size_t) sectionSize);
    const auto in = sine (0.8f);

    for (int i = 0; i < sectionSize; ++i)
        quantised[(size_t) i] = quantiseTo8Bit (in[(size_t) i]);

    return quantised;
}

// The converter at the rate of C-2, from its reset.
SectionConverter converterAtC2()
{
    return { 0, 0.0f, converter_phase::fromTicks (8287.1377 / deviceRate) };
}

// Built for each instruction set and run with the widest, as the engine's own loop is.
struct QuantiseLoop
{
    template <int>
    VEXEL_INLINE_LOOP static void run (const float* in, int* out) noexcept
    {
        for (int i = 0; i < sectionSize; ++i)
            out[i] = quantiseTo8Bit (in[i]);
    }
};

void quantiseStage (benchmark::State& state)
{
    const auto in = sine (0.8f);
    std::vector<int> out ((size_t) sectionSize);
    const auto quantise = BuiltForEachWidth<QuantiseLoop, const float*, int*>::widest (true);

    for (auto _ : state)
    {
        quantise (in.data(), out.data());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}

void holdStage (benchmark::State& state)
{
    const auto quantised = quantisedSine();
    std::vector<float> out ((size_t) sectionSize);
    auto c = converterAtC2();

    for (auto _ : state)
    {
        c.hold (quantised.data(), out.data(), 0, sectionSize);

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}

// The hold sixteen samples at a time, where the processor has it (the engine's choice).
void vectorHoldStage (benchmark::State& state)
{
    if (! VectorHold::available())
    {
        state.SkipWithError ("the processor has no AVX-512");
        return;
    }

    const auto quantised = quantisedSine();
    std::vector<float> out ((size_t) sectionSize);
    auto c = converterAtC2();
    auto none = 0;

    for (auto _ : state)
    {
        VectorHold::hold (c, quantised.data(), out.data(), 0, sectionSize, nullptr, none);

        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}

void hearFiltersStage (benchmark::State& state)
{
    HearModel model;
    model.prepare (deviceRate);
    const auto in = sine (0.5f);
    std::vector<float> out ((size_t) sectionSize);

    for (auto _ : state)
    {
        model.process (in.data(), 1.0f, out.data(), sectionSize, HearModel::a500Led);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}

// Steps a sample apart by the period given in samples, alternating in height.
// The steps as the voices and monitoring's staircase add them, a run a section, built for
// each instruction set as theirs are.
struct RunSteps
{
    template <int Width>
    VEXEL_INLINE_LOOP static void run (BandLimitedSteps& steps, double& next, float& height, double period) noexcept
    {
        // In locals, as the engine's loops keep theirs: through the references, each
        // step's store into the renderer would make the compiler store and load them too.
        StepRun<Width> stepRun (steps);
        auto time = next;
        auto level = height;

        for (; time < sectionSize; time += period, level = -level)
            stepRun.add (time, level);

        stepRun.finish();
        next = time;
        height = level;
    }
};

void stepsStage (benchmark::State& state)
{
    const auto period = (double) state.range (0) / 100.0;
    const auto runStepsFor = BuiltForEachWidth<RunSteps, BandLimitedSteps&, double&, float&, double>::widest (true);
    BandLimitedSteps steps;
    steps.prepare (sectionSize);
    std::vector<float> out ((size_t) sectionSize);
    auto next = 0.0;
    auto height = 0.5f;

    for (auto _ : state)
    {
        runStepsFor (steps, next, height, period);
        next -= sectionSize;
        steps.renderAdding (out.data(), sectionSize);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

// Medians of five runs, as the modes' figures.
BENCHMARK (quantiseStage)->Name ("stage/quantise/64")->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (holdStage)->Name ("stage/hold/64")->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (vectorHoldStage)->Name ("stage/vectorHold/64")->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (hearFiltersStage)->Name ("stage/hearFilters/64")->Repetitions (5)->ReportAggregatesOnly (true);
// 5.79 samples: C-2 on PAL at 48 kHz; 1.66: B-3; 6400: a step in a hundred sections.
BENCHMARK (stepsStage)->Name ("stage/steps/64")->Arg (579)->Arg (166)->Arg (640000)->ArgName ("period_x100")->Repetitions (5)->ReportAggregatesOnly (true);
