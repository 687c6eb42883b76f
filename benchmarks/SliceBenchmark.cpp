#include "Machine/SamplerTables.h"
#include "Take/HitFinder.h"
#include "Take/PitchFinder.h"
#include "Take/TakeTuning.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace
{
// The longest take a tracker holds: a break of noise bursts every 0.25 s at C2 PAL over
// quiet noise, searched for its hits whole.
void findHitsInTheLongestTake (benchmark::State& state)
{
    constexpr double rate = 8287.1377;
    std::mt19937 random (3);
    std::uniform_int_distribution<int> noise (-2, 2), burst (-100, 100);
    std::vector<int8_t> values ((size_t) kRecordBufferSize);
    const auto every = (int) (0.25 * rate);

    for (int i = 0; i < kRecordBufferSize; ++i)
        values[(size_t) i] = (int8_t) (i % every < every / 4 ? burst (random) * (every / 4 - i % every) / (every / 4) : noise (random));

    size_t hits = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto found = HitFinder::find (values, 0, kRecordBufferSize, rate);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        hits = found.size();
        benchmark::DoNotOptimize (found.data());
    }

    // For the summary: the time of one search, and how many hits it found (a burst every
    // 0.25 s: 463).
    state.counters["ms"] = 1000.0 * seconds / (double) state.iterations();
    state.counters["hits"] = (double) hits;
}
} // namespace

BENCHMARK (findHitsInTheLongestTake)->Name ("findHits/960000")->Unit (benchmark::kMillisecond);

namespace
{
// The longest take of a tone 30 cents sharp of A2 at A2 PAL: its pitch found, and RETUNE.
Take longestTone()
{
    Take take;
    take.sampleRateHz = rateForNote (21, true);
    take.sample.resize ((size_t) kRecordBufferSize);
    const auto hz = 440.0 * std::pow (2.0, 30.0 / 1200.0);

    for (int i = 0; i < kRecordBufferSize; ++i)
        take.sample[(size_t) i] = (int8_t) std::lround (90.0 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / take.sampleRateHz));

    return take;
}

void findPitchOfTheLongestTake (benchmark::State& state)
{
    const auto take = longestTone();
    double seconds = 0.0;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (PitchFinder::find (take.sample, 0, kRecordBufferSize, take.sampleRateHz));
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }

    state.counters["ms"] = 1000.0 * seconds / (double) state.iterations();
}

void retuneTheLongestTake (benchmark::State& state)
{
    const auto tone = longestTone();
    const auto hz = PitchFinder::find (tone.sample, 0, kRecordBufferSize, tone.sampleRateHz).hz;
    double seconds = 0.0;

    for (auto _ : state)
    {
        auto take = tone;
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (take_tuning::retune (take, hz));
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }

    state.counters["ms"] = 1000.0 * seconds / (double) state.iterations();
}
} // namespace

BENCHMARK (findPitchOfTheLongestTake)->Name ("findPitch/960000")->Unit (benchmark::kMillisecond);
BENCHMARK (retuneTheLongestTake)->Name ("retune/960000")->Unit (benchmark::kMillisecond)->Iterations (5);
