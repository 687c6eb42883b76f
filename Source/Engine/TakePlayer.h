#pragma once

#include "BandLimitedSteps.h"
#include "PlaySources.h"

#include <juce_core/juce_core.h>

#include <vector>

/** PLAY on the audio thread: the take read at its own rate from where playback stands,
    each device sample between two values, the loop taken at its end and SAFE START's zeros
    read as zeros. Nothing here allocates, locks or waits, but prepare.
*/
class TakePlayer final
{
public:
    TakePlayer() = default;

    void prepare (int maximumSamples);

    /** Where playback stands, in values; negative for nowhere. */
    double position() const noexcept;
    /** The value playback stands at, -1 for nowhere. */
    int index() const noexcept { return (int) (fixedPosition >> 32); }
    void moveTo (double position) noexcept;

    /** Plays up to `numSamples` samples of `source`, `valuesPerSample` values a sample, into
        played(). Returns how many samples were played before the take's end. */
    int play (const PlaySources::Source& source, double valuesPerSample, int numSamples) noexcept;

    /** The section's samples played. */
    const float* played() const noexcept { return playedBuffer.data(); }

private:
    std::vector<float> playedBuffer;
    /** Where playback stands in 32.32 fixed point, -1 for nowhere; the step for the last
        values a sample, rounded to it once rather than every section. */
    int64_t fixedPosition = 0;
    double lastValuesPerSample = -1.0;
    int64_t fixedStep = 0;
    /** Sixteen samples at a time, where the processor has AVX-512. */
    const bool sixteens = processorHasAvx512();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakePlayer)
};
