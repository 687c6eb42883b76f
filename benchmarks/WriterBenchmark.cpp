/*
 * Measures how fast the IFF and raw writers put a take of kRecordBufferSize values on disk. One
 * template takes the writer as its parameter, fills the take once before timing and reports bytes
 * per second.
 */
#include "Files/SampleFileWriters.h"
#include "Plugin/VexelSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// The largest possible recording, written over and over to a temporary file.
template <bool (*writer) (const Take&, const juce::File&, const ExportOptions&)>
void writeLargestRecording (benchmark::State& state)
{
    Take p;
    p.sample.resize ((size_t) kRecordBufferSize);
    // A ramp from -127 (i = 0) to 127 (i = 254) that then starts again.
    for (size_t i = 0; i < p.sample.size(); ++i)
        p.sample[i] = (int8_t) ((int) (i % 255) - 127);
    p.sampleRateHz = 8287.1377f;

    const juce::TemporaryFile target ("writer-benchmark");

    for (auto _ : state)
        if (! writer (p, target.getFile(), {}))
            state.SkipWithError ("write failed");

    // One byte per value of the take; what a format adds around them is not counted.
    state.SetBytesProcessed ((int64_t) state.iterations() * kRecordBufferSize);
}
} // namespace

BENCHMARK_TEMPLATE (writeLargestRecording, writeIffFile)->Name ("writeIffFile/960000")->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (writeLargestRecording, writeRawFile)->Name ("writeRawFile/960000")->Unit (benchmark::kMillisecond);
