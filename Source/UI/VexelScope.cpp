/*
 * Draws the newest input as a steady oscilloscope trace with a level bar at either side. Each
 * update copies a window out of the engine's ring, picks the offset where it best matches the last
 * active frame, and blends the frame found there into the one on display. Painting reads what
 * update left behind, so nothing is drawn before the first update; the level bars alone take their
 * peak from the engine at paint time.
 */
#include "VexelScope.h"

#include "TextReadout.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <array>

namespace
{
// Compared with the distance from lowest to highest value, not with the amplitude.
constexpr float activityThreshold = 0.02f;
constexpr float zeroCrossingSlope = 0.005f;
// The share of the new frame, not of the old one: a displayed 0 goes to 0.99 when the new value is
// 1.
constexpr float smoothing = 0.99f;
constexpr float silenceDecay = 0.8f;
constexpr float verticalScale = 0.46f;
constexpr float levelThreshold = 0.01f;
constexpr int stripWidth = 8;
} // namespace

VexelScope::VexelScope (VexelSamplerAudioProcessor& processorToShow) : processor (processorToShow) {}

VexelScope::~VexelScope() = default;

// Slides the reference over the window and returns the offset with the largest sum of products.
// Steps of 2 and 8 keep this to 512 offsets of 128 products. The highest index read is 1022 + 1016
// = 2038, inside the 2048 values; on a tie the lowest offset stays.
int VexelScope::findCorrelationOffset (const float* window, int previous) const
{
    auto best = -1.0e30f;
    auto offset = previous;

    for (int j = 0; j < frameSize; j += 2)
    {
        auto sum = 0.0f;

        for (int k = 0; k < frameSize; k += 8)
            sum += window[j + k] * referenceFrame[(size_t) k];

        if (sum > best)
        {
            best = sum;
            offset = j;
        }
    }

    return offset;
}

int VexelScope::findRisingZeroCrossing (const float* window, int previous)
{
    // The slope test passes over faint ripple around zero: -0.001 to 0.003 rises by 0.004 and is
    // skipped, -0.002 to 0.004 rises by 0.006 and is taken.
    for (int i = 1; i < frameSize; ++i)
        if (window[i - 1] <= 0.0f && window[i] > 0.0f && window[i] - window[i - 1] > zeroCrossingSlope)
            return i;

    return previous;
}

void VexelScope::update()
{
    // The 2048 values written most recently, oldest first.
    std::array<float, windowSize> window;
    const auto writePos = processor.getEngine().scopeWritePosition();

    // Adding windowSize steps back by windowSize only while kScopeSize is windowSize or twice
    // that; another ring length needs another formula.
    for (int i = 0; i < windowSize; ++i)
        window[(size_t) i] = processor.getEngine().scopeValue ((writePos + windowSize + i) % kScopeSize);

    // An offset of at most 1023 keeps offset + frameSize within the window when the frame is
    // copied out below.
    const auto previous = juce::jlimit (0, frameSize - 1, triggerOffset);
    auto lo = 1.0e9f;
    auto hi = -1.0e9f;

    for (int i = 0; i < frameSize; ++i)
    {
        lo = juce::jmin (lo, window[(size_t) i]);
        hi = juce::jmax (hi, window[(size_t) i]);
    }

    const auto range = hi - lo;
    const auto active = range > activityThreshold;
    auto offset = previous;

    if (active && hasReference && (int) referenceFrame.size() == frameSize)
        offset = findCorrelationOffset (window.data(), previous);
    else if (active)
        offset = findRisingZeroCrossing (window.data(), previous);

    triggerOffset = offset;
    const std::vector<float> frame (window.begin() + offset, window.begin() + offset + frameSize);

    // Quiet frames never become the reference, so a signal that returns is lined up with the last
    // active one.
    if (active)
    {
        referenceFrame = frame;
        hasReference = true;
    }

    if (hasDisplay && (int) displayFrame.size() == frameSize)
    {
        for (int k = 0; k < frameSize; ++k)
            displayFrame[(size_t) k] += (frame[(size_t) k] - displayFrame[(size_t) k]) * smoothing;
    }
    else
    {
        displayFrame = frame;
        hasDisplay = true;
    }

    silent = range < activityThreshold;

    if (silent)
        for (auto& v : displayFrame)
            v *= silenceDecay;
}

void VexelScope::paint (juce::Graphics& g)
{
    if (! hasDisplay || (int) displayFrame.size() != frameSize)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    if (! canvas.begin (traceImage, w, h))
        return;

    paintTrace (w, h);
    TraceCanvas::present (g, traceImage);
    paintLevelBars (g, w, h);
}

void VexelScope::paintTrace (int w, int h)
{
    juce::Graphics ig (traceImage);
    ig.setColour (TraceCanvas::trace);

    if (silent)
    {
        ig.fillRect (0, (int) ((float) h * 0.5f), w, 1);
        return;
    }

    const auto centre = (float) h * 0.5f;
    // At a height of 100 the centre is 50 and the amplitude 46, so 1 lands on row 4 and -1 on row
    // 96; louder values are held at the edge rows.
    const auto amplitude = (float) h * verticalScale;
    const auto toY = [&] (float v) { return juce::jlimit (0, h - 1, (int) (centre - amplitude * v)); };

    for (int i = 0; i < frameSize - 1; ++i)
        canvas.line (ig,
                     (w - 1) * i / (frameSize - 1),
                     toY (displayFrame[(size_t) i]),
                     (w - 1) * (i + 1) / (frameSize - 1),
                     toY (displayFrame[(size_t) i + 1]));

    canvas.drawGlow (ig);
}

void VexelScope::paintLevelBars (juce::Graphics& g, int w, int h)
{
    const auto peak = processor.getEngine().inputPeak();
    const auto barHeight = juce::roundToInt ((float) h * peak);
    const auto drawBars = peak > levelThreshold;

    // The gradient spans the bar, not the component, so a low bar also runs from the trace colour
    // up to red.
    juce::ColourGradient gradient (juce::Colour (0xffff2200), 0.0f, (float) h - (float) h * peak,
                                   TraceCanvas::trace, 0.0f, (float) h, false);
    gradient.addColour (0.4, juce::Colour (0xffffaa00));

    for (const auto stripX : { 0, w - stripWidth })
    {
        g.setColour (juce::Colours::black);
        g.fillRect (stripX, 0, stripWidth, h);

        if (drawBars)
        {
            g.setGradientFill (gradient);
            // Mirrored insets: two pixels free at the outer edge and one at the inner.
            g.fillRect (stripX == 0 ? 2 : w - 7, h - barHeight, 5, barHeight);
        }
    }
}

std::unique_ptr<juce::AccessibilityHandler> VexelScope::createAccessibilityHandler()
{
    return TextReadout::describe (*this, "Scope", [this] {
        const auto peak = processor.getEngine().inputPeak();
        return silent || ! (peak > 0.0f) ? juce::String ("No signal")
                                         : "Input peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dB";
    });
}
