#include "WaveformPlayer.h"

#include "Engine/VexelSamplerAudioProcessor.h"

namespace
{
constexpr float markerLead = 0.1f;
const juce::Colour dimming { 0x88000000 };
const juce::Colour marker { 0xffffdd00 };
} // namespace

WaveformPlayer::WaveformPlayer (VexelSamplerAudioProcessor& processorToShow) : processor (processorToShow) {}

WaveformPlayer::~WaveformPlayer() = default;

void WaveformPlayer::rebuild()
{
    overview.resize ((size_t) overviewSize, 0.0f);

    const auto& sample = processor.sample;

    if (sample.empty())
        return;

    // Point k stands for the fraction k / 500 of the recording: one value picked there.
    const auto n = (juce::int64) sample.size();

    for (int k = 0; k < overviewSize; ++k)
        overview[(size_t) k] = (float) sample[(size_t) ((juce::int64) k * n / overviewSize)] / 127.0f;
}

WaveformPlayer::VisibleWindow WaveformPlayer::findVisibleWindow() const
{
    const auto n = (int) processor.sample.size();
    const auto pos = processor.playStart.load();
    const auto f = n > 0 ? (float) pos / (float) n : 0.0f;
    // The editor keeps the zoom in 1..16; anything below 1 (or NaN) would show more than
    // the whole overview and divide by zero, so it reads as 1.
    const auto visible = 1.0f / (zoom >= 1.0f ? zoom : 1.0f);
    auto start = f - markerLead * visible;
    start = start < 0.0f ? 0.0f : juce::jmin (start, 1.0f - visible);
    return { pos, n, f, start, visible };
}

void WaveformPlayer::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (! canvas.begin (traceImage, w, h))
        return;

    if (! overview.empty())
    {
        juce::Graphics ig (traceImage);
        const auto window = findVisibleWindow();
        paintTrace (ig, w, h, window);
        paintMarker (ig, w, h, window);
    }

    TraceCanvas::present (g, traceImage);
}

void WaveformPlayer::paintTrace (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    const auto m = (int) overview.size();
    const auto indexAt = [&] (int x) {
        const auto i = (int) ((float) m * ((float) x / (float) w * window.visible + window.start));
        return juce::jlimit (0, m - 1, i);
    };
    const auto yOf = [&] (int i) {
        return juce::jlimit (0, h - 1, (int) ((1.0f - (overview[(size_t) i] + 1.0f) * 0.5f) * (float) h));
    };

    g.setColour (TraceCanvas::trace);

    for (int x = 0; x < w - 1; ++x)
        canvas.line (g, x, yOf (indexAt (x)), x + 1, yOf (indexAt (x + 1)));

    canvas.drawGlow (g);
}

void WaveformPlayer::paintMarker (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    if (window.markerPosition <= 0 || window.recordingSize <= 0)
        return;

    const auto rel = (window.markerFraction - window.start) / window.visible;

    if (rel < 0.0f || rel > 1.0f)
        return;

    const auto mx = (int) ((float) w * rel);
    g.setColour (dimming);
    g.fillRect (0, 0, mx, h);
    g.setColour (marker);
    g.fillRect (mx, 0, 1, h);
    g.fillRect (mx, 0, 3, 6);
}
