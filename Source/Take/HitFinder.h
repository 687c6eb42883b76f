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

    /** How hits are found: aubio's onset method and its threshold at the default
        sensitivity, the gate under which a hit's level (of the take's loudest) is no hit,
        the shortest gap between two hits, and how much the level must rise where aubio
        sees no change. Chosen by measurement on the breaks of
        tests/BreakSet (the hits_table tool prints how each setting does). */
    struct Settings
    {
        const char* method = "specflux";
        double threshold = 0.8;
        double gateDb = -40.0;
        double shortestGapMs = 50.0;
        /** How many times its level over the 25 ms before a hit's first 2 ms must be. */
        double riseRatio = 2.8;
    };

    static Settings defaultSettings() noexcept { return {}; }

    /** As find, with other settings: for measuring them. */
    static std::vector<int> findWith (const Settings& settings, const std::vector<int8_t>& values, int start, int end, double rateHz,
                                      int sensitivity = defaultSensitivity);

private:
    HitFinder() = delete;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitFinder)
};
