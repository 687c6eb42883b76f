/*
 * Turns a take into a block of ten header words followed by its raw 8-bit values, and back.
 * setTake copies the values and computes their checksum once; appendTo then builds a new header
 * around that copy at each save. On the way back, readFromState finds where the block starts and
 * read checks the header, then the sizes and ranges, then the values, before it fills a Take. A
 * chunk that was given no values writes a valid empty take, as the checksum of no bytes is 0, the
 * initial valuesCrc.
 */
#include "TakeChunk.h"

#include "Machine/SamplerTables.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
// Each entry is the remainder of one byte, worked out low bit first. For 128, seven shifts bring
// the set bit down to 1 and the eighth step leaves 0xedb88320.
constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table {};

    for (uint32_t i = 0; i < 256; ++i)
    {
        auto c = i;

        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

        table[i] = c;
    }

    return table;
}

constexpr auto crcTable = makeCrcTable();

// Header words, little-endian 32-bit each.
enum HeaderWord
{
    // The order is the stored layout: word n lies at byte 4n, so moving or inserting one changes
    // the format. headerCrcWord stays last because its index also says how many words its checksum
    // covers.
    magicWord,
    versionWord,
    countWord,
    noteWord,
    rateWord,
    flagsWord,
    playStartWord,
    zoomWord,
    valuesCrcWord,
    headerCrcWord,
    numHeaderWords
};

constexpr uint32_t palFlag = 1;
constexpr uint32_t savedFlag = 2;

static_assert (numHeaderWords * 4 == (int) TakeChunk::headerSize, "header layout");

uint32_t readWord (const uint8_t* header, int word) noexcept
{
    return juce::ByteOrder::littleEndianInt (header + 4 * word);
}

void writeWord (uint8_t* header, int word, uint32_t value) noexcept
{
    // Shifting the bytes out gives the same order on any machine.
    for (int i = 0; i < 4; ++i)
        header[4 * word + i] = (uint8_t) (value >> (8 * i));
}

uint32_t floatBits (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float floatFromBits (uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// What any recording or conversion can have produced; anything else is damage.
bool plausibleRate (float rateHz) noexcept
{
    return std::isfinite (rateHz) && rateHz >= 1000.0f && rateHz <= 100000.0f;
}
} // namespace

uint32_t crc32Of (const void* data, size_t size) noexcept
{
    auto crc = 0xffffffffu;
    const auto* bytes = static_cast<const uint8_t*> (data);

    // Takes in one byte a step: the low byte of the running value, mixed with the input, picks the
    // table entry. With size 0 nothing is read and the result is 0.
    for (size_t i = 0; i < size; ++i)
        crc = crcTable[(crc ^ bytes[i]) & 0xffu] ^ (crc >> 8);

    return crc ^ 0xffffffffu;
}

void TakeChunk::setTake (const int8_t* newValues, int newCount, int newNoteIndex, float newRateHz, bool newPal)
{
    // The clamped count is used for the copy, the checksum and later the header, so the three
    // agree; a negative count gives an empty take.
    count = juce::jlimit (0, kRecordBufferSize, newCount);
    values.replaceAll (newValues, (size_t) count);
    noteIndex = newNoteIndex;
    rateHz = newRateHz;
    pal = newPal;
    valuesCrc = crc32Of (values.getData(), (size_t) count);
}

void TakeChunk::appendTo (juce::MemoryBlock& destination, int playStart, int zoom, bool saved) const
{
    uint8_t header[headerSize] {};
    writeWord (header, magicWord, magic);
    writeWord (header, versionWord, version);
    writeWord (header, countWord, (uint32_t) count);
    writeWord (header, noteWord, (uint32_t) noteIndex);
    writeWord (header, rateWord, floatBits (rateHz));
    writeWord (header, flagsWord, (pal ? palFlag : 0u) | (saved ? savedFlag : 0u));
    writeWord (header, playStartWord, (uint32_t) playStart);
    writeWord (header, zoomWord, (uint32_t) zoom);
    writeWord (header, valuesCrcWord, valuesCrc);
    // Written last, as it covers the nine words (36 bytes) before it, the values' checksum among
    // them.
    writeWord (header, headerCrcWord, crc32Of (header, 4 * headerCrcWord));

    // The old size is taken before the block grows, and the data pointer after, since growing may
    // move the block.
    const auto offset = destination.getSize();
    destination.setSize (offset + headerSize + (size_t) count);
    auto* out = static_cast<uint8_t*> (destination.getData()) + offset;
    std::memcpy (out, header, headerSize);

    // An empty take has no values block to copy from (memcpy from null is undefined even
    // for no bytes).
    if (count > 0)
        std::memcpy (out + headerSize, values.getData(), (size_t) count);
}

size_t TakeChunk::offsetInState (const void* data, size_t size)
{
    // The length field's top bit is reserved by the framework.
    if (data == nullptr || size < 9)
        return 0;

    const auto xmlLength = (size_t) (juce::ByteOrder::littleEndianInt (static_cast<const uint8_t*> (data) + 4) & 0x7fffffffu);
    // Four bytes of magic, four of length, the text and its zero byte: a text of 100 bytes puts
    // the take at 109. The result may lie past the end of the blob, so the caller must compare it
    // with size.
    return 8 + xmlLength + 1;
}

std::optional<Take> TakeChunk::readFromState (const void* data, size_t size)
{
    const auto offset = offsetInState (data, size);

    // An offset equal to size is a state that ends with its XML and has no take.
    if (offset == 0 || offset >= size)
        return std::nullopt;

    return read (static_cast<const uint8_t*> (data) + offset, size - offset);
}

std::optional<Take> TakeChunk::read (const void* data, size_t size)
{
    if (data == nullptr || size < headerSize)
        return std::nullopt;

    const auto* header = static_cast<const uint8_t*> (data);

    if (readWord (header, magicWord) != magic || readWord (header, versionWord) != version
        || readWord (header, headerCrcWord) != crc32Of (header, 4 * headerCrcWord))
        return std::nullopt;

    // Kept unsigned, so a count with its top bit set is huge and fails the upper limit. The size
    // is compared before the values' checksum is computed, which keeps that from reading past the
    // data.
    const auto count = readWord (header, countWord);
    const auto noteIndex = (int) readWord (header, noteWord);
    const auto rateHz = floatFromBits (readWord (header, rateWord));
    const auto* values = header + headerSize;

    // An emptied take: no values, nothing else to trust.
    if (count == 0 && readWord (header, valuesCrcWord) == crc32Of (values, 0))
        return Take {};

    // Bytes after the values are a wrapper's own (the VST3 wrapper appends its private data).
    if (count < 2 || count > (uint32_t) kRecordBufferSize || size - headerSize < count
        || noteIndex < 0 || noteIndex >= kNumNotes || ! plausibleRate (rateHz)
        || readWord (header, valuesCrcWord) != crc32Of (values, count))
        return std::nullopt;

    Take take;
    take.sample.assign (reinterpret_cast<const int8_t*> (values), reinterpret_cast<const int8_t*> (values) + count);

    // The sampler never makes -128; a take that holds it was not made by it.
    for (const auto v : take.sample)
        if (v == -128)
            return std::nullopt;

    const auto flags = readWord (header, flagsWord);
    take.sampleNoteIndex = noteIndex;
    take.sampleRateHz = rateHz;
    take.samplePal = (flags & palFlag) != 0;
    take.saved = (flags & savedFlag) != 0;
    // With 1000 values a stored 1500 becomes 999, and a word that reads as negative becomes 0. The
    // count is at least 2 here, so the upper limit is valid.
    take.playStart = juce::jlimit (0, (int) count - 1, (int) readWord (header, playStartWord));
    take.zoom = juce::jlimit (1, 16, (int) readWord (header, zoomWord));
    return take;
}
