#include "EditorSnapshot.h"

#include "Engine/VexelSamplerAudioProcessor.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

// One tick of the editor as the window sees it 40 times a second: the timer callback,
// then the whole editor with every child painted into an image as its window paints it
// (at X2 through its 2x transform and its cached image). Monitoring a busy signal with a recording in the sample view, so the scope,
// the waveform and both strips all draw. "tick_percent" is the share of the 25 ms tick.
namespace
{
constexpr double tickSeconds = 0.025;
constexpr double deviceRate = 44100.0;

void editorTick (benchmark::State& state)
{
    const auto scale = (int) state.range (0);
    VexelSamplerAudioProcessor processor;
    processor.prepareToPlay (deviceRate, 512);
    VexelSamplerAudioProcessorEditor editor (processor);
    int phase = 0;

    editor.timerCallback();
    editor.recordButton.onClick();
    editor_snapshot::feedBusySignal (processor, (int) deviceRate * 2, phase);
    editor.recordButton.onClick();
    editor.monitorButton.onClick();
    editor.startSlider.setValue (0.3);
    editor.startSlider.onValueChange();

    if (scale == 2)
        editor.zoomButton.onClick();

    juce::Image image (juce::Image::ARGB, 600 * scale, editor.getHeight() * scale, true, juce::SoftwareImageType());
    const auto samplesPerTick = (int) (deviceRate * tickSeconds);

    for (auto _ : state)
    {
        // The device delivers a tick's worth of input between two ticks.
        state.PauseTiming();
        editor_snapshot::feedBusySignal (processor, samplesPerTick, phase);
        state.ResumeTiming();

        editor.timerCallback();

        // The whole editor is painted every tick at both scales.
        if (auto* cache = editor.getCachedComponentImage())
            cache->invalidateAll();

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        editor_snapshot::paintAsItsWindowDoes (editor, g);
    }

    state.counters["tick_percent"] = benchmark::Counter ((double) state.iterations() * tickSeconds / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (editorTick)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMicrosecond);
