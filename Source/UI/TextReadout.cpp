/*
 * Gives screen readers static text fetched through callbacks at each query, so no copy can go
 * stale. A TextReadout offers its text as the title, while describe() gives another component a
 * fixed title and a live description.
 */
#include "TextReadout.h"

namespace
{
class StaticTextHandler final : public juce::AccessibilityHandler
{
public:
    StaticTextHandler (juce::Component& component, std::function<juce::String()> readTitle, std::function<juce::String()> readDescription)
        : juce::AccessibilityHandler (component, juce::AccessibilityRole::staticText),
          title (std::move (readTitle)),
          description (std::move (readDescription))
    {
    }

    // Calling an empty std::function would throw, so a missing reader gives an empty text.
    juce::String getTitle() const override { return title != nullptr ? title() : juce::String(); }
    juce::String getDescription() const override { return description != nullptr ? description() : juce::String(); }

private:
    std::function<juce::String()> title, description;
};
} // namespace

TextReadout::TextReadout (const juce::String& name, std::function<juce::String()> readText) : read (std::move (readText))
{
    setName (name);
    setInterceptsMouseClicks (false, false);
}

TextReadout::~TextReadout() = default;

std::unique_ptr<juce::AccessibilityHandler> TextReadout::createAccessibilityHandler()
{
    // Goes through `read` at each query, so a reader assigned later takes effect without a new
    // handler.
    return std::make_unique<StaticTextHandler> (
        *this, [this] { return read != nullptr ? read() : juce::String(); }, nullptr);
}

std::unique_ptr<juce::AccessibilityHandler> TextReadout::describe (juce::Component& picture, const juce::String& title,
                                                                   std::function<juce::String()> readDescription)
{
    // The title is captured by value because the handler outlives this call.
    return std::make_unique<StaticTextHandler> (
        picture, [title] { return title; }, std::move (readDescription));
}
