#pragma once

#include "PlaySources.h"
#include "SectionConverter.h"

#include <juce_core/juce_core.h>

#include <vector>

/** PLAY on the audio thread: the take read at its own rate from where playback stands,
    each device sample between two values, the loop taken at its end and SAFE START's zeros
    read as zeros. The converter goes on feeding the scope in the same loop, so that the
    playback's chain of additions overlaps the converter's. Nothing here allocates, locks
    or waits, but prepare.
*/
class TakePlayer final
{
public:
    TakePlayer() = default;

    void prepare (int maximumSamples);

    /** Where playback stands, in values; negative for nowhere. */
    double position() const noexcept { return phase; }
    void moveTo (double position) noexcept { phase = position; }

    /** Plays up to `numSamples` samples of `source`, `valuesPerSample` values a sample, into
        played(), running `converter` over `quantised` into `held` alongside. Returns how many
        samples were played before the take's end; the rest are the caller's to convert. */
    int play (const PlaySources::Source& source, double valuesPerSample, SectionConverter& converter, const int* quantised, float* held,
              int numSamples) noexcept;

    /** The section's samples played. */
    const float* played() const noexcept { return playedBuffer.data(); }

private:
    std::vector<float> playedBuffer;
    double phase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakePlayer)
};
