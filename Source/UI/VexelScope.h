#pragma once

#include "TraceCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VexelSamplerAudioProcessor;

/** Oscilloscope of the held 8-bit input: 1024 values chosen from the newest 2048 so
    that frames line up, smoothed from frame to frame, drawn in a phosphor look with
    level bars at both sides.
*/
class VexelScope final : public juce::Component
{
public:
    explicit VexelScope (VexelSamplerAudioProcessor& processorToShow);
    ~VexelScope() override;

    /** Takes a new frame from the processor; called by the editor's timer before repaint. */
    void update();

    void paint (juce::Graphics& g) override;
    /** Static text for screen readers: what it shows, in words. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr int windowSize = 2048;
    static constexpr int frameSize = 1024;

    juce::Image traceImage;
    VexelSamplerAudioProcessor& processor;
    int triggerOffset = 0;
    std::vector<float> referenceFrame;
    bool hasReference = false;
    std::vector<float> displayFrame;
    bool hasDisplay = false;
    bool silent = true;

private:
    int findCorrelationOffset (const float* window, int previous) const;
    static int findRisingZeroCrossing (const float* window, int previous);
    void paintTrace (int w, int h);
    void paintLevelBars (juce::Graphics& g, int w, int h);

    TraceCanvas canvas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexelScope)
};
