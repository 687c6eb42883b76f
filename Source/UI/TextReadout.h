#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An invisible stand-in for text the window paints itself (its two strips): screen
    readers find static text there, read when they ask. It paints nothing and lets every
    click through to the window below it. */
class TextReadout final : public juce::Component
{
public:
    TextReadout (const juce::String& name, std::function<juce::String()> readText);
    ~TextReadout() override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Static text for a picture that says something (the scope, the waveform): its
        title, and what it shows as its description, read when asked. */
    static std::unique_ptr<juce::AccessibilityHandler> describe (juce::Component& picture, const juce::String& title,
                                                                 std::function<juce::String()> readDescription);

    std::function<juce::String()> read;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextReadout)
};
