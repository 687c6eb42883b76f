/*
 * Times three pieces of editor drawing, each into an off-screen image: the scope, the waveform
 * view and a line of bitmap-font text. Each benchmark builds its processor, view or font and its
 * image ahead of the timed loop, so that setup stays out of the figure. Each ends by passing its
 * iteration count to one shared helper, which turns the measured time into a share of the timer's
 * tick.
 */
#include "EngineTestHelpers.h"
#include "Plugin/VexelSamplerAudioProcessor.h"
#include "UI/PixelFont.h"
#include "UI/VexelScope.h"
#include "UI/WaveformPlayer.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <cmath>

// The editor's timer redraws these 40 times a second: each tick has 25 ms, and the
// views together should take under a tenth of it. "tick_percent" is the share of one
// tick that a call takes.
namespace
{
constexpr double tickSeconds = 0.025;

void reportTickShare (benchmark::State& state)
{
    // kIsRate divides the value by the elapsed time and kInvert takes the reciprocal, which leaves
    // 100 * time per call / tickSeconds. A call of 0.25 ms gives 0.00025 / 0.00025 = 1 percent.
    state.counters["tick_percent"] = benchmark::Counter ((double) state.iterations() * tickSeconds / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

juce::Image canvas (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

void scopeUpdateAndPaint (benchmark::State& state)
{
    VexelSamplerAudioProcessor processor;
    VexelScope scope (processor);
    scope.setBounds (0, 0, 500, 70);
    auto image = canvas (500, 70);
    ProcessorTestAccess::setInputPeak (processor, 0.8f);
    int phase = 0;

    for (auto _ : state)
    {
        // A busy signal that moves from frame to frame, as live input does.
        for (int i = 0; i < 1200; ++i, ++phase)
            ProcessorTestAccess::setScopeValue (processor, phase % kScopeSize, 0.6f * std::sin ((float) phase * 0.07f) + 0.3f * std::sin ((float) phase * 0.31f));
        // phase has already moved past the last value written, so this is the slot the next frame
        // starts at.
        ProcessorTestAccess::setScopeWritePosition (processor, phase % kScopeSize);

        scope.update();
        juce::Graphics g (image);
        scope.paint (g);
    }

    reportTickShare (state);
}

void waveformPaint (benchmark::State& state)
{
    VexelSamplerAudioProcessor processor;
    Take take;
    take.sample.resize (131070);
    for (size_t i = 0; i < take.sample.size(); ++i)
        take.sample[i] = (int8_t) (100.0 * std::sin ((double) i * 0.01));
    take.sampleRateHz = 8287.1377f;
    take.playStart = 60000;
    processor.setTake (std::move (take));

    WaveformPlayer view (processor);
    view.setBounds (0, 0, 498, 40);
    view.zoom = (float) state.range (0);
    // Called once ahead of the loop, so the figure holds the painting at this zoom (1 or 16) and
    // not the rebuild.
    view.rebuild();
    auto image = canvas (498, 40);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }

    reportTickShare (state);
}

void statusLine (benchmark::State& state)
{
    PixelFont font;
    font.load (BinaryData::pixelFONT2_png, BinaryData::pixelFONT2_pngSize, 6);
    const juce::String text ("REC 12.5 S | PAL | 8287.14 HZ | C2 READY");
    auto image = canvas (260, 10);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        font.drawText (g, text, 0, 1, juce::Colour (0xffefe4c8));
    }

    reportTickShare (state);
}
} // namespace

BENCHMARK (scopeUpdateAndPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (waveformPaint)->Arg (1)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (statusLine)->Unit (benchmark::kMicrosecond);
