// The writers given a random take and random export options. Each file written must read
// back with its fields consistent with each other and with the take; each refusal must be
// one the export check gives.

#include "FuzzSupport.h"

#include "Files/AudioFileInput.h"
#include "Files/SampleFileWriters.h"
#include "Take/TakeChunk.h"

#include <cmath>
#include <cstring>

namespace
{
// IFF stores its numbers high byte first: the bytes 00 00 00 14 read as 20.
uint32_t bigEndian32 (const uint8_t* p)
{
    return juce::ByteOrder::bigEndianInt (p);
}

// The markers are deliberately left unclamped: START can be as low as -50 or lie past the last
// value, so that refusals are exercised as well. The rate is drawn apart from the note and need
// not match it.
Take takeFrom (fuzz_support::Bytes& bytes)
{
    Take take;
    take.sample.resize ((size_t) bytes.nextInt (600));
    for (auto& value : take.sample)
        value = (int8_t) bytes.next();
    take.sampleNoteIndex = bytes.nextInt (35);
    take.sampleRateHz = 4000.0f + (float) bytes.nextInt (30000);
    take.playStart = bytes.nextInt (700) - 50;
    return take;
}

// A negative END means the take's end, and any negative loop start means no loop. The loop start
// takes more input only when its first byte is odd, so the bytes the two switches read depend on
// that choice.
ExportOptions optionsFrom (fuzz_support::Bytes& bytes)
{
    ExportOptions options;
    options.end = bytes.nextInt (700) - 50;
    options.loopStart = bytes.next() % 2 == 0 ? -1 : bytes.nextInt (700) - 50;
    options.safeStart = bytes.next() % 2 == 1;
    options.milkyTracker = bytes.next() % 2 == 1;
    return options;
}

/** The values a file must hold, worked out from the take here rather than by the writers. */
std::vector<int8_t> expectedValues (const Take& take, const ExportOptions& options, bool looped)
{
    const auto end = options.end < 0 ? (int) take.sample.size() : options.end;
    // Files hold an even count of values: START 10 and END 255 leave 245, of which 244 are
    // written.
    const auto count = (end - take.playStart) / 2 * 2;
    // START and END must lie inside the take and at least 2 values apart, or the iterators and the
    // two writes below go out of range. The callers get here only after checkExport has refused
    // nothing.
    std::vector<int8_t> values (take.sample.begin() + take.playStart, take.sample.begin() + take.playStart + count);

    if (options.safeStart && ! looped)
        values[0] = values[1] = 0;

    return values;
}

// Where the loop starts in the file: an even count of values in, rounded down.
int loopOffset (const Take& take, const ExportOptions& options)
{
    // Counted from START, not from the take's beginning: START 10 and loop start 121 are 111
    // apart, which gives 110.
    return (options.loopStart - take.playStart) / 2 * 2;
}

void checkIff (const juce::MemoryBlock& file, const Take& take, const ExportOptions& options)
{
    const auto* bytes = static_cast<const uint8_t*> (file.getData());
    // This comes first because the checks below read fixed offsets in the header.
    FUZZ_CHECK (file.getSize() >= (size_t) kIffHeaderSize);
    FUZZ_CHECK (std::memcmp (bytes, "FORM", 4) == 0 && std::memcmp (bytes + 8, "8SVX", 4) == 0);
    // The FORM length leaves out its own 8 bytes of name and length.
    FUZZ_CHECK (bigEndian32 (bytes + 4) == file.getSize() - 8);
    FUZZ_CHECK (std::memcmp (bytes + 12, "VHDR", 4) == 0 && bigEndian32 (bytes + 16) == 20);

    const auto oneShot = bigEndian32 (bytes + 20);
    const auto repeat = bigEndian32 (bytes + 24);
    const auto cycle = bigEndian32 (bytes + 28);
    const auto looped = options.loopStart >= 0;
    const auto expected = expectedValues (take, options, looped);
    const auto count = (uint32_t) expected.size();
    FUZZ_CHECK (std::memcmp (bytes + 96, "BODY", 4) == 0);
    FUZZ_CHECK (bigEndian32 (bytes + 100) == count);
    // The count is even, so the BODY needs no pad byte and the file ends with its last value.
    FUZZ_CHECK (file.getSize() == (size_t) kIffHeaderSize + count);

    // With START 10, END 250 and loop start 120 there are 240 values and the loop is 110 in. The
    // plain form holds 110, 130 and a cycle of 32; the MilkyTracker form holds 110, 110 and 130,
    // with the loop's length in the cycle field.
    if (! looped)
        FUZZ_CHECK (oneShot == count && repeat == 0 && cycle == 0);
    else if (options.milkyTracker)
        FUZZ_CHECK (oneShot == (uint32_t) loopOffset (take, options) && repeat == oneShot && cycle == count - oneShot && cycle >= 2);
    else
        FUZZ_CHECK (oneShot == (uint32_t) loopOffset (take, options) && repeat == count - oneShot && repeat >= 2 && cycle == 32);

    FUZZ_CHECK (std::memcmp (bytes + kIffHeaderSize, expected.data(), expected.size()) == 0);
}

void checkRaw (const juce::MemoryBlock& file, const Take& take, const ExportOptions& options)
{
    // Raw has no place for a loop, so the values are worked out as unlooped even when the options
    // name one. Safe start then clears the first two values.
    const auto expected = expectedValues (take, options, false);
    FUZZ_CHECK (file.getSize() == expected.size());
    FUZZ_CHECK (std::memcmp (file.getData(), expected.data(), expected.size()) == 0);
}

// Takes the file rather than its bytes, because AudioFileInput opens it itself and so tests the
// reading side too.
void checkWav (const juce::File& file, const Take& take, const ExportOptions& options)
{
    AudioFileInput input;
    FUZZ_CHECK (input.open (file));
    const auto looped = options.loopStart >= 0;
    const auto expected = expectedValues (take, options, looped);
    FUZZ_CHECK (input.numChannels == 1 && input.numFrames == (juce::int64) expected.size());
    // The loop end is one past the last frame, so a loop that runs to the end of the file has the
    // frame count there.
    FUZZ_CHECK (looped ? input.loopStart == loopOffset (take, options) && input.loopEnd == (juce::int64) expected.size()
                       : input.loopStart < 0);

    std::vector<float> channel;
    FUZZ_CHECK (input.read (&channel, (int) expected.size()) == (int) expected.size());

    // Exact comparison works, since an 8-bit value divided by 128 has an exact float: 100 gives
    // 0.78125.
    for (size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK (channel[i] == (float) expected[i] / 128.0f);
}
} // namespace

// The take is read before the options, and both are used unchanged for all three formats, so one
// input tests each writer on the same data.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();
    fuzz_support::Bytes bytes { data, size };
    const auto take = takeFrom (bytes);
    const auto options = optionsFrom (bytes);

    for (const auto format : { SampleFileFormat::iff, SampleFileFormat::raw, SampleFileFormat::wav })
    {
        const auto target = fuzz_support::scratchFile (extensionOf (format));
        // A file left by an earlier input would otherwise break the check that a refusal leaves
        // none.
        target.deleteFile();
        const auto refused = checkExport (take, optionsForFormat (options, format)).isNotEmpty();
        // The writer gets the options as drawn, while the check gets them fitted to the format.
        // The two must agree both ways: no refusal without a reason, and no file written despite
        // one.
        FUZZ_CHECK (writeSampleFile (format, take, target, options) == ! refused);

        if (refused)
        {
            FUZZ_CHECK (! target.exists());
            continue;
        }

        juce::MemoryBlock file;
        FUZZ_CHECK (target.loadFileAsData (file));

        if (format == SampleFileFormat::iff)
            checkIff (file, take, options);
        else if (format == SampleFileFormat::raw)
            checkRaw (file, take, options);
        else
            checkWav (target, take, options);
    }

    return 0;
}
