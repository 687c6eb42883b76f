/*
 * Turns key presses into note starts and ends sent through the play callback. A press records its
 * note in held; a later look marks keys found up in seenUp and starts a short timer, whose
 * callback ends the notes of those still up. A press in between removes the mark, so the note
 * carries on.
 */
#include "NoteKeys.h"

namespace
{
// A character's position is its semitone: V is 5 here, and R, also at position 5 in the upper row,
// becomes 17.
constexpr const char* lowerRow = "ZSXDCVGBHNJM";
constexpr const char* upperRow = "Q2W3ER5T6Y7U";

int upperCaseCode (const juce::KeyPress& key)
{
    return (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
}
} // namespace

NoteKeys::~NoteKeys()
{
    // This may call play, so whatever the callback reaches must still exist here.
    releaseAll();
}

void NoteKeys::setOn (bool shouldBeOn)
{
    if (! shouldBeOn)
        releaseAll();

    on = shouldBeOn;
}

int NoteKeys::semitoneOf (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return -1;

    const auto code = upperCaseCode (key);

    for (int semitone = 0; semitone < 12; ++semitone)
    {
        if (code == lowerRow[semitone])
            return semitone;

        if (code == upperRow[semitone])
            return semitone + 12;
    }

    return -1;
}

bool NoteKeys::press (const juce::KeyPress& key, int octaveStart)
{
    const auto semitone = semitoneOf (key);

    if (! on || semitone < 0)
        return false;

    const auto code = upperCaseCode (key);

    // A repeat: the key was never let go.
    seenUp.erase (code);

    if (held.count (code) == 0)
    {
        // The note is stored because the octave may change while the key is held: C pressed at 48
        // starts 52, and 52 is what ends.
        held[code] = octaveStart + semitone;

        if (play != nullptr)
            play (octaveStart + semitone, true);
    }

    return true;
}

void NoteKeys::releaseThoseUp()
{
    for (const auto& [code, note] : held)
        if (isKeyDown == nullptr || ! isKeyDown (code))
            seenUp.insert (code);

    if (! seenUp.empty())
        startTimer (15);
}

void NoteKeys::endReleased()
{
    stopTimer();

    for (const auto code : seenUp)
    {
        const auto found = held.find (code);

        if (found == held.end() || (isKeyDown != nullptr && isKeyDown (code)))
            continue;

        if (play != nullptr)
            play (found->second, false);

        held.erase (found);
    }

    seenUp.clear();
}

void NoteKeys::releaseAll()
{
    stopTimer();
    seenUp.clear();

    for (const auto& [code, note] : held)
        if (play != nullptr)
            play (note, false);

    held.clear();
}
