#pragma once

#include "TakeChunk.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The edit tools' settings on a take: whether the tools are open, the END and loop
    markers and the save switches. They apply only while the tools are open, so that
    with them closed PLAY and the saves do exactly what they always did. Kept in the
    plug-in state as attributes written only when they differ from the defaults, so a
    state without them is the state as it always was. Written on the message thread; the
    audio thread never reads them (playback gets its range when it starts). */
class TakeTools final
{
public:
    TakeTools() = default;

    std::atomic<bool> open { false };
    /** One past the last value played and saved; -1 for the take's end. */
    std::atomic<int> end { -1 };
    std::atomic<bool> loopOn { false };
    /** Where the loop starts in the take. */
    std::atomic<int> loopStart { 0 };
    std::atomic<bool> safeStart { false };
    std::atomic<bool> milkyTracker { false };
    /** The length of FADE IN and FADE OUT, one of fadeLengthsMs. */
    std::atomic<int> fadeLengthMs { 10 };

    static constexpr int fadeLengthsMs[] = { 5, 10, 20, 50, 100 };

    /** END for a take of `size` values: the take's end while the tools are closed. */
    int endFor (int size) const;
    /** The loop start PLAY and SAVE IFF use, or -1 for none (tools closed or loop off). */
    int activeLoopStart() const;

    /** The markers and switches into a take, and back. */
    void copyTo (Take& take) const;
    void copyFrom (const Take& take);

    /** Writes the window's settings (open, the fade length) and a take's markers and
        switches as the state's attributes. */
    void writeTo (juce::XmlElement& state, const Take& markers) const;
    /** Reads the window's settings. */
    void readFrom (const juce::XmlElement& state);
    /** Reads a take's markers and switches into `take`. */
    static void readMarkers (const juce::XmlElement& state, Take& take);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeTools)
};
