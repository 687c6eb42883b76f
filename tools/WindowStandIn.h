#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window around a component, without a display: the component is its only child,
    the areas the component and its children repaint are collected as a window's peer
    collects them, and paintRepaintedAreas paints only those, as the peer does, into the
    picture the window shows. Shared by the editor's tests and its benchmark.
*/
class WindowStandIn final : public juce::Component
{
public:
    explicit WindowStandIn (juce::Component& content);
    ~WindowStandIn() override;

    /** Paints what was repainted since the last call into `picture`, the window's pixels
        kept from one call to the next. A picture of another size than the window (the
        first, or after a resize) is made anew and painted whole. Returns the areas painted.
    */
    juce::RectangleList<int> paintRepaintedAreas (juce::Image& picture);

private:
    struct Collector;

    juce::Component& content;
    juce::RectangleList<int> repainted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowStandIn)
};
