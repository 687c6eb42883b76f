#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a component at X2 the way pixel art is doubled: the component paints at its own
    1x size into an image, each pixel of it becomes a 2 x 2 block of a second image, and
    that one is drawn back through the component's 2x transform, which makes it a plain
    copy. Painting at 1x costs a quarter of painting through the transform, and the
    picture is the 1x picture exactly, every pixel doubled, texts and traces included.

    Only the areas repainted since the last paint are painted and doubled again. */
class PixelDoubler final : public juce::CachedComponentImage
{
public:
    explicit PixelDoubler (juce::Component& owner);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    void prepareImages (juce::Rectangle<int> bounds);
    void paintInvalidAreas (juce::Rectangle<int> bounds);
    void doubleArea (juce::Rectangle<int> area);

    juce::Component& owner;
    juce::Image single, doubled;
    juce::RectangleList<int> validArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelDoubler)
};
