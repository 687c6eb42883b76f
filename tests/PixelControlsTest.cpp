/*
 * Checks a button and a slider by setting their public fields, then painting them into an image,
 * handing them mouse events or calling setValue. Painted results are read back as single pixels,
 * whose places follow from the bounds and the thumb's size. Mouse results are counted through the
 * callbacks: a value set from code stays silent, while a pointer event reports once.
 */
#include "UI/PixelControls.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using namespace ui_testing;

TEST (PixelButton, ColoursFollowEnabledAndToggled)
{
    // A label of 0 stands for no label: the pixel where the letter would be must then show the
    // background.
    struct Case
    {
        bool setUp, enabled, toggled;
        juce::uint32 background, outline, label;
    };

    // Disabling dims background and label whether toggled or not, while the outline follows
    // toggled alone. The last row has both at once.
    const Case cases[] = {
        { false, true, false, 0xff222233, 0xff444444, 0 }, // fresh: no font, no label
        { true, true, false, 0xff7f7444, 0xff444444, 0xffefe4c8 },
        { true, true, true, 0xff0044cc, 0xffa3cfd3, 0xffffffff },
        { true, false, false, 0xff2f2400, 0xff444444, 0xff3f3400 },
        { true, false, true, 0xff2f2400, 0xffa3cfd3, 0xff3f3400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.setUp) + std::to_string (c.enabled) + std::to_string (c.toggled));
        PixelButton button;
        button.setBounds (0, 0, 40, 14);
        if (c.setUp)
            button.setup (&largeFont(), "A", juce::Colour (0xffefe4c8), juce::Colour (0xff0044cc));
        button.enabled = c.enabled;
        button.toggled = c.toggled;

        const auto image = paintComponent (button);
        // Two opposite corners and the first pixel inside pin an outline one pixel thick.
        EXPECT_EQ (argbAt (image, 0, 0), c.outline);
        EXPECT_EQ (argbAt (image, 39, 13), c.outline);
        EXPECT_EQ (argbAt (image, 1, 1), c.background);

        // "A" centred in 40 x 14 starts at (16, 3); its top bar is at row 2 of the cell.
        EXPECT_EQ (argbAt (image, 19, 5), c.label == 0 ? c.background : c.label);
    }
}

TEST (PixelButton, PressesCallOnlyWhenEnabled)
{
    PixelButton button;
    button.setBounds (0, 0, 20, 10);
    int clicks = 0;

    button.mouseDown (mouseEventAt (button, 5, 5)); // no handler yet: nothing happens
    button.onClick = [&] { ++clicks; };

    button.enabled = false;
    button.mouseDown (mouseEventAt (button, 5, 5));
    EXPECT_EQ (clicks, 0);

    button.enabled = true;
    button.mouseDown (mouseEventAt (button, 5, 5));
    // The release must add nothing: two presses and one release give 2, so the call comes with the
    // press.
    button.mouseUp (mouseEventAt (button, 5, 5));
    button.mouseDown (mouseEventAt (button, 5, 5));
    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (button.toggled) << "the owner decides the look";
}

TEST (PixelSlider, SetValueClampsThenSnapsWithoutCallback)
{
    PixelSlider slider;
    slider.maximum = 4.0;
    slider.interval = 0.01;
    int callbacks = 0;
    slider.onValueChange = [&] { ++callbacks; };

    // 1.235001 lies just above the midpoint of 1.23 and 1.24, so the result does not hang on how
    // an exact tie rounds.
    const std::pair<double, double> cases[] = { { 1.0, 1.0 }, { 5.0, 4.0 }, { -1.0, 0.0 }, { 1.234, 1.23 }, { 1.235001, 1.24 } };

    for (const auto& [input, expected] : cases)
    {
        slider.setValue (input);
        EXPECT_NEAR (slider.value, expected, 1e-12) << input;
    }

    EXPECT_EQ (callbacks, 0);
}

TEST (PixelSlider, PointerMapsAbsolutelyWithOneCallbackPerEvent)
{
    struct Case
    {
        bool vertical;
        int length;
        double maximum, interval;
        int position;
        bool drag;
        double expected;
    };

    // A vertical slider has its maximum at the top: 87 of 175 pixels down leaves 88 / 175 of 4.0 =
    // 2.0114, which snaps to 2.01. Positions past either end clamp.
    const Case cases[] = {
        { true, 175, 4.0, 0.01, 0, false, 4.0 },
        { true, 175, 4.0, 0.01, 175, false, 0.0 },
        { true, 175, 4.0, 0.01, 400, true, 0.0 },
        { true, 175, 4.0, 0.01, 87, false, 2.01 },
        { false, 452, 1.0, 0.0001, 226, false, 0.5 },
        { false, 452, 1.0, 0.0001, -30, true, 0.0 },
        { false, 452, 1.0, 0.0001, 1000, true, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        PixelSlider slider;
        slider.vertical = c.vertical;
        slider.maximum = c.maximum;
        slider.interval = c.interval;
        slider.setBounds (0, 0, c.vertical ? 30 : c.length, c.vertical ? c.length : 8);
        int callbacks = 0;
        slider.onValueChange = [&] { ++callbacks; };

        const auto event = c.vertical ? mouseEventAt (slider, 10, c.position) : mouseEventAt (slider, c.position, 4);
        // The drag comes without a press before it, so the value must follow from the position
        // alone, not from a distance moved.
        if (c.drag)
            slider.mouseDrag (event);
        else
            slider.mouseDown (event);

        EXPECT_NEAR (slider.value, c.expected, 1e-9);
        EXPECT_EQ (callbacks, 1);
    }
}

TEST (PixelSlider, DoubleClickRestoresTheDefault)
{
    PixelSlider slider;
    slider.setBounds (0, 0, 100, 8);
    slider.minimum = -64.0;
    slider.maximum = 64.0;
    slider.defaultValue = 0.0;
    std::vector<double> seen;
    slider.onValueChange = [&] { seen.push_back (slider.value); };

    // The framework delivers both mouse-downs before the double-click.
    slider.mouseDown (mouseEventAt (slider, 75, 4));
    slider.mouseDown (mouseEventAt (slider, 75, 4, 2));
    slider.mouseDoubleClick (mouseEventAt (slider, 75, 4, 2));

    // -64 + 0.75 * 128 = 32, reported by each of the two presses; the double-click then reports
    // the default.
    EXPECT_EQ (seen, (std::vector<double> { 32.0, 32.0, 0.0 }));
    EXPECT_EQ (slider.value, 0.0);
}

TEST (PixelSlider, BarAndThumbFollowTheValue)
{
    PixelSlider vertical;
    vertical.vertical = true;
    vertical.setBounds (0, 0, 20, 100);
    vertical.loadThumb();
    ASSERT_TRUE (vertical.thumb.isValid());
    EXPECT_EQ (vertical.thumb.getWidth(), 10);
    EXPECT_EQ (vertical.thumb.getHeight(), 20);

    // Minimum: thumb at the bottom (top at h - 20), its white centre line at row 9.
    vertical.setValue (0.0);
    auto image = paintComponent (vertical);
    // The thumb's top is at 100 - 20 = 80, so its row 9 falls on 89.
    EXPECT_EQ (argbAt (image, 10, 89), 0xffffffffu);
    EXPECT_EQ (argbAt (image, 9, 10), 0xff111122u) << "empty bar";

    // Maximum: thumb at the top, the bar filled.
    vertical.setValue (1.0);
    image = paintComponent (vertical);
    EXPECT_EQ (argbAt (image, 10, 9), 0xffffffffu);
    EXPECT_EQ (argbAt (image, 9, 50), 0xff003388u);

    // Horizontal: the cap is turned clockwise, so its row 9 becomes column x0 + 10.
    PixelSlider horizontal;
    horizontal.setBounds (0, 0, 452, 8);
    horizontal.loadThumb();
    horizontal.setValue (0.0);
    image = paintComponent (horizontal);
    EXPECT_EQ (argbAt (image, 10, 3), 0xffffffffu);
    // Tells the direction of the turn: counter-clockwise would put row 9 of 20 at column 9,
    // clockwise puts it at 19 - 9 = 10.
    EXPECT_NE (argbAt (image, 9, 3), 0xffffffffu);

    horizontal.setValue (1.0);
    image = paintComponent (horizontal);
    // At the maximum the thumb starts at 452 - 20 = 432, and 432 + 10 = 442.
    EXPECT_EQ (argbAt (image, 442, 3), 0xffffffffu);
    EXPECT_EQ (argbAt (image, 200, 2), 0xff003388u);
}

TEST (PixelSlider, EmptyRangePaintsAnEmptyBar)
{
    PixelSlider slider;
    slider.setBounds (0, 0, 60, 8);
    // The value's share of this range would be 0 / 0. No thumb is loaded, so the bar shows at both
    // ends.
    slider.minimum = slider.maximum = 2.0;
    slider.setValue (2.0);
    const auto image = paintComponent (slider);
    EXPECT_EQ (argbAt (image, 0, 3), 0xff111122u);
    EXPECT_EQ (argbAt (image, 59, 4), 0xff111122u);
}
