#pragma once

#include "SectionConverter.h"

#include <cstdint>

/** The converter's hold sixteen samples at a time, where the processor has AVX-512: the
    phase of each sample is the round's phase plus a multiple of the step, so no sample
    waits for the one before. Each sample's count of the round's ticks so far picks its
    value out of the ticked values, packed in order. It holds, ticks and ends exactly as
    SectionConverter::hold. Audio thread; nothing here allocates. */
class VectorHold final
{
public:
    /** Whether this processor runs it; elsewhere the converter's own hold does. */
    static bool available() noexcept;

    /** SectionConverter::hold over quantised[from..to), for a step below one tick a sample.
        With `record`, each ticked value is also stored at record[recorded++], as a
        recording's hold stores it; the caller makes sure they fit. */
    static void hold (SectionConverter& converter, const int* quantised, float* out, int from, int to, int8_t* record, int& recorded) noexcept;

private:
    VectorHold() = delete;
};
