#pragma once

#include "EditToolsStrip.h"
#include "PixelControls.h"
#include "PixelFont.h"
#include "WaveformPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <tuple>

class VexelSamplerAudioProcessor;

/** A marker's place as a screen reader says it: "2072 values, 0.25 s" into the take. */
juce::String describeMarker (const Take& take, int value);

/** The take as the window shows it once there is one a tracker could use: the waveform
    with its START marker, the START and ZOOM faders, the take's facts and, while the
    user has them open, the edit tools' strip below. It reads the take from the processor
    and moves its markers through it; the window places it below the strips and says
    where the facts go. Transparent: the window's artwork shows through around its parts.
*/
class SampleView final : public juce::Component
{
public:
    explicit SampleView (VexelSamplerAudioProcessor& processorToShow);
    ~SampleView() override;

    void resized() override;

    /** Shows the current take: the overview, START, the zoom, the facts, the tools. */
    void show();
    void hide();
    bool isShown() const noexcept { return shown; }

    /** The take's facts for the second strip; empty while hidden. */
    const juce::String& facts() const noexcept { return factsText; }

    /** After START, END, the loop or a switch moved, or the tracker limit changed: the
        markers and the facts follow; the overview stays. */
    void markersMoved();
    /** Moves the voices' marks to where they play; repaints when one moved. */
    void followVoices();

    /** Decodes the faders' caps and labels the tools' strip. */
    void loadAssets (PixelFont& smallFont);

    /** The facts changed: the window repaints its strips. */
    std::function<void()> onFactsChanged;

    /** Below the strips, its own height with the tools closed. */
    static constexpr int top = 231;
    static constexpr int heightWithoutTools = 80;

    WaveformPlayer waveform;
    PixelSlider startSlider;
    PixelSlider zoomSlider;
    EditToolsStrip toolsStrip;

private:
    void showToolsMarkers();
    juce::String makeFacts() const;
    juce::String pitchText() const;
    void startChanged();
    /** The value START lands on at a proportion of the take. */
    int startIndex (double proportion) const;
    void zoomChanged();

    VexelSamplerAudioProcessor& processor;
    juce::String factsText;
    mutable std::tuple<uint32_t, int, int, float> pitchKey { 0, -1, -1, 0.0f };
    mutable juce::String pitchFacts;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleView)
};
