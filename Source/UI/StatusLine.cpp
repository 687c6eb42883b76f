/*
 * Picks the one text to show when several compete. Each kind of message has a field of its own,
 * and shownKind ranks them when asked: alert, warning, peek, notice, then the lasting state. A
 * higher one hides the lower ones without erasing them, so they can show again once it ends.
 */
#include "StatusLine.h"

void StatusLine::follow (Kind kind, const juce::String& text)
{
    // Only lasting states belong here, which relies on the enum listing them before notice.
    jassert (kind < Kind::notice);

    // What keeps the user from hearing anything matters more than what was done last.
    if (kind == Kind::noAudio || kind == Kind::noInput)
        noticeText = {};

    stateKind = kind;
    stateText = text.toUpperCase();
}

void StatusLine::act (Kind kind, const juce::String& text)
{
    // A peek is left alone: it lasts until endPeek.
    noticeText = warningText = alertText = {};
    warningTicks = 0;
    follow (kind, text);
}

void StatusLine::notice (const juce::String& text)
{
    // A newer report replaces an older one, and an alert the user has read.
    alertText = {};
    noticeText = text.toUpperCase();
}

void StatusLine::peek (const juce::String& text)
{
    peekText = text.toUpperCase();
}

void StatusLine::endPeek()
{
    peekText = {};
}

void StatusLine::warn (const juce::String& text, int ticks)
{
    // An alert ranks higher and would hide the warning for all its ticks.
    alertText = {};
    warningText = text.toUpperCase();
    warningTicks = juce::jmax (1, ticks);
}

void StatusLine::alert (const juce::String& text)
{
    alertText = text.toUpperCase();
}

bool StatusLine::tick()
{
    // True only on the tick that ends a warning: after warn with 3 ticks the calls give false,
    // false, true.
    if (warningTicks == 0 || --warningTicks > 0)
        return false;

    warningText = {};
    return true;
}

juce::String StatusLine::fitFileName (const juce::String& prefix, const juce::String& fileName, const juce::String& suffix) const
{
    // A reason after the name keeps its room: the name is shortened instead.
    const auto width = juce::jmax (prefix.length() + 4, widthInCharacters - suffix.length());

    if (prefix.length() + fileName.length() <= width)
        return prefix + fileName + suffix;

    const juce::String ellipsis ("...");
    auto extension = fileName.fromLastOccurrenceOf (".", true, false);

    // JUCE returns the whole name when it has no dot, which means no extension.
    if (extension == fileName || extension.length() > 8)
        extension = {};

    // With a width of 40, "SAVED: " and ".wav" leave 40 - 7 - 3 - 4 = 26 characters of the name.
    const auto keep = juce::jmax (1, width - prefix.length() - ellipsis.length() - extension.length());
    return prefix + fileName.substring (0, keep) + ellipsis + extension + suffix;
}

StatusLine::Kind StatusLine::shownKind() const noexcept
{
    if (alertText.isNotEmpty())
        return Kind::alert;
    if (warningTicks > 0)
        return Kind::warning;
    if (peekText.isNotEmpty())
        return Kind::peek;
    if (noticeText.isNotEmpty())
        return Kind::notice;
    return stateKind;
}

const juce::String& StatusLine::text() const noexcept
{
    switch (shownKind())
    {
        case Kind::alert: return alertText;
        case Kind::warning: return warningText;
        case Kind::peek: return peekText;
        case Kind::notice: return noticeText;
        default: return stateText;
    }
}

bool StatusLine::isAlert() const noexcept
{
    const auto kind = shownKind();
    return kind == Kind::alert || kind == Kind::warning || kind == Kind::recording || kind == Kind::noAudio
           || kind == Kind::noInput;
}
