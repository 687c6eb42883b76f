#pragma once

#include <juce_core/juce_core.h>

/** What the window's first strip says, decided in one place.

    Layers lie over the sampler's state: an alert (something failed or cannot be done), a
    warning (a question with a deadline, such as CLEAR's second press), a peek (a fader's
    value while the pointer is on it) and a notice (what a save, an edit or UNDO did). The highest layer present is shown; with
    none, the state is. The state follows the sampler on every tick underneath them; a
    warning ends after its ticks, a notice when the audio or the input goes missing, and
    a user's action (`act`) clears all three, so what was there before never outlives
    the next thing the user does. Each text has a kind,
    so that the window asks what shows rather than comparing texts.
*/
class StatusLine final
{
public:
    enum class Kind
    {
        ready,
        monitoring,
        monitorOff,
        recorded,
        recording,
        noAudio,
        noInput,
        notice,
        /** A value shown while the pointer is on its control (a fader's gain). */
        peek,
        warning,
        alert
    };

    StatusLine() = default;

    /** The sampler's state underneath, as a tick follows it; the layers stay. Recording
        and what keeps the user from hearing anything are red. */
    void follow (Kind kind, const juce::String& text);
    /** A user's action: the state it leads to, every layer cleared. */
    void act (Kind kind, const juce::String& text);

    void notice (const juce::String& text);
    /** Shows `text` over the notice and the state until endPeek; warnings and alerts stay
        over it. */
    void peek (const juce::String& text);
    void endPeek();
    void warn (const juce::String& text, int ticks);
    void alert (const juce::String& text);

    /** Counts a warning's ticks down; true when it has just ended. */
    bool tick();

    Kind shownKind() const noexcept;
    /** The text shown, in capitals. */
    const juce::String& text() const noexcept;
    /** Red: an alert, a warning, or a red state. */
    bool isAlert() const noexcept;
    /** A layer is shown: it stays visible while the sample facts take the strips. */
    bool isLayered() const noexcept { return shownKind() >= Kind::notice; }
    bool warningShown() const noexcept { return warningTicks > 0 && alertText.isEmpty(); }
    /** A text naming a file that fits the strip: the name shortened (start, ellipsis,
        extension) so that the text ends within `widthInCharacters`. */
    juce::String fitFileName (const juce::String& prefix, const juce::String& fileName, const juce::String& suffix = {}) const;
    /** How many characters the strip holds before the PAL/NTSC buttons. */
    int widthInCharacters = 69;

    /** What state lies under the layers. */
    Kind state() const noexcept { return stateKind; }

private:
    Kind stateKind = Kind::ready;
    juce::String stateText { "SYSTEM READY." };
    juce::String noticeText, peekText, warningText, alertText;
    int warningTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};
