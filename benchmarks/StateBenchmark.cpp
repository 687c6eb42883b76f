#include "Plugin/VexelSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// A processor holding the largest take a recording can make.
std::unique_ptr<VexelSamplerAudioProcessor> processorWithLargestTake()
{
    auto p = std::make_unique<VexelSamplerAudioProcessor>();
    Take take;
    take.sample.resize ((size_t) kRecordBufferSize);
    for (size_t i = 0; i < take.sample.size(); ++i)
        take.sample[i] = (int8_t) ((int) (i % 255) - 127);
    take.sampleRateHz = rateForNote (12, true);
    p->setTake (std::move (take));
    return p;
}

// What a host does on every parameter change for its undo: ask for the state again.
void getStateWithLargestTake (benchmark::State& state)
{
    const auto p = processorWithLargestTake();
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        p->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["bytes"] = (double) block.getSize();
}

// A project reopened: the state restored into a fresh processor, take and all.
void setStateWithLargestTake (benchmark::State& state)
{
    juce::MemoryBlock block;
    processorWithLargestTake()->getStateInformation (block);
    VexelSamplerAudioProcessor p;

    for (auto _ : state)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        benchmark::DoNotOptimize (p.getTake().sample.data());
    }

    if (p.getTake().sample.size() != (size_t) kRecordBufferSize)
        state.SkipWithError ("the take was not restored");
}
} // namespace

BENCHMARK (getStateWithLargestTake)->Name ("getStateInformation/take:960000")->Unit (benchmark::kMillisecond);
BENCHMARK (setStateWithLargestTake)->Name ("setStateInformation/take:960000")->Unit (benchmark::kMillisecond);
