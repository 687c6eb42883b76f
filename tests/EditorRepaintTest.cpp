#include "EditorTestFixture.h"
#include "WindowStandIn.h"

#include <functional>

namespace
{
// The window's picture against the window painted whole at once.
void expectSamePicture (const juce::Image& picture, const juce::Image& whole, const char* step)
{
    ASSERT_EQ (picture.getBounds(), whole.getBounds()) << step;

    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            ASSERT_EQ (ui_testing::argbAt (picture, x, y), ui_testing::argbAt (whole, x, y)) << step << " at " << x << "," << y;
}

juce::Image paintedWhole (WindowStandIn& window, juce::Component& editor)
{
    juce::Image whole (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());

    if (auto* cache = editor.getCachedComponentImage())
        cache->invalidateAll();

    juce::Graphics g (whole);
    window.paintEntireComponent (g, true);
    return whole;
}
} // namespace

// A tick repaints only what changed. Through a session that changes everything the window
// shows, the window's picture, painted only where repaints were asked for, must be after
// every tick the picture of the window painted whole: nothing left stale, at 1x and X2.
TEST_F (EditorTest, TheWindowRepaintsEverythingThatChangesAndATickOnlyThat)
{
    // The window shows the editor before its first tick has loaded the artwork and fonts.
    auto& e = open();
    WindowStandIn window (e);
    juce::Image picture;
    window.paintRepaintedAreas (picture);

    const auto tick = [&] (int ticks = 1) {
        for (int i = 0; i < ticks; ++i)
            e.timerCallback();
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
    };

    const Step steps[] = {
        { "the first tick", [&] { tick(); } },
        { "a quiet tick", [&] { tick(); } },
        { "a note", [&] { e.noteButtons[30]->onClick(); tick(); } },
        { "NTSC", [&] { e.ntscButton.onClick(); tick(); } },
        { "a host moves the input gain", [&] { testing_helpers::setParameter (*processor, kParamMicGain, -12.0f); tick(); } },
        { "OKTALYZER", [&] { e.oktalyzerButton.onClick(); tick(); } },
        { "monitoring", [&] { e.transport.monitorButton.onClick(); feed (2048); tick(); } },
        { "the input moves", [&] { feed (4096); tick(); } },
        { "recording", [&] { e.transport.recordButton.onClick(); feed (4096); tick(); } },
        { "the counter runs", [&] { feed (11025); tick(); } },
        { "the take", [&] { e.transport.recordButton.onClick(); tick(); } },
        { "playing", [&] { e.transport.playButton.onClick(); feed (4096); tick(); } },
        { "the cursor moves", [&] { feed (4096); tick(); } },
        { "stopped", [&] { e.transport.playButton.onClick(); tick(); } },
        { "another note and PAL", [&] { e.noteButtons[3]->onClick(); e.palButton.onClick(); tick(); } },
        { "START moves", [&] { e.sampleView.startSlider.setValue (0.5); e.sampleView.startSlider.onValueChange(); tick(); } },
        { "the edit tools", [&] { e.keyPressed (juce::KeyPress ('e')); tick(); } },
        { "END moves", [&] { e.sampleView.toolsStrip.endSlider.setValue (0.75); e.sampleView.toolsStrip.endSlider.onValueChange(); tick(); } },
        { "normalised", [&] { e.sampleView.toolsStrip.normaliseButton.onClick(); tick(); } },
        { "X2", [&] { e.zoomButton.onClick(); tick(); } },
        { "playing at X2", [&] { e.transport.playButton.onClick(); feed (1024); tick(); } },
        { "played to the end at X2", [&] { feed (44100 * 3); tick(); } },
        { "X2 off", [&] { e.zoomButton.onClick(); tick(); } },
        { "CLEAR asks", [&] { e.transport.clearButton.onClick(); tick(); } },
        { "CLEAR again", [&] { e.transport.clearButton.onClick(); tick(); } },
        { "the audio stops", [&] { tick (25); } },
        { "the audio returns", [&] { feed (4096); tick(); } },
    };

    auto quietTicksPaintedLittle = false;

    for (const auto& step : steps)
    {
        step.act();
        const auto painted = window.paintRepaintedAreas (picture);
        expectSamePicture (picture, paintedWhole (window, e), step.what);

        if (juce::String (step.what) == "the input moves")
            quietTicksPaintedLittle = painted.getBounds().getHeight() < window.getHeight() / 2;
    }

    // Monitoring with nothing else changing: the scope, not the whole window.
    EXPECT_TRUE (quietTicksPaintedLittle);
}
