/*
 * Keeps a take's markers inside its values and copies them between takes.
 */
#include "Take.h"

#include <algorithm>

void Take::clampMarkers() noexcept
{
    const auto size = (int) sample.size();
    playStart = juce::jlimit (0, juce::jmax (0, size - 1), playStart);
    // An END at or past the size becomes -1, the take's end; 0 stays 0.
    end = end < 0 || end >= size ? -1 : end;
    loopStart = juce::jlimit (0, juce::jmax (0, size - 1), loopStart);
    zoom = juce::jlimit (1, 16, zoom);

    // Sorted first, since std::unique drops only neighbouring duplicates.
    std::sort (slices.begin(), slices.end());
    slices.erase (std::unique (slices.begin(), slices.end()), slices.end());
    slices.erase (std::remove_if (slices.begin(), slices.end(), [size] (int point) { return point < 0 || point >= size; }),
                  slices.end());
}

void Take::copyMarkersFrom (const Take& other) noexcept
{
    // Nothing is clamped here: markers of a longer take can lie outside this one until
    // clampMarkers runs.
    playStart = other.playStart;
    end = other.end;
    loopOn = other.loopOn;
    loopStart = other.loopStart;
    safeStart = other.safeStart;
    milkyTracker = other.milkyTracker;
    slices = other.slices;
    zoom = other.zoom;
}
