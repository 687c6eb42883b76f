/*
 * Draws the recording with its markers and turns mouse presses on slices into callbacks. rebuild
 * fills the overview that paint needs before it draws anything; paint then works out one visible
 * window and hands it to each layer, so that they share one scale. Mouse handling uses the same
 * window through xOfValue and valueAtX, which convert between values and pixels. A drag changes
 * only this component's copy of the slice positions, and the owner learns of the move through
 * onSliceMoved.
 */
#include "WaveformPlayer.h"

#include "EditToolsStrip.h"
#include "PixelFont.h"
#include "PixelPalette.h"
#include "SampleView.h"
#include "TextReadout.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "Take/TakeEdits.h"

#include <cmath>

namespace
{
// The part of the view kept free before START when zoomed in.
constexpr float markerLead = 0.1f;
const juce::Colour dimming { 0x88000000 };
const juce::Colour marker { 0xffffdd00 };
const juce::Colour endColour { EditToolsColours::end };
const juce::Colour loopColour { EditToolsColours::loop };
const juce::Colour tickColour { 0xff7f8f7f };
// Ticks closer than this many pixels could not be told apart.
constexpr float minimumTickSpacing = 4.0f;
// Zero crossings are a few values apart at the least: marked from two values a pixel on.
constexpr float minimumValueSpacing = 0.5f;
} // namespace

WaveformPlayer::WaveformPlayer (VexelSamplerAudioProcessor& processorToShow) : processor (processorToShow) {}

WaveformPlayer::~WaveformPlayer() = default;

void WaveformPlayer::rebuild()
{
    overview.resize ((size_t) overviewSize, 0.0f);

    const auto& sample = processor.getTake().sample;

    if (sample.empty())
        return;

    // Point k stands for the fraction k / 500 of the recording: one value picked there.
    const auto n = (juce::int64) sample.size();

    // The product is taken in 64 bits because 499 times a long recording's size can exceed an int.
    // A recording of 1000 values gives point 250 the value at 500; one shorter than 500 values
    // repeats some.
    for (int k = 0; k < overviewSize; ++k)
        overview[(size_t) k] = streamValue (sample[(size_t) ((juce::int64) k * n / overviewSize)]);
}

WaveformPlayer::VisibleWindow WaveformPlayer::findVisibleWindow() const
{
    const auto& take = processor.getTake();
    const auto n = (int) take.sample.size();
    const auto pos = take.playStart;
    const auto f = n > 0 ? (float) pos / (float) n : 0.0f;
    // The editor keeps the zoom in 1..16; anything below 1 (or NaN) would show more than
    // the whole overview and divide by zero, so it reads as 1.
    const auto visible = 1.0f / (zoom >= 1.0f ? zoom : 1.0f);
    // With START at 500 of 1000 and a zoom of 4, visible is 0.25 and start 0.475, which puts the
    // marker a tenth of the way across. Near the end the clamp wins: START at 900 gives 0.75
    // instead of 0.875, and the marker moves right to 0.6 of the width. At zoom 1 start is 0.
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

    // Later layers cover earlier ones. START's dimming falls on the trace alone, END's also on the
    // zero crossings and the loop line, while slices and voices are drawn after both and keep
    // their full colour.
    if (! overview.empty())
    {
        juce::Graphics ig (traceImage);
        const auto window = findVisibleWindow();
        paintTrace (ig, w, h, window);
        paintMarker (ig, w, h, window);
        paintZeroCrossings (ig, w, h, window);
        paintToolMarkers (ig, w, h, window);
        paintSliceMarkers (ig, w, h, window);
        paintVoiceMarkers (ig, w, h, window);
    }

    TraceCanvas::present (g, traceImage);
}

// Pixels per value against the minimum: 16000 values at zoom 16 leave 1000 in view, which over 500
// pixels gives 0.5 and just passes. paintTrace and paintZeroCrossings both ask here, so exact
// values and marks appear together.
bool WaveformPlayer::showsEveryValue (int w, const VisibleWindow& window) const
{
    const auto n = window.recordingSize;
    return zeroCrossings && n > 0 && (float) w / ((float) n * window.visible) >= minimumValueSpacing;
}

void WaveformPlayer::paintTrace (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    // Zoomed in with the tools open, the trace is drawn from the take's own values, so
    // that it crosses zero where the zero-crossing marks are.
    const auto& sample = processor.getTake().sample;
    const auto exact = showsEveryValue (w, window);
    // At least 1, as indexAt's clamp needs: exact requires a recording, and paint comes here only
    // with an overview that is not empty.
    const auto m = exact ? (int) sample.size() : (int) overview.size();
    const auto indexAt = [&] (int x) {
        const auto i = (int) ((float) m * ((float) x / (float) w * window.visible + window.start));
        return juce::jlimit (0, m - 1, i);
    };
    const auto yOf = [&] (int i) {
        const auto value = exact ? streamValue (sample[(size_t) i]) : overview[(size_t) i];
        // Maps 1 to the top row and 0 to the middle; -1 would give h, one row too far, and is
        // clamped to h - 1.
        return juce::jlimit (0, h - 1, (int) ((1.0f - (value + 1.0f) * 0.5f) * (float) h));
    };

    g.setColour (TraceCanvas::trace);

    for (int x = 0; x < w - 1; ++x)
        canvas.line (g, x, yOf (indexAt (x)), x + 1, yOf (indexAt (x + 1)));

    canvas.drawGlow (g);
}

void WaveformPlayer::paintMarker (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    // With START at 0 there is nothing before it to dim, so no marker is drawn either.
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

void WaveformPlayer::paintToolMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    const auto n = window.recordingSize;

    if (n <= 0)
        return;

    const auto xOf = [&] (int position) { return xIn (window, w, position); };

    // Spacing in pixels between two ticks: 32000 values over 500 pixels at zoom 1 give 500 * 256 /
    // 32000 = 4, just enough. The first tick comes 256 after START, and END itself gets none.
    if (offsetTicks && (float) w * 256.0f / ((float) n * window.visible) >= minimumTickSpacing)
    {
        g.setColour (tickColour);
        const auto last = endMarker >= 0 ? endMarker : n;

        for (auto position = window.markerPosition + 256; position < last; position += 256)
            if (const auto x = xOf (position); x >= 0 && x < w)
                g.fillRect (x, h - 3, 1, 3);
    }

    if (loopMarker >= 0)
        if (const auto x = xOf (loopMarker); x >= 0 && x < w)
        {
            g.setColour (loopColour);
            g.fillRect (x, 0, 1, h);
            g.fillRect (x, h - 6, 3, 6);
        }

    // Past the view's right edge END shows nothing; before its left edge all is after it.
    if (endMarker >= 0 && endMarker < n)
    {
        const auto x = xOf (endMarker);

        if (x < w)
        {
            g.setColour (dimming);
            // With x left of the view the dimming starts at 0 and covers the full width.
            g.fillRect (juce::jmax (0, x + 1), 0, w - juce::jmax (0, x + 1), h);
        }

        if (x >= 0 && x < w)
        {
            g.setColour (endColour);
            g.fillRect (x, 0, 1, h);
            // The flag points left, towards the part that is kept, where START's points right.
            g.fillRect (x - 2, 0, 3, 6);
        }
    }
}

// A voice's place: a one-pixel cream line over the green trace, with a notch at the top.
void WaveformPlayer::paintVoiceMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    const auto n = window.recordingSize;

    if (n <= 0)
        return;

    g.setColour (PixelPalette::standardOffText);

    for (const auto position : voiceMarkers)
    {
        if (position < 0 || position >= n)
            continue;

        // floor, not a plain cast: -0.4 must become -1 and be dropped, where a cast would give 0
        // and draw a voice that lies left of the view in the first column.
        const auto x = (int) std::floor ((float) w * (((float) position / (float) n - window.start) / window.visible));

        if (x >= 0 && x < w)
        {
            g.fillRect (x, 0, 1, h);
            g.fillRect (x - 1, 0, 3, 2);
        }
    }
}

void WaveformPlayer::paintSliceMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    const auto n = window.recordingSize;

    if (n <= 0)
        return;

    const juce::Colour colour (EditToolsColours::slice);
    g.setColour (colour);

    for (size_t i = 0; i < sliceMarkers.size(); ++i)
    {
        const auto x = (int) std::floor ((float) w * (((float) sliceMarkers[i] / (float) n - window.start) / window.visible));

        if (x < 0 || x >= w)
            continue;

        g.fillRect (x, 0, 1, h);

        // Placed by numberLabelAt, which sliceNumberAt also uses, so a number is clicked where it
        // is drawn. It shows the index plus one.
        if (numberFont != nullptr)
            numberFont->drawText (g, juce::String ((int) i + 1), numberLabelAt ((int) i, x, w).getX() + 1, 1, colour);
    }
}

void WaveformPlayer::paintZeroCrossings (juce::Graphics& g, int w, int h, const VisibleWindow& window)
{
    const auto n = window.recordingSize;

    if (! showsEveryValue (w, window))
        return;

    const auto& values = processor.getTake().sample;
    // Only the values in view are tested. showsEveryValue has passed, so they are at most about
    // two per pixel, however long the take is.
    const auto first = juce::jmax (0, (int) std::floor (window.start * (float) n));
    const auto last = juce::jmin (n, (int) std::ceil ((window.start + window.visible) * (float) n) + 1);
    g.setColour (tickColour);

    for (int i = first; i < last; ++i)
        if (take_edits::isZeroCrossing (values, i))
        {
            const auto x = (int) std::floor ((float) w * (((float) i / (float) n - window.start) / window.visible));
            g.fillRect (x, h / 2 - 2, 1, 5);
        }
}

std::unique_ptr<juce::AccessibilityHandler> WaveformPlayer::createAccessibilityHandler()
{
    return TextReadout::describe (*this, "Waveform", [this] {
        const auto& take = processor.getTake();
        return describeMarker (take, (int) take.sample.size()) + ", START at " + describeMarker (take, processor.getMarkers().playStart);
    });
}

// The inverse of valueAtX, apart from rounding. The result may lie outside 0..width - 1, and
// callers that draw must check it. A size of at least 1 avoids dividing by zero when there is no
// recording.
int WaveformPlayer::xIn (const VisibleWindow& window, int width, int position) noexcept
{
    const auto n = (float) juce::jmax (1, window.recordingSize);
    return (int) std::floor ((float) width * (((float) position / n - window.start) / window.visible));
}

int WaveformPlayer::xOfValue (int position) const
{
    return xIn (findVisibleWindow(), getWidth(), position);
}

int WaveformPlayer::valueAtX (int x) const
{
    const auto window = findVisibleWindow();
    // With start 0.475, visible 0.25 and a width of 500, x = 50 gives 0.5, or value 500 of 1000. A
    // drag can leave the component, so the result is clamped to the recording; with none it is 0.
    const auto proportion = window.start + window.visible * (float) x / (float) juce::jmax (1, getWidth());
    return juce::jlimit (0, juce::jmax (0, window.recordingSize - 1), juce::roundToInt (proportion * (float) window.recordingSize));
}

int WaveformPlayer::sliceNumberAt (juce::Point<int> point) const
{
    if (numberFont == nullptr)
        return -1;

    // Backwards, because paintSliceMarkers draws higher numbers later: where two labels overlap,
    // the one on top gets the click.
    for (int i = (int) sliceMarkers.size() - 1; i >= 0; --i)
        if (numberLabelAt (i, xOfValue (sliceMarkers[(size_t) i]), getWidth()).contains (point))
            return i;

    return -1;
}

// A slice's number right of its line, or left of it where it would run past the right edge.
juce::Rectangle<int> WaveformPlayer::numberLabelAt (int index, int lineX, int width) const
{
    // Needs numberFont, so callers check it first. With cells 6 pixels wide, "10" takes 14: beside
    // a line at 90 of 100 it would end at 105, so it starts at 76 instead of 91.
    const auto labelWidth = juce::String (index + 1).length() * numberFont->cellWidth + 2;
    const auto left = lineX + 1 + labelWidth > width ? lineX - labelWidth : lineX + 1;
    return { left, 0, labelWidth, numberFont->cellHeight + 1 };
}

// The lowest index wins when several lines are in reach: with lines at 100 and 103, a press at 102
// takes the one at 100.
int WaveformPlayer::sliceLineNear (int x) const
{
    for (int i = 0; i < (int) sliceMarkers.size(); ++i)
        if (std::abs (xOfValue (sliceMarkers[(size_t) i]) - x) <= 2)
            return i;

    return -1;
}

void WaveformPlayer::mouseDown (const juce::MouseEvent& event)
{
    draggedSlice = -1;

    if (event.mods.isPopupMenu())
        return;

    // Numbers come before lines, so a press on a number never starts a drag, even within 2 pixels
    // of a line.
    if (const auto numbered = sliceNumberAt (event.getPosition()); numbered >= 0)
    {
        if (onSliceClicked != nullptr)
            onSliceClicked (numbered);
        return;
    }

    draggedSlice = sliceLineNear (event.x);
    draggedFrom = draggedSlice >= 0 ? sliceMarkers[(size_t) draggedSlice] : -1;
}

void WaveformPlayer::mouseDrag (const juce::MouseEvent& event)
{
    // Checked again on each event, since sliceMarkers is public and may have been replaced by a
    // shorter list since the press.
    if (draggedSlice < 0 || draggedSlice >= (int) sliceMarkers.size())
        return;

    sliceMarkers[(size_t) draggedSlice] = valueAtX (event.x);
    repaint();
}

// The slice moves once, where it is let go: one step of the undo history.
void WaveformPlayer::mouseUp (const juce::MouseEvent& event)
{
    if (draggedSlice < 0 || draggedSlice >= (int) sliceMarkers.size())
        return;

    const auto slice = draggedSlice;
    draggedSlice = -1;
    // The old place is put back before the callback, so that the owner makes the move itself and
    // the preview is not mistaken for it. draggedSlice is already cleared by then, so the callback
    // finds no drag in progress.
    sliceMarkers[(size_t) slice] = draggedFrom;

    if (const auto position = valueAtX (event.x); position != draggedFrom && onSliceMoved != nullptr)
        onSliceMoved (slice, position);
}
