/*
 * Judges XML text by plain scans over its characters, so that it can be measured before a parser
 * sees it, and reads bounded integers from elements already parsed. The depth scan steps from tag
 * to tag, past quoted values, while the element count looks at every '<' by itself. Neither
 * recurses or allocates.
 */
#include "StateText.h"

namespace state_text
{
namespace
{
// Where the tag opened at `open` ends: its '>', past quoted attribute values, or `size`.
int endOfTag (const char* text, int size, int open) noexcept
{
    // Holds the quote that opened the value, so the other kind inside it is plain text: in
    // a="it's>" neither the apostrophe nor the '>' ends anything.
    char quote = 0;

    for (auto i = open + 1; i < size; ++i)
    {
        const auto c = text[i];

        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i;
    }

    return size;
}
} // namespace

int deepestNesting (const char* text, int size) noexcept
{
    int depth = 0, deepest = 0;

    for (int i = 0; i < size; ++i)
    {
        if (text[i] != '<')
            continue;

        const auto end = endOfTag (text, size, i);
        const auto first = i + 1 < size ? text[i + 1] : 0;
        // A tag cut off by the end of the text is not self-closing, so it still counts as a level.
        const auto selfClosing = end < size && end > i + 1 && text[end - 1] == '/';

        if (first == '/')
            --depth;
        else if (first != '?' && first != '!' && ! selfClosing)
            deepest = juce::jmax (deepest, ++depth);

        i = end;
    }

    return deepest;
}

int elementCount (const char* text, int size) noexcept
{
    int count = 0;

    for (int i = 0; i + 1 < size; ++i)
        if (text[i] == '<' && text[i + 1] != '/' && text[i + 1] != '?' && text[i + 1] != '!')
            ++count;

    return count;
}

std::optional<int> readInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // The framework reads a text without digits as 0; stored states rely on that.
    if (! p.isDigit())
        return 0;

    // 64 bits wide and tested after each digit, so it cannot overflow however many digits follow.
    // The loop lets 2147483648 through because its negative fits an int; without a minus the check
    // after the loop refuses it.
    int64_t value = 0;

    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (int64_t) (*p - '0');

        if (value > (int64_t) std::numeric_limits<int>::max() + 1)
            return std::nullopt;
    }

    value = negative ? -value : value;

    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;

    return (int) value;
}

int intAttribute (const juce::XmlElement& xml, const juce::Identifier& name, int fallback, int minimum, int maximum)
{
    if (! xml.hasAttribute (name.toString()))
        return fallback;

    const auto value = readInt (xml.getStringAttribute (name));
    return value.has_value() && *value >= minimum && *value <= maximum ? *value : fallback;
}
} // namespace state_text
