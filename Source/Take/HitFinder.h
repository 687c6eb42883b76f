#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Finds the hits in a take: where a drum, a pluck or a syllable starts. aubio's onset
    detector finds each hit to within its hop; each is then placed on the value where
    the sound rises, so that a slice starts with its attack and not a hop early or late.
    Not for the audio thread: it allocates. */
class HitFinder final
{
public:
    /** How readily a change counts as a hit, 0..100: higher finds more. */
    static constexpr int defaultSensitivity = 50;

    /** The first value of each hit in [start, end) of values taken at `rateHz`,
        ascending. */
    static std::vector<int> find (const std::vector<int8_t>& values, int start, int end, double rateHz,
                                  int sensitivity = defaultSensitivity);

    /** aubio's peak-picking threshold for a sensitivity: 0.3 (its own default) at 50,
        halved every 25 steps up. */
    static double thresholdFor (int sensitivity) noexcept;

private:
    HitFinder() = delete;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitFinder)
};
