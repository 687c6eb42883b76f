#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hands the keyboard back to the host's window around ours. Where the platform sends
    keys to a window rather than through the host (X11), a click in our window makes it
    the one that receives them, and a host's own shortcuts (Space for its transport) then
    stop working until the user clicks the host. Elsewhere the framework's own release
    of the focus is all there is to do. */
class HostKeyboard final
{
public:
    /** Gives the keys to the host's top-level window holding `window`, if ours has them. */
    static void giveBack (juce::Component& window);

    /** Whether the keys are with the host's top-level window holding `window` (the user
        is in the host's window around ours, not in another application). */
    static bool hostHasThem (juce::Component& window);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostKeyboard)
};
