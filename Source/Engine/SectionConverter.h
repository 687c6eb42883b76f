#pragma once

// The converter's parts that the audio callback's files and the player share.

#include "Machine/Quantiser.h"

#include <cstdint>

namespace audio_callback
{
// Every 8-bit value as the float the stream carries, q / 127 computed once.
struct ValueTable
{
    ValueTable()
    {
        for (int q = -128; q <= 127; ++q)
            values[q + 128] = streamValue (q);
    }

    float operator() (int q) const noexcept { return values[q + 128]; }

    float values[256];
};

inline const ValueTable valueOf;
} // namespace audio_callback

// The converter's running state, held in locals (this struct, kept in registers) for a
// whole loop: the compiler cannot keep members in registers across the stores into the
// buffers. Loaded from the engine and stored back once a loop.
struct SectionConverter
{
    // Advances the held stream by one input sample, the mixed value x.
    void next (float x) noexcept
    {
        phase += step;

        if (phase >= 1.0)
        {
            phase -= 1.0;
            held = audio_callback::valueOf (quantiseTo8Bit (x));

            // Above the device's rate several ticks fall in one device sample; they all
            // take this value, and only the fraction carries over, so that a lower note
            // chosen next ticks at its own rate from its first tick.
            if (phase >= 1.0)
                phase -= (double) (int64_t) phase;
        }
    }

    double phase;
    float held;
    double step;
};
