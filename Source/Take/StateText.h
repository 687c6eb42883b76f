#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reading a plug-in state's XML text, which comes from outside: a host hands back
    whatever a project file holds. */
namespace state_text
{
/** The deepest nesting of elements in an XML text, found without parsing it: the
    framework's parser recurses once a level and would run out of stack on a crafted one. */
int deepestNesting (const char* text, int size) noexcept;

/** A state is root, parameters and nothing below them. */
constexpr int maximumDepth = 4;

/** The integer a text starts with (leading blanks, a sign and digits, as the framework
    reads it; 0 where there are no digits), or nothing where it does not fit an int:
    never the framework's overflow. */
std::optional<int> readInt (const juce::String& text) noexcept;

/** An integer attribute inside [minimum, maximum], or `fallback` where it is missing, not
    a number or out of range. */
int intAttribute (const juce::XmlElement& xml, const juce::Identifier& name, int fallback, int minimum, int maximum);
} // namespace state_text
