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

/** How many elements an XML text may open at most, counted at every '<' that starts one,
    inside quotes or not: the parser does not honour quotes everywhere (a closing tag ends
    at its first '>', an attribute name without '=' is skipped), so text it reads as
    elements may look quoted to a scan that honours them. A state has a root and a few
    parameters; this many elements, however nested, are well inside any thread's stack. */
constexpr int maximumElements = 64;

/** The elements an XML text opens: every '<' followed by anything but '/', '?' or '!'. */
int elementCount (const char* text, int size) noexcept;

/** The integer a text starts with (leading blanks, a sign and digits, as the framework
    reads it; 0 where there are no digits), or nothing where it does not fit an int:
    never the framework's overflow. */
std::optional<int> readInt (const juce::String& text) noexcept;

/** An integer attribute inside [minimum, maximum], or `fallback` where it is missing, not
    a number or out of range. */
int intAttribute (const juce::XmlElement& xml, const juce::Identifier& name, int fallback, int minimum, int maximum);
} // namespace state_text
