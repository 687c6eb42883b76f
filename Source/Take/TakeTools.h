#pragma once

#include "Take.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The edit tools' settings, the window's and not the take's: whether the tools are
    open and the fade length. The take's END, loop and switches apply only while the
    tools are open, so that with them closed PLAY and the saves do exactly what they
    always did. Kept in the plug-in state as attributes written only when they differ
    from the defaults, so a state without them is the state as it always was. Written on
    the message thread; the audio thread never reads them (playback gets its range when
    it starts). */
class TakeTools final
{
public:
    TakeTools() = default;

    std::atomic<bool> open { false };
    /** The length of FADE IN, FADE OUT and X-FADE, one of fadeLengthsMs. */
    std::atomic<int> fadeLengthMs { 10 };
    /** SNAP: START, END and the loop start land on the nearest zero crossing. */
    std::atomic<bool> snap { false };
    /** 9XX GRID: slices land on a multiple of 256 values from START. */
    std::atomic<bool> sliceGrid { false };

    /** Where a marker moved to `position` lands: the nearest zero crossing in
        [from, to) with SNAP on (an even count of values from `evenFrom` where it is 0 or
        more and such a crossing exists), else the position itself. */
    int placeMarker (const Take& take, int position, int from, int to, int evenFrom = -1) const;

    static constexpr int fadeLengthsMs[] = { 5, 10, 20, 50, 100 };

    /** END of a take as PLAY and the saves use it: the take's end while the tools are
        closed. */
    int endOf (const Take& take) const;
    /** Where what PLAY plays and a save writes ends: START to END cut to the even count
        files hold. */
    int writtenEndOf (const Take& take) const;
    /** The loop start PLAY, X-FADE and the saves use, or -1 for none (tools closed or loop
        off): LOOP START moved to an even count of values from START. */
    int loopStartOf (const Take& take) const;

    /** Writes the window's settings (open, the fade length, SNAP, 9XX GRID) and a take's markers and
        switches as the state's attributes. */
    void writeTo (juce::XmlElement& state, const Take& markers) const;
    /** Reads the window's settings. */
    void readFrom (const juce::XmlElement& state);
    /** Reads a take's markers and switches into `take`. */
    static void readMarkers (const juce::XmlElement& state, Take& take);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeTools)
};
