#pragma once

// The converter's parts that the audio callback's files and the player share.

#include "Machine/Quantiser.h"

#include <algorithm>
#include <cmath>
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

namespace converter_phase
{
// The converter's phase in fixed point, 52 bits of fraction: an addition is exact and
// takes one cycle, where a double's rounds and waits for the one before it; and taking
// the whole ticks off is a mask. A step rounds to it once, 2^-52 of a tick.
constexpr int fractionBits = 52;
constexpr uint64_t one = uint64_t { 1 } << fractionBits;
constexpr uint64_t fraction = one - 1;

// The 12 bits above the fraction hold up to 4095 ticks a device sample; a device rate so
// low that more would fall in one (under 8 Hz) ticks at that many, which holds the same
// values.
inline uint64_t fromTicks (double ticks) noexcept
{
    return ticks > 0.0 ? (uint64_t) std::llround (std::min (ticks, 4000.0) * (double) one) : 0;
}

inline double toTicks (uint64_t phase) noexcept
{
    return (double) phase / (double) one;
}
} // namespace converter_phase

// The converter's running state, held in locals (this struct, kept in registers) for a
// whole loop: the compiler cannot keep members in registers across the stores into the
// buffers. Loaded from the engine and stored back once a loop.
struct SectionConverter
{
    // Advances the held stream by one input sample, its quantised value q. Above the
    // device's rate several ticks fall in one device sample; they all take this value,
    // and only the fraction carries over, so that a lower note chosen next ticks at its
    // own rate from its first tick.
    void next (int q) noexcept
    {
        const auto ahead = phase + step;
        phase = ahead & converter_phase::fraction;

        if (ahead >= converter_phase::one)
            take (q);
    }

    // A tick's value, and the largest magnitude so far for the peak: kept here, at the
    // ticks, it costs a comparison a tick where a pass over the section's values would
    // wait on the stores just made into them.
    void take (int q) noexcept
    {
        held = audio_callback::valueOf (q);
        largest = std::max (largest, std::abs (held));
    }

    /** next() for each of quantised[from..to), each sample's held value into out. */
    void hold (const int* quantised, float* out, int from, int to) noexcept
    {
        hold (quantised, out, from, to, [] (int) {});
    }

    /** hold, each ticked value also stored at record[recorded++] as a recording stores it
        (nothing stored without `record`); the caller makes sure they fit. */
    void hold (const int* quantised, float* out, int from, int to, int8_t* record, int& recorded) noexcept
    {
        if (record == nullptr)
        {
            hold (quantised, out, from, to);
            return;
        }

        auto n = recorded;
        hold (quantised, out, from, to, [record, &n] (int q) { record[(size_t) n++] = (int8_t) q; });
        recorded = n;
    }

    /** hold, calling `ticked (q)` with the value of each sample that ticked (once, however
        many ticks it held): a recording stores it. */
    template <typename OnTick>
    void hold (const int* quantised, float* out, int from, int to, OnTick&& ticked) noexcept
    {
        // Above the device's rate every sample ticks, maybe more than once.
        if (step >= converter_phase::one)
        {
            for (int i = from; i < to; ++i)
            {
                phase = (phase + step) & converter_phase::fraction;
                take (quantised[i]);
                ticked (quantised[i]);
                out[i] = held;
            }

            return;
        }

        // The phase runs on unmasked for up to runLength samples (far inside 64 bits): a
        // tick is a change in the bits above the fraction. The one addition a sample is
        // then the loop's only chain, where masking every sample made it two. The largest
        // magnitude is taken of the quantised values, as an integer, at the ticks.
        constexpr int runLength = 1024;
        auto value = held;
        auto largestQ = 0;

        for (int runStart = from; runStart < to; runStart += runLength)
        {
            const auto runEnd = std::min (to, runStart + runLength);
            auto t = phase;
            const auto s = step;

            for (int i = runStart; i < runEnd; ++i)
            {
                const auto ahead = t + s;

                if (((ahead ^ t) >> converter_phase::fractionBits) != 0)
                {
                    const auto q = quantised[i];
                    value = audio_callback::valueOf (q);
                    largestQ = std::max (largestQ, std::abs (q));
                    ticked (q);
                }

                out[i] = value;
                t = ahead;
            }

            phase = t & converter_phase::fraction;
        }

        held = value;
        largest = std::max (largest, audio_callback::valueOf (largestQ));
    }

    uint64_t phase;
    float held;
    uint64_t step;
    /** The largest magnitude of the values held in the section, the first included. */
    float largest = std::abs (held);
};
