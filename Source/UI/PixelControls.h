#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include <functional>

class PixelFont;

/** A flat push button drawn with rectangles and a bitmap-font label. It never changes
    its own look: the owner writes text, toggled and enabled, then repaints it.
*/
class PixelButton final : public juce::Component
{
public:
    PixelButton();
    ~PixelButton() override;

    void setup (PixelFont* newFont, const juce::String& newText, juce::Colour newOffTextColour, juce::Colour newOnColour);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** Space and Enter press it. */
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** The property a window sets to say whether the keyboard is in use there: the pixel
        controls inside it draw their focus outline only while it is true. */
    static constexpr const char* keyboardInUseProperty = "keyboardInUse";

    /** What a click does: onClick, while enabled. Screen readers press through it too. */
    void press();

    std::function<void()> onClick;
    /** A switch (a note, PAL, MONITOR, LOOP, ...): a screen reader hears a toggle button
        and whether it is on; otherwise a plain button. */
    bool isSwitch = false;

    /** Lit, enabled or labelled as the tick says: repainted only when its look changes. */
    void showToggled (bool shouldBeToggled);
    void showEnabled (bool shouldBeEnabled);
    void showLabel (const juce::String& label);
    PixelFont* font = nullptr;
    juce::String text;
    bool toggled = false;
    bool enabled = true;
    juce::Colour offColour { 0xff222233 };
    juce::Colour offTextColour { 0xffefe4c8 };
    juce::Colour onColour { 0xff0044cc };
    juce::Colour onTextColour { 0xffffffff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelButton)
};

/** Lays a row of buttons across the band from x 50 to 550 at `y`: each as wide as its
    label (4 cells at least) and an even share of what is left, 1 pixel apart. */
void layOutButtonRow (const std::vector<PixelButton*>& row, int cellWidth, int y);

/** A bar that fills in proportion to its value, with a fader-cap thumb. The value
    follows the pointer absolutely; a double-click restores the default.
*/
class PixelSlider final : public juce::Component
{
public:
    PixelSlider();
    ~PixelSlider() override;

    /** Stores the value clamped to the range and snapped to the interval; no callback. */
    void setValue (double newValue);

    /** Its range, step, starting value, fill colour and direction, on the window's track
        colour; no callback. */
    void configure (double newMinimum, double newMaximum, double newInterval, double newValue, juce::Colour fill, bool isVertical);

    /** Decodes the fader-cap picture from the application's resources. */
    void loadThumb();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    /** Outside its grab band (where one is set) the pointer reaches what lies behind. */
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    /** The arrow keys move it a step, Page Up and Page Down ten, Home and End to its ends. */
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Sets the value as the pointer would: clamped, snapped, and onValueChange called. */
    void moveTo (double newValue);
    /** Moves it by `steps` steps (negative: down or left): by its interval, or where
        `landsOn` is set, by the smallest multiple of it that lands somewhere new (a
        marker on a short take needs several intervals to reach the next value). */
    void moveBySteps (int steps);
    /** Where a value lands: a marker's value in the take. */
    std::function<int (double)> landsOn;

    std::function<void()> onValueChange;
    /** The pointer came onto it, moved it or left it: whether its value is to be shown. */
    std::function<void (bool shown)> onValueShown;
    /** How far beside its cap (its track where it has none) a press still lands on it,
        across the track; -1 for anywhere in its bounds. A gain fader's bounds reach well
        past its groove and cap, onto what looks like the window's background. */
    int grabMargin = -1;
    /** The value as a screen reader says it (a gain in dB, a marker in values and
        seconds); the plain number when empty. */
    std::function<juce::String (double)> describeValue;
    double defaultValue = 0.0;
    bool vertical = false;
    juce::Image thumb;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double interval = 0.0;
    juce::Colour fillColour { 0xff003388 };
    juce::Colour trackColour { 0xff111122 };

private:
    double snap (double v) const;
    void showValue (bool shown);
    double oneStepFrom (double from, int direction) const;
    void setValueFromPointer (const juce::MouseEvent& event);
    float proportion() const;
    void paintVertical (juce::Graphics& g, float p);
    void paintHorizontal (juce::Graphics& g, float p);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelSlider)
};
