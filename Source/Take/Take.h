#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** A finished recording whole: its values, what they were taken at, its markers and
    switches and whether it is in a file. What the undo history and the plug-in state keep
    of it. An empty take is the one CLEAR leaves. */
struct Take
{
    /** The 8-bit values, and the note, rate and clock they were taken at. */
    std::vector<int8_t> sample;
    int sampleNoteIndex = 12;
    float sampleRateHz = 0.0f;
    bool samplePal = true;
    /** START: where playback and the saves begin. */
    int playStart = 0;
    int zoom = 1;
    bool saved = false;
    /** One past the last value played and saved; -1 for the take's end. */
    int end = -1;
    bool loopOn = false;
    int loopStart = 0;
    bool safeStart = false;
    bool milkyTracker = false;
    /** Where the take's slices start, ascending, each a value inside the take: a slice
        runs from its point to the next one, the last to END. Points outside START..END
        are kept but neither played nor saved. */
    std::vector<int> slices;

    /** Brings START, END and the loop start inside the values and keeps only the slice
        points inside them, ascending and each once: markers read from outside (a state,
        an older take's settings) may lie anywhere. */
    void clampMarkers() noexcept;

    /** START, END, the loop, the switches, the slices and the zoom of `other`; values,
        labels and the saved flag stay. */
    void copyMarkersFrom (const Take& other) noexcept;
};
