#include "SampleCommand.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

// vexel-sample on ten minutes of 44.1 kHz stereo 16-bit WAV, decoding and writing the
// IFF included. No tracker limit holds ten minutes, so the default run stops at
// OKTALYZER's limit (about 16 s of input at C2); OCTAMED at C1 records 231 s; with
// --normalise the whole file is decoded once more for its peak. "x_realtime" is how many
// times faster than the ten minutes play.
namespace
{
constexpr int rate = 44100;
constexpr double seconds = 600.0;

juce::File tenMinutes()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexel-bench-10min.wav");

    if (file.getSize() > 100000000)
        return file;

    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    std::vector<short> block (2 * 44100);

    for (int second = 0; second < (int) seconds; ++second)
    {
        for (int i = 0; i < 44100; ++i)
        {
            const auto t = (double) (second * 44100 + i) / rate;
            block[(size_t) (2 * i)] = (short) (20000.0 * std::sin (2.0 * 3.14159265 * 220.0 * t));
            block[(size_t) (2 * i + 1)] = (short) (15000.0 * std::sin (2.0 * 3.14159265 * 330.0 * t));
        }
        sf_writef_short (out, block.data(), 44100);
    }

    sf_close (out);
    return file;
}

void convertTenMinutes (benchmark::State& state)
{
    const auto input = tenMinutes();
    SampleOptions options;
    options.force = true;
    options.normalise = state.range (0) == 2;
    if (state.range (0) >= 1)
    {
        options.settings.noteIndex = 0;
        options.settings.recLimit = (int) TrackerLimit::Octamed;
    }

    const auto output = input.withFileExtension ("iff");

    for (auto _ : state)
    {
        ConversionReport report;
        juce::String error;
        if (! convertFile (input, output, options, report, error))
            state.SkipWithError (error.toRawUTF8());
        state.counters["samples"] = report.samples;
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
    output.deleteFile();
}
} // namespace

// 0: defaults (OKTALYZER, C2); 1: OCTAMED at C1; 2: the same with --normalise.
BENCHMARK (convertTenMinutes)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (3);
