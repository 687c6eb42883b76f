#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>

/** KEYS: the computer's two rows of letters as a tracker lays them out, Z S X D C V G B H
    N J M from the selected note's octave and Q 2 W 3 E R 5 T 6 Y 7 U an octave up. A key
    sounds while it is held: its note starts on the press (the system's repeats are not new
    notes) and ends when the key is seen up, on its release or on the window's next look.
    A release ends its note a few milliseconds later, when the key is still up: a system's
    key repeat can come as a release and a press, which must not start the note again. */
class NoteKeys final : private juce::Timer
{
public:
    NoteKeys() = default;
    ~NoteKeys();

    /** Plays a MIDI note (true) or ends it (false). */
    std::function<void (int midiNote, bool down)> play;
    /** Whether a key (by its upper-case key code) is held now. */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    bool isOn() const noexcept { return on; }
    /** Off ends every note still held. */
    void setOn (bool shouldBeOn);

    /** The semitone above the lower row's C a key plays (0..23), or -1 for other keys. */
    static int semitoneOf (const juce::KeyPress& key);

    /** A key press while KEYS is on; `octaveStart` is the MIDI note of the lower row's C.
        True when the key is a note's (held already or not). */
    bool press (const juce::KeyPress& key, int octaveStart);
    /** Ends, shortly, the notes of keys no longer held. */
    void releaseThoseUp();
    /** Ends the notes of keys seen up that are still up (the timer's work). */
    void endReleased();

private:
    void timerCallback() override { endReleased(); }
    void releaseAll();

    bool on = false;
    /** Each held key's code and the note it started. */
    std::map<int, int> held;
    /** Held keys seen up, whose notes end when they are still up. */
    std::set<int> seenUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteKeys)
};
