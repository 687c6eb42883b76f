// What screen readers find in the pixel controls: JUCE's accessibility handlers with the
// roles, titles, states, values and actions that its own buttons and sliders have.

#include "PixelControls.h"

#include <cmath>
#include <cstdlib>

namespace
{
class PixelButtonHandler final : public juce::AccessibilityHandler
{
public:
    explicit PixelButtonHandler (PixelButton& buttonToWrap)
        : juce::AccessibilityHandler (buttonToWrap,
                                      buttonToWrap.isSwitch ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button,
                                      actionsFor (buttonToWrap)),
          button (buttonToWrap)
    {
    }

    juce::String getTitle() const override
    {
        return button.getTitle().isNotEmpty() ? button.getTitle() : button.text;
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();

        // Enabled or not is the component's own (showEnabled sets both), as for JUCE's
        // buttons.
        if (button.isSwitch)
            state = button.toggled ? state.withCheckable().withChecked() : state.withCheckable();

        return state;
    }

private:
    static juce::AccessibilityActions actionsFor (PixelButton& button)
    {
        auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&button] { button.press(); });

        if (button.isSwitch)
            actions.addAction (juce::AccessibilityActionType::toggle, [&button] { button.press(); });

        return actions;
    }

    PixelButton& button;
};

// The fader or marker as a ranged value, said in its own words (dB, values and seconds).
class PixelSliderValue final : public juce::AccessibilityValueInterface
{
public:
    explicit PixelSliderValue (PixelSlider& sliderToWrap) : slider (sliderToWrap) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return slider.value; }
    void setValue (double newValue) override { slider.moveTo (newValue); }

    juce::String getCurrentValueAsString() const override
    {
        return slider.describeValue != nullptr ? slider.describeValue (slider.value) : juce::String (slider.value);
    }

    // Typed by the user: a plain number of sensible length only (the framework's own
    // conversion overflows an int on an exponent of many digits), and never NaN.
    void setValueAsString (const juce::String& newValue) override
    {
        const auto text = newValue.trim();

        if (text.isEmpty() || text.length() > 24 || ! text.containsOnly ("0123456789+-.eE"))
            return;

        char* end = nullptr;
        const auto value = std::strtod (text.toRawUTF8(), &end);

        if (end != nullptr && *end == 0 && std::isfinite (value))
            setValue (value);
    }

    AccessibleValueRange getRange() const override
    {
        const auto step = slider.interval > 0.0 ? slider.interval : (slider.maximum - slider.minimum) / 100.0;
        return { { slider.minimum, slider.maximum }, step };
    }

private:
    PixelSlider& slider;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> PixelButton::createAccessibilityHandler()
{
    return std::make_unique<PixelButtonHandler> (*this);
}

std::unique_ptr<juce::AccessibilityHandler> PixelSlider::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<PixelSliderValue> (*this) });
}
