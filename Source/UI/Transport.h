#pragma once

#include "PixelControls.h"
#include "StatusLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VexelSamplerAudioProcessor;

/** MONITOR, RECORD, PLAY and CLEAR, and their rules: RECORD and PLAY pause monitoring and
    whatever ends them brings it back; an unsaved take goes only at CLEAR's second press
    while the warning shows. Says what each press did in the first strip (the window's
    StatusLine). Transparent, across the window's row of buttons: clicks between its own
    go through to the save commands that sit among them.
*/
class Transport final : public juce::Component
{
public:
    Transport (VexelSamplerAudioProcessor& processorToControl, StatusLine& statusToSet);
    ~Transport() override;

    void resized() override;

    /** Labels, lit and enabled buttons in step with the engine's mode as the tick read it;
        once a tick. */
    void refresh (bool recording, bool monitoring, bool playing);

    /** Monitoring paused by RECORD or PLAY comes back. */
    void resumePausedMonitoring();

    /** The first strip changed. */
    std::function<void()> onStatusChanged;
    /** The take's view must go (RECORD, CLEAR). */
    std::function<void()> onTakeHidden;

    static constexpr const char* previousTakeKeptText = "PREVIOUS TAKE KEPT: CTRL+Z TO UNDO";
    // A second CLEAR must come within this many ticks (3 s) to discard an unsaved take.
    static constexpr int clearConfirmTicks = 120;

    PixelButton monitorButton;
    PixelButton recordButton;
    PixelButton playButton;
    PixelButton clearButton;
    bool resumeMonitoring = false;

private:
    void monitorClicked();
    void recordClicked();
    void playClicked();
    void clearClicked();
    void pauseMonitoring();
    void statusChanged();

    VexelSamplerAudioProcessor& processor;
    StatusLine& status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Transport)
};
