#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The machine's 8-bit values: what the converter makes of an input value, and the float
// the stream carries for each.

/** The float the stream carries for an 8-bit value. */
inline float streamValue (int q) noexcept
{
    return (float) q / 127.0f;
}

/** Quantises an input value to the sampler's signed 8-bit range -127..127, ties to even;
    NaN gives 0. Inline and without a branch: the audio thread quantises every input sample
    in loops the compiler vectorises. The clamp and the NaN test work on the value's bits,
    which compilers turn into vector selects where float compares would stay branches; the
    rounding adds and takes away 1.5 * 2^23, which leaves |x * 127| rounded to the nearest
    integer, ties to even, in float arithmetic's default mode. */
inline int quantiseTo8Bit (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto sign = bits & 0x80000000u;
    auto magnitude = (int32_t) (bits & 0x7fffffffu);
    magnitude = magnitude > 0x7f800000 ? 0 : magnitude;          // NaN
    magnitude = magnitude > 0x3f800000 ? 0x3f800000 : magnitude; // beyond 1 (infinity too)
    bits = sign | (uint32_t) magnitude;
    float clamped;
    std::memcpy (&clamped, &bits, sizeof (clamped));
    constexpr auto rounder = 12582912.0f;
    return (int) ((clamped * 127.0f + rounder) - rounder);
}
