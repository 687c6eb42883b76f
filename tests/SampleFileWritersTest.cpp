/*
 * Writes short recordings to disk as IFF, raw and WAV files and checks the results, partly against
 * bytes worked out by hand and partly through libsndfile. The fixture supplies a processor and a
 * scratch folder; useRecording puts values, rate, start marker and note into the processor's take,
 * which the writers then receive through getTake. The span test builds its own Take instead, so
 * that it can hold a start outside the recording. The size checks rest on one layout: an IFF is
 * 104 bytes of chunks and headers followed by the exported values, while a raw file is the values
 * alone.
 */
#include "Files/SampleFileWriters.h"
#include "EngineTestHelpers.h"
#include "Files/AudioFileInput.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

using namespace testing_helpers;

namespace
{
std::vector<uint8_t> readBytes (const juce::File& file)
{
    // The load result is not checked: a file that cannot be loaded leaves the block empty, so the
    // caller gets an empty vector. Callers that slice the bytes at fixed offsets therefore depend
    // on the write having succeeded first.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Test data that is the same on every run and covers -127 to 127, never -128. Since 37 and 255
// share no factor, a value repeats only after 255 steps, so an export shifted by a sample or two
// does not match. The first values are -127, -90, -53; at i = 7, 259 % 255 = 4 gives -123.
std::vector<int8_t> ramp (int size)
{
    std::vector<int8_t> values;
    for (int i = 0; i < size; ++i)
        values.push_back ((int8_t) ((i * 37) % 255 - 127));
    return values;
}

uint32_t bigEndian32 (const std::vector<uint8_t>& bytes, size_t offset)
{
    return juce::ByteOrder::bigEndianInt (bytes.data() + offset);
}

/** What libsndfile, an independent reader, finds in a file. */
struct SndfileContent
{
    // Stays false when libsndfile rejects the file, which tells that case apart from a file that
    // opened but held no values.
    bool opened = false;
    SF_INFO info {};
    std::vector<int8_t> values;
};

// A raw file has no header, so the caller must pass its rate in rawRate. With the default of 0 the
// info stays zeroed and libsndfile works out format, rate and channels from the file itself.
SndfileContent readWithSndfile (const juce::File& file, int rawRate = 0)
{
    SndfileContent content;

    if (rawRate > 0)
    {
        content.info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_S8;
        content.info.channels = 1;
        content.info.samplerate = rawRate;
    }

    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &content.info);

    if (handle == nullptr)
        return content;

    content.opened = true;
    // One short per frame is enough only because the files under test are mono; with more channels
    // the item count would be frames times channels.
    std::vector<short> shorts ((size_t) content.info.frames);
    const auto read = sf_read_short (handle, shorts.data(), (sf_count_t) shorts.size());
    sf_close (handle);

    // Runs to the count actually read, not the count announced, so a file with missing data yields
    // fewer values and fails the comparison. libsndfile scales 8-bit samples by 256 when reading
    // shorts, so the division is exact: -127 arrives as -32512 and comes back as -127.
    for (sf_count_t i = 0; i < read; ++i)
        content.values.push_back ((int8_t) (shorts[(size_t) i] / 256));

    return content;
}

class SampleFileWriters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        // getNonexistentChildFile only picks an unused name, so leftovers from another run cannot
        // interfere; the folder exists only after createDirectory. If that fails, the fatal
        // assertion keeps the test body from running.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("writers", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // The defaults suit tests that care only about the values: export from the first sample, a
    // rate that rounds to 8287, and note index 12, which is C2.
    void useRecording (const std::vector<int8_t>& values, int playStart = 0, float rateHz = 8287.1377f, int noteIndex = 12)
    {
        setSample (*processor, values, rateHz);
        testing_helpers::setPlayStart (*processor, playStart);
        testing_helpers::changeTake (*processor, [noteIndex] (Take& t) { t.sampleNoteIndex = noteIndex; });
    }

    std::unique_ptr<VexelSamplerAudioProcessor> processor;
    juce::File folder;
};

// Both writers aimed at `existing` and made to fail on the way. On Linux a file size limit
// cuts the temporary file short (root ignores permissions, not this). On Windows another
// program holds `existing` open without sharing it for writing or deletion, as a player
// playing it would, so it cannot be replaced.
std::pair<bool, bool> writeBothFailing (VexelSamplerAudioProcessor& processor, const juce::File& existing)
{
#if defined(_WIN32)
    const auto handle = CreateFileW (existing.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE (handle, INVALID_HANDLE_VALUE);
    // Both writes must happen while the handle is open, because closing it gives up the hold on
    // the file. The braces also fix the order: IFF first, then raw.
    const std::pair<bool, bool> written { writeIffFile (processor.getTake(), existing), writeRawFile (processor.getTake(), existing) };
    CloseHandle (handle);
    return written;
#else
    // Exceeding the size limit raises SIGXFSZ, whose default action ends the process. Ignoring it
    // turns the event into an ordinary failed write that the writers can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previousLimit {};
    getrlimit (RLIMIT_FSIZE, &previousLimit);
    // Copying the old limits keeps the hard limit unchanged, so an unprivileged process may raise
    // the soft limit again afterwards.
    rlimit small = previousLimit;
    // 64 bytes is below both outputs for the 100-value recording the caller uses: 204 bytes as IFF
    // and 100 as raw. A recording of 64 values or fewer would let the raw write succeed.
    small.rlim_cur = 64;
    EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const std::pair<bool, bool> written { writeIffFile (processor.getTake(), existing), writeRawFile (processor.getTake(), existing) };

    // The limit covers the whole process, so it must be lifted before anything else, such as a
    // test report, writes a file. The signal handler goes back last, once the limit can no longer
    // trigger it.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);
    return written;
#endif
}
} // namespace

TEST (SampleFileName, DefaultNamesSpellSharpsWithS)
{
    // Twelve indices make an octave, so 13 is one semitone above C2. The last two rows show that
    // an index outside 0 to 35 is clamped to the nearest end.
    const std::pair<int, const char*> cases[] = {
        { 0, "SMPL_C1" },
        { 1, "SMPL_CS1" },
        { 12, "SMPL_C2" },
        { 13, "SMPL_CS2" },
        { 35, "SMPL_B3" },
        { -1, "SMPL_C1" },
        { 40, "SMPL_B3" },
    };

    for (const auto& [index, name] : cases)
        EXPECT_EQ (makeSampleFileName (index), name) << index;
}

TEST_F (SampleFileWriters, WorkedExampleByteForByte)
{
    useRecording ({ 1, -1, 127, -127, 0, 64 });
    const auto file = folder.getChildFile ("SMPL_C2");
    ASSERT_TRUE (writeIffFile (processor->getTake(), file));

    const auto bytes = readBytes (file);
    // 104 bytes before the data plus 6 values. The size in the FORM header is 0x66 = 102, the
    // total less the 8 bytes of that header itself.
    ASSERT_EQ (bytes.size(), 110u);

    // FORM and 8SVX, then a 20-byte VHDR holding the sample count 6 and the rate 0x205F = 8287,
    // then the header of a 20-byte NAME chunk.
    const std::vector<uint8_t> header {
        0x46, 0x4F, 0x52, 0x4D, 0x00, 0x00, 0x00, 0x66, 0x38, 0x53, 0x56, 0x58, 0x56, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x20, 0x5F, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x4E, 0x41, 0x4D, 0x45, 0x00, 0x00, 0x00, 0x14
    };
    EXPECT_EQ (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 48), header);

    std::vector<uint8_t> name (20, 0);
    std::memcpy (name.data(), "SMPL_C2", 7);
    EXPECT_EQ (std::vector<uint8_t> (bytes.begin() + 48, bytes.begin() + 68), name);

    std::vector<uint8_t> anno (20, 0);
    // Copied by length because the size field contains zero bytes, which would end a string copy
    // early. The size 0x14 = 20 covers the 12 letters and the 8 zero bytes checked below.
    std::memcpy (anno.data(), "ANNO\0\0\0\x14", 8);
    std::memcpy (anno.data() + 8, "VexelSampler", 12);
    EXPECT_EQ (std::vector<uint8_t> (bytes.begin() + 68, bytes.begin() + 88), anno);
    EXPECT_EQ (std::vector<uint8_t> (bytes.begin() + 88, bytes.begin() + 96), std::vector<uint8_t> (8, 0));
    EXPECT_EQ (std::string (bytes.begin() + 96, bytes.begin() + 100), "BODY");
    EXPECT_EQ (bigEndian32 (bytes, 100), 6u);

    // Samples are stored as two's complement bytes, so -1 becomes 0xFF and -127 becomes 0x81.
    const std::vector<uint8_t> body { 0x01, 0xFF, 0x7F, 0x81, 0x00, 0x40 };
    EXPECT_EQ (std::vector<uint8_t> (bytes.begin() + 104, bytes.end()), body);
}

TEST_F (SampleFileWriters, SpanStartsAtTheMarkerAndIsEven)
{
    struct Case
    {
        int size;
        int playStart;
        int expectedCount; // 0: nothing exported
    };

    // The count is size minus playStart, rounded down to even: 10 from 3 leaves 7 and exports 6,
    // while 10 from 9 leaves 1 and exports nothing. A start below zero or at or past the end is
    // not clamped; it also exports nothing.
    const Case cases[] = { { 5, 0, 4 }, { 10, 3, 6 }, { 10, 9, 0 }, { 10, 8, 2 }, { 10, 10, 0 }, { 10, 25, 0 }, { 10, -4, 0 }, { 1, 0, 0 }, { 0, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.size) + " from " + std::to_string (c.playStart));
        const auto values = ramp (c.size);
        // A take as any caller may hand one over, its START not brought inside it.
        Take take;
        take.sample = values;
        take.sampleRateHz = 8287.1377f;
        take.playStart = c.playStart;
        const auto iff = folder.getChildFile ("span.iff");
        const auto raw = folder.getChildFile ("span.raw");
        // The names are reused for each case, so a file left by an earlier case would make the
        // checks that nothing was written fail.
        iff.deleteFile();
        raw.deleteFile();

        EXPECT_EQ (writeIffFile (take, iff), c.expectedCount > 0);
        EXPECT_EQ (writeRawFile (take, raw), c.expectedCount > 0);

        if (c.expectedCount == 0)
        {
            EXPECT_FALSE (iff.exists());
            EXPECT_FALSE (raw.exists());
            continue;
        }

        const std::vector<int8_t> expected (values.begin() + c.playStart, values.begin() + c.playStart + c.expectedCount);
        const auto iffBytes = readBytes (iff);
        ASSERT_EQ ((int) iffBytes.size(), c.expectedCount + 104);
        EXPECT_EQ (bigEndian32 (iffBytes, 4), (uint32_t) c.expectedCount + 96);
        EXPECT_EQ (bigEndian32 (iffBytes, 20), (uint32_t) c.expectedCount);
        EXPECT_EQ (std::vector<int8_t> (iffBytes.begin() + 104, iffBytes.end()), expected);

        const auto rawBytes = readBytes (raw);
        EXPECT_EQ (std::vector<int8_t> (rawBytes.begin(), rawBytes.end()), expected);
    }
}

TEST_F (SampleFileWriters, SamplesPerSecondIsRoundedAndClamped)
{
    // The rate field has 16 bits, hence the upper bound of 65535; the lower bound is 1, even for a
    // negative rate. 4143.5 separates rounding from truncation, which would give 4143.
    const std::pair<float, int> cases[] = { { 31677.389f, 31677 }, { 8287.1377f, 8287 }, { 70000.0f, 65535 }, { 0.3f, 1 }, { -5.0f, 1 }, { 4143.5f, 4144 } };

    for (const auto& [rate, expected] : cases)
    {
        SCOPED_TRACE (rate);
        useRecording (ramp (4), 0, rate);
        const auto file = folder.getChildFile ("rate.iff");
        ASSERT_TRUE (writeIffFile (processor->getTake(), file));
        const auto bytes = readBytes (file);
        EXPECT_EQ (bytes[32] << 8 | bytes[33], expected);
    }
}

TEST_F (SampleFileWriters, NameFieldTakes19CodePointsAsLatin1)
{
    // The name includes the extension. The 25-letter name is cut after S, the 19th letter, so the
    // 20-byte field still ends in a zero byte.
    const std::pair<juce::String, std::vector<uint8_t>> cases[] = {
        { "kick.iff", { 'k', 'i', 'c', 'k', '.', 'i', 'f', 'f' } },
        { "ABCDEFGHIJKLMNOPQRSTUVWXY", { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S' } },
        { juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")), { 'c', 'a', 'f', 0xE9 } },
        // Outside Latin-1 each code point keeps its low 8 bits: U+97F3 (a CJK "sound") gives
        // 0xF3 and U+1F3B5 (a musical note emoji) 0xB5, from their UTF-8 sequences E9 9F B3
        // and F0 9F 8E B5 decoded by hand.
        { juce::String (juce::CharPointer_UTF8 ("\xe9\x9f\xb3\xf0\x9f\x8e\xb5-x")), { 0xF3, 0xB5, '-', 'x' } },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        useRecording (ramp (8));
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (writeIffFile (processor->getTake(), file));
        const auto bytes = readBytes (file);
        auto field = expected;
        // Unused bytes of the field must be zero, so the expected name is padded to the full 20
        // before comparing.
        field.resize (20, 0);
        EXPECT_EQ (std::vector<uint8_t> (bytes.begin() + 48, bytes.begin() + 68), field);
    }
}

TEST_F (SampleFileWriters, LibsndfileReadsBothFormats)
{
    // One value more than is exported: with the marker at 1, exactly 5000 remain, an even count,
    // so nothing is trimmed from the end.
    const auto values = ramp (5001);
    useRecording (values, 1, 16574.275f, 24);

    const auto iff = folder.getChildFile ("SMPL_C3.iff");
    ASSERT_TRUE (writeIffFile (processor->getTake(), iff));
    const auto iffContent = readWithSndfile (iff);
    ASSERT_TRUE (iffContent.opened) << sf_strerror (nullptr);
    EXPECT_EQ (iffContent.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_SVX);
    EXPECT_EQ (iffContent.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_S8);
    EXPECT_EQ (iffContent.info.samplerate, 16574);
    EXPECT_EQ (iffContent.info.channels, 1);
    EXPECT_EQ (iffContent.info.frames, 5000);
    EXPECT_EQ (iffContent.values, std::vector<int8_t> (values.begin() + 1, values.end()));

    const auto raw = folder.getChildFile ("SMPL_C3.raw");
    ASSERT_TRUE (writeRawFile (processor->getTake(), raw));
    const auto rawContent = readWithSndfile (raw, 16574);
    ASSERT_TRUE (rawContent.opened);
    EXPECT_EQ (rawContent.info.frames, 5000);
    EXPECT_EQ (rawContent.values, iffContent.values);
}

// The WAV as libsndfile reads it: unsigned 8-bit at the rounded rate, the same values as
// the IFF, and the loop from its start to the last value written; a note's MIDI number.
TEST_F (SampleFileWriters, LibsndfileReadsTheWavWithItsLoopAndNote)
{
    const auto values = ramp (5001);
    useRecording (values, 1, 16574.275f, 24);
    ExportOptions options;
    // The loop start is counted from the beginning of the take, not from the marker, so the writer
    // has to subtract playStart: 1001 - 1 = 1000.
    options.loopStart = 1001; // 1000 into the file
    const auto wav = folder.getChildFile ("SMPL_C3.wav");
    ASSERT_TRUE (writeWavFile (processor->getTake(), wav, options));

    const auto content = readWithSndfile (wav);
    ASSERT_TRUE (content.opened) << sf_strerror (nullptr);
    EXPECT_EQ (content.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ (content.info.samplerate, 16574);
    EXPECT_EQ (content.info.frames, 5000);
    EXPECT_EQ (content.values, std::vector<int8_t> (values.begin() + 1, values.end()));

    // readWithSndfile has already closed its handle, so the file is opened again to ask for the
    // loop and note data.
    SF_INFO info {};
    auto* file = sf_open (wav.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr);
    SF_INSTRUMENT instrument {};
    ASSERT_EQ (sf_command (file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);
    sf_close (file);
    EXPECT_EQ (instrument.basenote, 72); // C3
    ASSERT_EQ (instrument.loop_count, 1);
    EXPECT_EQ (instrument.loops[0].mode, SF_LOOP_FORWARD);
    EXPECT_EQ (instrument.loops[0].start, 1000u);
    EXPECT_EQ (instrument.loops[0].end, 5000u); // one past the last value, as libsndfile gives it

    // Our own reader, as a drop or vexel-sample reads a WAV, finds the same loop.
    AudioFileInput input;
    ASSERT_TRUE (input.open (wav)) << input.error;
    EXPECT_EQ (input.loopStart, 1000);
    EXPECT_EQ (input.loopEnd, 5000);

    // Index 0 maps to 48 and each index adds one semitone, which gives the 72 above for index 24.
    EXPECT_EQ (midiUnityNote (0), 48);
    EXPECT_EQ (midiUnityNote (12), 60);
    EXPECT_EQ (midiUnityNote (35), 83);
}

TEST_F (SampleFileWriters, SavingOverALargerFileLeavesOnlyTheNewContent)
{
    const auto file = folder.getChildFile ("old.iff");
    // The old file is larger than either new one, so writing in place without truncating would
    // leave a tail of x bytes and the wrong size: 10 is expected for raw and 104 + 10 = 114 for
    // IFF.
    ASSERT_TRUE (file.replaceWithData (std::vector<char> (5000, 'x').data(), 5000));

    useRecording (ramp (10));
    ASSERT_TRUE (writeRawFile (processor->getTake(), file));
    EXPECT_EQ (file.getSize(), 10);
    ASSERT_TRUE (writeIffFile (processor->getTake(), file));
    EXPECT_EQ (file.getSize(), 114);
}

TEST_F (SampleFileWriters, FailedWritesReportFalseAndKeepTheOldFile)
{
    useRecording (ramp (100));

    // Parent is a regular file; target is a folder that holds something.
    const auto notAFolder = folder.getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("plain"));
    const auto busyFolder = folder.getChildFile ("busy");
    ASSERT_TRUE (busyFolder.getChildFile ("inside").create());
    // An empty folder is a case of its own: unlike the busy one, it could be deleted to make way
    // for the file, so the test later checks that it is still a directory.
    const auto emptyFolder = folder.getChildFile ("empty");
    ASSERT_TRUE (emptyFolder.createDirectory());

    for (const auto& target : { notAFolder.getChildFile ("x.iff"), busyFolder, emptyFolder, juce::File() })
    {
        SCOPED_TRACE (target.getFullPathName());
        EXPECT_FALSE (writeIffFile (processor->getTake(), target));
        EXPECT_FALSE (writeRawFile (processor->getTake(), target));
    }

    EXPECT_TRUE (emptyFolder.isDirectory());
    EXPECT_EQ (notAFolder.loadFileAsString(), "plain");

    // A write that fails on the way must not replace an existing file, nor leave a
    // truncated one or a temporary file behind.
    const auto existing = folder.getChildFile ("keep.raw");
    ASSERT_TRUE (existing.replaceWithText ("old content"));
    const auto [iffWritten, rawWritten] = writeBothFailing (*processor, existing);

    EXPECT_FALSE (iffWritten);
    EXPECT_FALSE (rawWritten);
    EXPECT_EQ (existing.loadFileAsString(), "old content");
    // The one match is keep.raw itself. The search includes hidden files, so a leftover with keep
    // in its name would raise the count.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*keep*").size(), 1) << "no temporary file left";
}
