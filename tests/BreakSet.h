#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Breaks made here to measure HITS by: kicks (a falling low sine with a click), snares
    (noise and a tone), hats (short high noise) and rim shots, at levels from -30 to 0 dB
    of the break's peak, hits from 70 ms apart, over floors from digital silence to noise
    at -50 dBFS, sampled at C1, C2, C3 and B3 on both clocks, as 8-bit values. Each hit's
    attack (its first value) is known. */
namespace break_set
{
struct Break
{
    juce::String kind;
    double rateHz = 0.0;
    std::vector<int8_t> values;
    /** The first value of each hit, ascending. */
    std::vector<int> hits;
};

/** The kinds of break the set holds, each at every rate with a few patterns. */
juce::StringArray kinds();

/** One break of a kind at a rate; `seed` picks its pattern. */
Break make (const juce::String& kind, double rateHz, int seed);

/** Every break of the set. */
std::vector<Break> all();

/** How found hits compare with a break's: a found hit within 10 ms of a hit is that hit
    (each once); the rest are false, and hits with none are missed. */
struct Score
{
    int hits = 0, found = 0, falseHits = 0, missed = 0;
    /** The largest distance of a found hit from its attack, in ms. */
    double worstMs = 0.0;
    /** Found hits more than 2 ms from their attack: `early` of them before it. */
    int over2Ms = 0, early = 0;

    Score& operator+= (const Score& other);
    double precision() const noexcept { return found > 0 ? (found - falseHits) / (double) found : 1.0; }
    double recall() const noexcept { return hits > 0 ? (hits - missed) / (double) hits : 1.0; }
};

Score score (const Break& made, const std::vector<int>& found);
} // namespace break_set
