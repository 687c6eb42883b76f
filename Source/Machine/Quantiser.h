#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The machine's 8-bit values: what the converter makes of an input value, and the float
// the stream carries for each.

/** The float the stream carries for an 8-bit value. */
inline float streamValue (int q) noexcept
{
    return (float) q / 127.0f;
}

/** Quantises an input value to the sampler's signed 8-bit range -127..127, ties to even.
    Inline: the audio thread calls it for every input sample. */
inline int quantiseTo8Bit (float x) noexcept
{
    if (std::isnan (x))
        return 0;

    return juce::roundToInt (juce::jlimit (-1.0f, 1.0f, x) * 127.0f);
}
