#pragma once

#include <juce_events/juce_events.h>

/** Lets the standalone app quit on SIGTERM (what a desktop sends when the user logs out)
    or SIGINT the way it quits when its window is closed, saving its settings and the
    plug-in state (JUCE's own SIGINT handling quits without the plug-in state). The
    signal only raises a flag; the message thread sees it within 100 ms.
*/
class TerminateSignalWatcher final : private juce::Timer
{
public:
    TerminateSignalWatcher();
    ~TerminateSignalWatcher() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TerminateSignalWatcher)
};
