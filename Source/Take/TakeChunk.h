#pragma once

#include "Take.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** The take as a binary part appended to the state blob, behind the framework's XML part.

    The framework's reader stops at the XML part's stated length, so a state without a
    take reads as before and older builds read a state with one as if it had none. The
    values are encoded once per take (setTake); each state save only writes a fresh
    40-byte header for the marker, zoom and saved flag in front of them. Both parts carry
    a CRC-32, so a damaged take is refused whole rather than restored half right.
*/
class TakeChunk final
{
public:
    TakeChunk() = default;

    /** Keeps an encoded copy of these values and what they were taken at. */
    void setTake (const int8_t* values, int count, int noteIndex, float rateHz, bool pal);

    /** Appends header and values to a state blob. An empty take is written as a part
        that holds no values, so that restoring the state empties the take. */
    void appendTo (juce::MemoryBlock& destination, int playStart, int zoom, bool saved) const;

    /** Where the take part of a whole state blob begins: right after the framework's XML
        part (magic, length, text, one zero byte); 0 when the blob is too short to say. */
    static size_t offsetInState (const void* data, size_t size);

    /** The take part of a whole state blob, if it has one and it is sound; an empty
        take for a part that holds no values. The markers and switches are not in the part:
        they are the state's XML attributes. */
    static std::optional<Take> readFromState (const void* data, size_t size);

    /** The take part alone, as appendTo writes it. */
    static std::optional<Take> read (const void* data, size_t size);

    static constexpr uint32_t magic = 0x4b545856; // "VXTK" in memory order
    static constexpr uint32_t version = 1;
    static constexpr size_t headerSize = 40;

private:
    juce::MemoryBlock values;
    int count = 0;
    int noteIndex = 12;
    float rateHz = 0.0f;
    bool pal = true;
    uint32_t valuesCrc = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeChunk)
};

/** CRC-32 (the polynomial of zlib and PNG) of a run of bytes. */
uint32_t crc32Of (const void* data, size_t size) noexcept;
