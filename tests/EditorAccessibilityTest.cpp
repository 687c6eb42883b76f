// What a screen reader finds in the window: every pixel button and fader with its role,
// title, state and value, and pressing through the handlers doing what a click does.

#include "EditorTestFixture.h"

#include "UI/PixelPalette.h"

#include <map>
#include <set>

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
    if (auto* readout = dynamic_cast<TextReadout*> (&control))
        return readout->createAccessibilityHandler();
    if (auto* scope = dynamic_cast<VexelScope*> (&control))
        return scope->createAccessibilityHandler();
    if (auto* waveform = dynamic_cast<WaveformPlayer*> (&control))
        return waveform->createAccessibilityHandler();
    return {};
}

juce::StringArray titlesOf (const std::vector<juce::Component*>& controls)
{
    juce::StringArray titles;
    for (auto* control : controls)
        titles.add (handlerOf (*control)->getTitle());
    return titles;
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
    EXPECT_EQ (input->getValueInterface()->getCurrentValueAsString(), (*processor->getParameterTree().getParameter (kParamMicGain)).getCurrentValueAsText());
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
    EXPECT_TRUE (processor->isPlaying());
    press (e.transport.playButton);
    EXPECT_FALSE (processor->isPlaying());

    // CLEAR asks first, like a click: the second press clears.
    press (e.transport.clearButton);
    EXPECT_FALSE (processor->getTake().sample.empty());
    press (e.transport.clearButton);
    EXPECT_TRUE (processor->getTake().sample.empty());

    // The fader set to -6 dB through its value, as a screen reader's slider does.
    const auto output = handlerOf (e.outputGainSlider);
    output->getValueInterface()->setValue (2.0 * processor->getParameterTree().getParameter (kParamOutGain)->convertTo0to1 (-6.0f));
    // Within the fader's own step (0.01 of its travel, about 0.2 dB there).
    EXPECT_NEAR (testing_helpers::rawParameter (*processor, kParamOutGain), -6.0f, 0.25f);

    // A value typed as text; what is not a plain number changes nothing.
    output->getValueInterface()->setValueAsString ("1.5");
    EXPECT_DOUBLE_EQ (e.outputGainSlider.value, 1.5);
    for (const auto* bad : { "1e8888888888", "nan", "loud", "" })
    {
        output->getValueInterface()->setValueAsString (bad);
        EXPECT_DOUBLE_EQ (e.outputGainSlider.value, 1.5) << bad;
    }
}

// The strips, the scope and the waveform read as static text: what the window shows.
TEST_F (EditorTest, TheStripsScopeAndWaveformReadAsText)
{
    giveSample (4143);
    auto& e = openAndTick();
    const auto textOf = [] (juce::Component& c) {
        const auto handler = handlerOf (c);
        EXPECT_TRUE (handler->getRole() == juce::AccessibilityRole::staticText);
        return handler->getTitle() + (handler->getDescription().isEmpty() ? "" : ": " + handler->getDescription());
    };

    EXPECT_EQ (textOf (e.scope), "Scope: No signal");
    ASSERT_TRUE (e.sampleView.isShown());
    EXPECT_EQ (textOf (e.sampleView.waveform), "Waveform: 4143 values, 0.50 s, START at 0 values, 0.00 s");
    EXPECT_TRUE (textOf (e.infoReadout).startsWith (e.sampleView.facts())) << textOf (e.infoReadout);
    EXPECT_TRUE (textOf (e.infoReadout).endsWith (" UNSAVED"));
    e.showAlert ("DISK FULL");
    EXPECT_EQ (textOf (e.statusReadout), "DISK FULL");
    e.hideSampleView();
    EXPECT_EQ (textOf (e.statusReadout), e.status.text());
    EXPECT_EQ (textOf (e.infoReadout), e.infoText);

    // Every part of the window a screen reader can land on says what it is.
    for (auto* child : allChildren (e))
        if (child->getNumChildComponents() == 0 && child->isVisible())
            EXPECT_NE (handlerOf (*child), nullptr) << typeid (*child).name();
}

// What the first strip says anew is announced; the recording's running time is not.
TEST_F (EditorTest, TheFirstStripsNewTextsAreAnnounced)
{
    auto& e = openAndTick();
    e.transport.monitorButton.press();
    e.timerCallback();
    EXPECT_EQ (e.lastAnnouncement, e.status.text());

    e.transport.recordButton.press();
    e.timerCallback();
    EXPECT_EQ (e.lastAnnouncement, "RECORDING...");
    feed (20000);
    e.timerCallback();
    EXPECT_NE (e.status.text(), "RECORDING...") << "the running time shows";
    EXPECT_EQ (e.lastAnnouncement, "RECORDING...") << "but is not read out";

    e.transport.recordButton.press();
    e.timerCallback();
    EXPECT_TRUE (e.lastAnnouncement.startsWith ("RECORDED")) << e.lastAnnouncement;

    e.showAlert ("DISK FULL");
    EXPECT_EQ (e.lastAnnouncement, "DISK FULL");
}

// Tab's order: the input fader, the limits, the clocks, the notes row by row, the
// transport and saves left to right, the output fader and X2; then the sample view, its
// faders and the tools' markers and buttons, row by row.
TEST_F (EditorTest, TabFollowsTheWindowsReadingOrder)
{
    auto* e = &openAndTick();
    auto titles = titlesOf (e->focusOrder());
    EXPECT_EQ (titles.joinIntoString (", ").upToFirstOccurrenceOf (", C1,", false, false), "Input Gain, PROTRACKER, OKTALYZER, OCTAMED, PAL, NTSC");
    EXPECT_EQ (titles[6 + 35], "B3");
    EXPECT_EQ (titles.joinIntoString (", ").fromFirstOccurrenceOf ("B3, ", false, false), "MONITOR, RECORD, Output Gain, X2") << "PLAY, the saves and CLEAR wait for a take";

    editor = nullptr;
    giveSample (4143);
    e = &openAndTick();
    e->setToolsOpen (true);
    e->timerCallback();
    titles = titlesOf (e->focusOrder());
    EXPECT_TRUE (titles.joinIntoString (", ").contains ("B3, MONITOR, RECORD, PLAY, SAVE IFF, SAVE RAW, CLEAR, Output Gain, X2, ")) << titles.joinIntoString (", ");
    const auto sampleViewPart = titles.joinIntoString (", ").fromFirstOccurrenceOf ("X2, ", false, false);
    EXPECT_TRUE (sampleViewPart.startsWith ("START, ZOOM, END, LOOP START, ")) << sampleViewPart;

    // The tools' buttons in the order the strip shows them, every one once.
    std::vector<juce::Component*> buttons;
    for (auto* c : e->focusOrder())
        if (c->getParentComponent() == &e->sampleView.toolsStrip && dynamic_cast<PixelButton*> (c) != nullptr)
            buttons.push_back (c);
    ASSERT_GE (buttons.size(), 12u);
    for (size_t i = 1; i < buttons.size(); ++i)
    {
        const auto a = buttons[i - 1]->getBoundsInParent(), b = buttons[i]->getBoundsInParent();
        EXPECT_TRUE (a.getY() < b.getY() || (a.getY() == b.getY() && a.getX() < b.getX())) << titles.joinIntoString (", ");
    }
    EXPECT_EQ (std::set<juce::Component*> (buttons.begin(), buttons.end()).size(), buttons.size());
}

// The keys without a display: Space and Enter press, the arrows step, Page Up and Page
// Down take ten steps, and a marker's step reaches the next value even on a short take.
TEST_F (EditorTest, KeysPressButtonsAndMoveFadersAndMarkers)
{
    auto& e = openAndTick();
    EXPECT_TRUE (e.transport.monitorButton.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (mode(), monitoring);
    EXPECT_TRUE (e.transport.recordButton.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (mode(), recording);
    EXPECT_FALSE (e.transport.recordButton.keyPressed (juce::KeyPress ('e')));

    auto& fader = e.outputGainSlider;
    const auto before = fader.value;
    EXPECT_TRUE (fader.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (fader.value, before + 0.01, 1e-9);
    EXPECT_NEAR (testing_helpers::rawParameter (*processor, kParamOutGain), processor->getParameterTree().getParameter (kParamOutGain)->convertFrom0to1 ((float) (fader.value * 0.5)), 1e-4);
    fader.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey));
    EXPECT_NEAR (fader.value, before - 0.09, 1e-9);

    // 300 values: the marker's interval (1/10000 of the take) is a third of a value.
    editor = nullptr;
    testing_helpers::setSample (*processor, std::vector<int8_t> (300, 10), rateForNote (12, true), 12, true);
    auto& start = openAndTick().sampleView.startSlider;
    const auto startAt = [this] { return processor->getMarkers().playStart; };
    ASSERT_EQ (startAt(), 0);
    start.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (startAt(), 1);
    start.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey));
    EXPECT_EQ (startAt(), 11);
    start.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_EQ (startAt(), 10);
}

// The right-click menu in the window's own colours and bitmap font, not the framework's
// grey: every pixel of it is one of the strips' and buttons' colours.
TEST_F (EditorTest, TheMenuIsDrawnInTheWindowsOwnColours)
{
    auto& e = openAndTick();
    const auto menu = e.buildMenu();
    const std::set<juce::uint32> palette { PixelPalette::stripFill.getARGB(), PixelPalette::standardOn.getARGB(), PixelPalette::greenText.getARGB(),
                                           juce::Colours::white.getARGB() };

    for (const auto scale : { 1, 2 })
    {
        const auto image = editor_snapshot::renderMenu (menu, e.menuLook, 1, scale);
        std::map<juce::uint32, int> counts;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        for (const auto& [argb, count] : counts)
            EXPECT_TRUE (palette.count (argb) == 1) << std::hex << argb << " on " << std::dec << count << " pixels at " << scale << "x";

        EXPECT_GT (counts[PixelPalette::greenText.getARGB()], 20 * scale * scale) << "the item not under the pointer, in green";
        EXPECT_GT (counts[juce::Colours::white.getARGB()], 20 * scale * scale) << "the item under the pointer, in white on blue";
    }
}
