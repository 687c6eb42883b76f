#pragma once

#include "TraceCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class PixelFont;
class VexelSamplerAudioProcessor;

/** The finished recording as a 500-point overview, magnified around the start marker,
    with the part before the marker dimmed. It only draws; the editor sets the zoom.
*/
class WaveformPlayer final : public juce::Component
{
public:
    /** Where slice `index`'s number is drawn (and clicked) beside its line at `lineX`: to
        its right, or to its left where it would run past the right edge of `width`. */
    juce::Rectangle<int> numberLabelAt (int index, int lineX, int width) const;

    explicit WaveformPlayer (VexelSamplerAudioProcessor& processorToShow);
    ~WaveformPlayer() override;

    /** Recomputes the overview from the processor's recording. */
    void rebuild();

    void paint (juce::Graphics& g) override;

    /** A slice's number is clicked (its index), or its line dragged and let go at another
        value: the slices' row plays it or moves it. Only while slices are shown. */
    std::function<void (int slice)> onSliceClicked;
    std::function<void (int slice, int position)> onSliceMoved;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    /** Static text for screen readers: what it shows, in words. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int overviewSize = 500;

    float zoom = 1.0f;
    /** The edit tools' markers, drawn while they are open: END (-1 for none), the loop
        start (-1 for none), and a tick every 256 values from START (the 9xx steps). */
    int endMarker = -1;
    int loopMarker = -1;
    bool offsetTicks = false;
    /** Marks on the centre line where the take crosses zero, drawn once the view is
        zoomed in far enough to tell them apart. */
    bool zeroCrossings = false;
    /** Where each slice starts, drawn while the tools are open as a numbered line (the
        number in `numberFont`, when there is one). */
    std::vector<int> sliceMarkers;
    PixelFont* numberFont = nullptr;
    /** Where each voice a MIDI note plays is in the take, -1 for a silent one. */
    std::array<int, 4> voiceMarkers { { -1, -1, -1, -1 } };
    VexelSamplerAudioProcessor& processor;
    std::vector<float> overview;
    juce::Image traceImage;

private:
    struct VisibleWindow
    {
        int markerPosition;
        int recordingSize;
        float markerFraction;
        float start;
        float visible;
    };

    VisibleWindow findVisibleWindow() const;
    void paintTrace (juce::Graphics& g, int w, int h, const VisibleWindow& window);
    void paintMarker (juce::Graphics& g, int w, int h, const VisibleWindow& window);
    void paintToolMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window);
    bool showsEveryValue (int w, const VisibleWindow& window) const;
    void paintZeroCrossings (juce::Graphics& g, int w, int h, const VisibleWindow& window);
    void paintVoiceMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window);
    void paintSliceMarkers (juce::Graphics& g, int w, int h, const VisibleWindow& window);

    /** Where a value is drawn, and the value drawn at x. */
    int xOfValue (int position) const;
    /** Where value `position` of the take lies in `window`, drawn `width` pixels wide. */
    static int xIn (const VisibleWindow& window, int width, int position) noexcept;
    int valueAtX (int x) const;
    /** The slice whose number or (within 2 pixels) line is at the point, or -1. */
    int sliceNumberAt (juce::Point<int> point) const;
    int sliceLineNear (int x) const;

    TraceCanvas canvas;
    int draggedSlice = -1;
    int draggedFrom = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPlayer)
};
