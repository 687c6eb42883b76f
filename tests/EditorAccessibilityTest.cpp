// What a screen reader finds in the window: every pixel button and fader with its role,
// title, state and value, and pressing through the handlers doing what a click does.

#include "EditorTestFixture.h"

namespace
{
std::vector<juce::Component*> allChildren (juce::Component& parent)
{
    std::vector<juce::Component*> found;
    for (auto* child : parent.getChildren())
    {
        found.push_back (child);
        const auto below = allChildren (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

// The handler a screen reader would get. JUCE hands one out only to a component on the
// desktop; headless, the controls make theirs directly.
std::unique_ptr<juce::AccessibilityHandler> handlerOf (juce::Component& control)
{
    if (auto* button = dynamic_cast<PixelButton*> (&control))
        return button->createAccessibilityHandler();
    if (auto* slider = dynamic_cast<PixelSlider*> (&control))
        return slider->createAccessibilityHandler();
    return {};
}

void press (juce::Component& control)
{
    const auto handler = handlerOf (control);
    ASSERT_NE (handler, nullptr);
    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
}
} // namespace

TEST_F (EditorTest, EveryButtonAndFaderHasARoleATitleAndAState)
{
    auto& e = openAndTick();
    giveSample (4143);
    e.timerCallback();
    int buttons = 0, sliders = 0;

    for (auto* child : allChildren (e))
    {
        const auto handler = handlerOf (*child);

        if (auto* button = dynamic_cast<PixelButton*> (child))
        {
            ++buttons;
            ASSERT_NE (handler, nullptr);
            EXPECT_TRUE (handler->getRole() == (button->isSwitch ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button));
            EXPECT_EQ (handler->getTitle(), button->text) << "a button is named by its label";
            EXPECT_EQ (handler->getCurrentState().isChecked(), button->isSwitch && button->toggled) << button->text;
        }
        else if (dynamic_cast<PixelSlider*> (child) != nullptr)
        {
            ++sliders;
            ASSERT_NE (handler, nullptr);
            EXPECT_TRUE (handler->getRole() == juce::AccessibilityRole::slider);
            ASSERT_NE (handler->getValueInterface(), nullptr);
        }
    }

    EXPECT_GE (buttons, 36 + 5 + 4 + 2 + 1) << "notes, clocks and limits, transport, saves, X2";
    EXPECT_GE (sliders, 2);

    // The START marker in values and seconds: 4143 values at 8287.14 Hz, START at 0.
    EXPECT_EQ (handlerOf (e.sampleView.startSlider)->getValueInterface()->getCurrentValueAsString(), "0 values, 0.00 s");
    EXPECT_EQ (handlerOf (e.sampleView.startSlider)->getTitle(), "START");

    const auto input = handlerOf (e.inputGainSlider);
    EXPECT_EQ (input->getTitle(), "Input Gain");
    EXPECT_EQ (handlerOf (e.outputGainSlider)->getTitle(), "Output Gain");
    EXPECT_EQ (input->getValueInterface()->getCurrentValueAsString(), (*processor->apvts.getParameter (kParamMicGain)).getCurrentValueAsText());
}

TEST_F (EditorTest, PressingThroughTheHandlersDoesWhatAClickDoes)
{
    auto& e = openAndTick();

    press (e.transport.monitorButton);
    EXPECT_EQ (mode(), monitoring);
    e.timerCallback();
    EXPECT_TRUE (handlerOf (e.transport.monitorButton)->getCurrentState().isChecked());

    press (e.transport.recordButton);
    EXPECT_EQ (mode(), recording);
    feed (8000);
    press (e.transport.recordButton);
    e.timerCallback();
    EXPECT_FALSE (processor->getTake().sample.empty()) << "STOP REC through the handler";

    press (e.transport.playButton);
    EXPECT_TRUE (processor->playing.load());
    press (e.transport.playButton);
    EXPECT_FALSE (processor->playing.load());

    // The fader set to -6 dB through its value, as a screen reader's slider does.
    const auto output = handlerOf (e.outputGainSlider);
    output->getValueInterface()->setValue (2.0 * processor->apvts.getParameter (kParamOutGain)->convertTo0to1 (-6.0f));
    // Within the fader's own step (0.01 of its travel, about 0.2 dB there).
    EXPECT_NEAR (testing_helpers::rawParameter (*processor, kParamOutGain), -6.0f, 0.25f);
}
