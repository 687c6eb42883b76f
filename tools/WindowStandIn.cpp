#include "WindowStandIn.h"

// A top-level component's own cached image is told of every repaint inside it and never
// painted: the place to collect what a peer would be asked to repaint.
struct WindowStandIn::Collector final : public juce::CachedComponentImage
{
    explicit Collector (WindowStandIn& w) : window (w) {}

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        window.repainted = window.getLocalBounds();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        window.repainted.add (area);
        return true;
    }

    void releaseResources() override {}

    WindowStandIn& window;
};

WindowStandIn::WindowStandIn (juce::Component& c) : content (c)
{
    setCachedComponentImage (new Collector (*this));
    content.setTopLeftPosition (0, 0);
    addAndMakeVisible (content);
    setVisible (true);
}

WindowStandIn::~WindowStandIn()
{
    removeChildComponent (&content);
    setCachedComponentImage (nullptr);
}

juce::RectangleList<int> WindowStandIn::paintRepaintedAreas (juce::Image& picture)
{
    // The window follows the content's size, its X2 transform included.
    setSize (content.getBoundsInParent().getRight(), content.getBoundsInParent().getBottom());

    if (! picture.isValid() || picture.getBounds() != getLocalBounds())
    {
        picture = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        repainted = getLocalBounds();
    }

    auto painted = repainted;
    painted.clipTo (getLocalBounds());
    repainted.clear();

    if (! painted.isEmpty())
    {
        juce::Graphics g (picture);

        if (g.reduceClipRegion (painted))
            paintEntireComponent (g, true);
    }

    return painted;
}
