#include "Plugin/VexelSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// A marker dragged on the longest take, with the tools open and slices set: what one move
// costs the message thread, the hand-over to the audio thread included.
void moveAMarkerOnTheLongestTake (benchmark::State& state)
{
    VexelSamplerAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    Take take;
    take.sample.resize ((size_t) kRecordBufferSize);
    for (size_t i = 0; i < take.sample.size(); ++i)
        take.sample[i] = (int8_t) ((int) (i % 255) - 127);
    take.sampleRateHz = 8287.1377f;
    take.slices = take_slices::even (0, kRecordBufferSize, 16);
    processor.setTake (std::move (take));
    processor.setToolsOpen (true);

    auto start = 0;
    double seconds = 0.0;

    for (auto _ : state)
    {
        start = (start + 4097) % 100000;
        const auto started = std::chrono::steady_clock::now();
        processor.changeMarkers ([start] (const Take&, Take& markers) { markers.playStart = start; });
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }

    state.counters["ms"] = 1000.0 * seconds / (double) state.iterations();
}
} // namespace

BENCHMARK (moveAMarkerOnTheLongestTake)->Name ("markerMove/960000");
