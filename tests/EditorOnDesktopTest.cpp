// The window on a real display (Xvfb, through ctest's EditorOnDesktop.UnderXvfb): the
// framework's own key routing, focus and accessibility tree, which it gives only to a
// window on the desktop. Skipped where no display was arranged.

#include "EditorTestFixture.h"

#include "UI/PixelPalette.h"

namespace
{
class EditorOnDesktop : public EditorTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("VEXEL_DESKTOP_TESTS", {}) != "1")
            GTEST_SKIP() << "needs a display: run through ctest's EditorOnDesktop.UnderXvfb";

        // As a host loads it: the standalone app's window keeps the keys for itself.
        processor = testing_helpers::makeProcessor (false);
        EditorTest::SetUp();
    }

    VexelSamplerAudioProcessorEditor& show()
    {
        auto& e = openAndTick();
        e.addToDesktop (0);
        e.setVisible (true);
        peer = e.getPeer();

        // The window must be mapped, and the window manager must have given it the
        // display's keyboard, before the checks start: a focus event the window manager
        // sends late would otherwise hand the keys back to the editor in the middle of
        // a check. Bounded: a window manager that never does it fails here, saying so.
        const auto settled = [&] { return peer->isFocused() && e.hasKeyboardFocus (false); };
        for (int i = 0; i < 500 && ! settled(); ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (! e.hasKeyboardFocus (false))
                e.grabKeyboardFocus();
        }

        EXPECT_TRUE (peer->isFocused()) << "waited 5 s for the window manager to give the window the keyboard";
        return e;
    }

    bool key (const juce::KeyPress& k) { return peer->handleKeyPress (k); }

    void mouse (juce::Point<float> where, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, buttons, 0.0f, 0.0f, juce::Time::currentTimeMillis());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    void click (juce::Point<float> where)
    {
        mouse (where, {});
        mouse (where, juce::ModifierKeys::leftButtonModifier);
        mouse (where, {});
    }

    juce::ComponentPeer* peer = nullptr;
};

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);

// The pixels where two pictures differ, as a rectangle (empty when they are the same).
juce::Rectangle<int> differenceOf (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> found;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
    return found;
}
} // namespace

// Every part of the window a screen reader walks to has a handler with a role, and the
// controls their titles, through the framework's own getAccessibilityHandler.
TEST_F (EditorOnDesktop, EveryChildHasAHandlerWithARole)
{
    giveSample (4143);
    auto& e = show();
    e.setToolsOpen (true);
    e.timerCallback();
    int walked = 0;

    std::function<void (juce::Component&)> walk = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;

            auto* handler = child->getAccessibilityHandler();
            ASSERT_NE (handler, nullptr) << typeid (*child).name();
            ++walked;

            if (child->getNumChildComponents() == 0)
            {
                EXPECT_TRUE (handler->getRole() != juce::AccessibilityRole::unspecified) << typeid (*child).name();
                EXPECT_TRUE (handler->getTitle().isNotEmpty() || dynamic_cast<TextReadout*> (child) != nullptr) << typeid (*child).name();
            }

            walk (*child);
        }
    };

    walk (e);
    EXPECT_GT (walked, 36 + 20);
    EXPECT_EQ (e.transport.recordButton.getAccessibilityHandler()->getTitle(), "RECORD");
    EXPECT_TRUE (e.inputGainSlider.getAccessibilityHandler()->getRole() == juce::AccessibilityRole::slider);
}

// Tab and Shift+Tab through the framework's key routing, round at the ends; Space on the
// focused RECORD records; E still reaches the window from a focused control.
TEST_F (EditorOnDesktop, TabMovesTheFocusAndSpacePressesTheFocusedButton)
{
    auto& e = show();
    ASSERT_TRUE (e.hasKeyboardFocus (false)) << "the window took the keyboard";
    const auto order = e.focusOrder();

    EXPECT_TRUE (key (tab));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &e.inputGainSlider);
    EXPECT_TRUE (key (shiftTab));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), order.back()) << "round from the first to the last";
    EXPECT_TRUE (key (tab));

    while (juce::Component::getCurrentlyFocusedComponent() != &e.transport.recordButton)
        ASSERT_TRUE (key (tab));

    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::upKey)) == false) << "a button leaves the arrows alone";
    e.transport.monitorButton.press();
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (mode(), recording);

    // The fader takes the arrows: one step up.
    e.inputGainSlider.grabKeyboardFocus();
    const auto before = e.inputGainSlider.value;
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (e.inputGainSlider.value, before + e.inputGainSlider.interval, 1e-9);

    feed (8000);
    e.transport.recordButton.press();
    e.timerCallback();
    EXPECT_TRUE (key (juce::KeyPress ('e')));
    EXPECT_TRUE (processor->getTools().open.load()) << "E from a focused control";
}

// The outline is drawn only once a key has moved the focus, one pixel round the control
// in the highlight colour; a click ends it; and the pointer leaving the window gives the
// keys back to the host.
TEST_F (EditorOnDesktop, TheFocusOutlineAppearsOnlyAfterAKey)
{
    auto& e = show();
    const auto untouched = editor_snapshot::render (e, 1);
    click ({ 5.0f, 100.0f });
    EXPECT_TRUE (differenceOf (editor_snapshot::render (e, 1), untouched).isEmpty()) << "a click shows no outline";

    key (tab);
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &e.inputGainSlider);
    const auto faderOutlined = editor_snapshot::render (e, 1);
    const auto faderOutline = differenceOf (faderOutlined, untouched);
    EXPECT_FALSE (faderOutline.isEmpty());
    EXPECT_TRUE (e.inputGainSlider.getBounds().contains (faderOutline));
    EXPECT_FALSE (faderOutline.intersects (e.scope.getBounds())) << "round the fader's own track and cap, not over the scope";
    key (tab);
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &e.protrackerButton);
    const auto outlined = editor_snapshot::render (e, 1);
    const auto bounds = e.protrackerButton.getBounds();
    EXPECT_EQ (differenceOf (outlined, untouched), bounds) << "only the button's own pixels change";
    EXPECT_EQ (outlined.getPixelAt (bounds.getX(), bounds.getY()), PixelPalette::focusHighlight);
    EXPECT_EQ (outlined.getPixelAt (bounds.getRight() - 1, bounds.getBottom() - 1), PixelPalette::focusHighlight);
    EXPECT_EQ (outlined.getPixelAt (bounds.getCentreX(), bounds.getY() + 1), untouched.getPixelAt (bounds.getCentreX(), bounds.getY() + 1)) << "one pixel wide";

    // At X2 the outline is two screen pixels, on the doubled grid.
    const auto doubled = editor_snapshot::render (e, 2);
    EXPECT_EQ (doubled.getPixelAt (bounds.getX() * 2 + 1, bounds.getY() * 2 + 1), PixelPalette::focusHighlight);

    // To look at: build/tests/focus-*.png.
    const auto here = juce::File::getCurrentWorkingDirectory();
    editor_snapshot::writePng (faderOutlined, here.getChildFile ("focus-fader.png"));
    editor_snapshot::writePng (outlined, here.getChildFile ("focus-button.png"));
    editor_snapshot::writePng (doubled, here.getChildFile ("focus-button-x2.png"));

    click ({ 5.0f, 100.0f });
    EXPECT_TRUE (differenceOf (editor_snapshot::render (e, 1), untouched).isEmpty()) << "the mouse ends the outline";
    EXPECT_TRUE (e.hasKeyboardFocus (true));

    // The pointer leaves: the window lets go of the keyboard, so Space is the host's. What
    // the editor does with the exit is checked before the message loop runs again, so
    // that nothing the window manager does afterwards decides it.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -20.0f, -20.0f }, {}, 0.0f, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_FALSE (e.hasKeyboardFocus (true));
}
