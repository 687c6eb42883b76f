#include "EditorSnapshot.h"
#include "WindowStandIn.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

// The editor 40 times a second, monitoring a busy signal with a recording in the sample
// view, so the scope, the waveform and both strips all draw; at X2 through its 2x
// transform and its cached image. "tick_percent" is the share of the 25 ms tick.
//
// editorTick: one tick as its window sees it, the timer callback and then what the
// window repaints, only the areas the tick asked for.
// editorWholeWindow: the timer callback and the whole window with every child painted,
// as when it opens, switches X2 or a host uncovers it.
namespace
{
constexpr double tickSeconds = 0.025;
constexpr double deviceRate = 44100.0;

struct MonitoringEditor
{
    explicit MonitoringEditor (int scale)
    {
        processor.prepareToPlay (deviceRate, 512);
        editor.timerCallback();
        editor.transport.recordButton.onClick();
        editor_snapshot::feedBusySignal (processor, (int) deviceRate * 2, phase);
        editor.transport.recordButton.onClick();
        editor.transport.monitorButton.onClick();
        editor.sampleView.startSlider.setValue (0.3);
        editor.sampleView.startSlider.onValueChange();

        if (scale == 2)
            editor.zoomButton.onClick();

        editor.timerCallback();
    }

    // The device delivers a tick's worth of input between two ticks.
    void feedATick() { editor_snapshot::feedBusySignal (processor, (int) (deviceRate * tickSeconds), phase); }

    VexelSamplerAudioProcessor processor;
    VexelSamplerAudioProcessorEditor editor { processor };
    int phase = 0;
};

void reportTickShare (benchmark::State& state)
{
    state.counters["tick_percent"] = benchmark::Counter ((double) state.iterations() * tickSeconds / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void editorTick (benchmark::State& state)
{
    MonitoringEditor monitoring ((int) state.range (0));
    WindowStandIn window (monitoring.editor);
    juce::Image picture;
    window.paintRepaintedAreas (picture);

    for (auto _ : state)
    {
        state.PauseTiming();
        monitoring.feedATick();
        state.ResumeTiming();

        monitoring.editor.timerCallback();
        window.paintRepaintedAreas (picture);
    }

    reportTickShare (state);
}

void editorWholeWindow (benchmark::State& state)
{
    const auto scale = (int) state.range (0);
    MonitoringEditor monitoring (scale);
    auto& editor = monitoring.editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth() * scale, editor.getHeight() * scale, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        monitoring.feedATick();
        state.ResumeTiming();

        editor.timerCallback();

        if (auto* cache = editor.getCachedComponentImage())
            cache->invalidateAll();

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        editor_snapshot::paintAsItsWindowDoes (editor, g);
    }

    reportTickShare (state);
}
} // namespace

BENCHMARK (editorTick)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMicrosecond);
BENCHMARK (editorWholeWindow)->Arg (1)->Arg (2)->ArgName ("scale")->Unit (benchmark::kMicrosecond);
