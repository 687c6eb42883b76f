#include "Export/TakeEdits.h"
#include "EngineTestHelpers.h"
#include "Export/SampleFileWriters.h"

#include <gtest/gtest.h>

namespace
{
using Values = std::vector<int8_t>;

// Each edit on a small take, with the values worked out by hand.
TEST (TakeEdits, EditsRoundToNearestWithTiesToEven)
{
    struct Case
    {
        const char* what;
        std::function<juce::String (Values&)> edit;
        Values before, after;
    };

    const Case cases[] = {
        // Peak -64: gain 127/64 = 1.984375. 32 -> 63.5, a tie, to 64; 1 -> 1.98 -> 2.
        { "normalise, negative peak", [] (Values& v) { return take_edits::normalise (v, 0, 4); }, { -64, 32, 1, 0 }, { -127, 64, 2, 0 } },
        // Peak 2: gain 63.5. 1 -> 63.5 to 64 (even); -1 -> -63.5 to -64; 2 -> 127.
        { "normalise, ties", [] (Values& v) { return take_edits::normalise (v, 0, 3); }, { 1, -1, 2 }, { 64, -64, 127 } },
        // Only the part from START (1) to END (3) is edited; the peak is the part's.
        { "normalise, a part", [] (Values& v) { return take_edits::normalise (v, 1, 3); }, { 100, 10, -5, 100 }, { 100, 127, -64, 100 } },
        // Gains 0, 1/3, 2/3 over the first three values: 90 -> 0, 30, 60; the rest kept.
        { "fade in over 3", [] (Values& v) { return take_edits::fadeIn (v, 0, 5, 3); }, { 90, 90, 90, 90, -128 }, { 0, 30, 60, 90, -128 } },
        // Gains 2/3, 1/3, 0 over the last three before END (4): -90 -> -60, -30, 0.
        { "fade out over 3", [] (Values& v) { return take_edits::fadeOut (v, 0, 4, 3); }, { 7, -90, -90, -90, 7 }, { 7, -60, -30, 0, 7 } },
        // 3 * 1/2 = 1.5, a tie, to 2; 5 * 1/2 = 2.5 to 2.
        { "fade in over 2, ties", [] (Values& v) { return take_edits::fadeIn (v, 0, 3, 2); }, { 3, 5, 9 }, { 0, 2, 9 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto values = c.before;
        EXPECT_EQ (c.edit (values), juce::String());
        EXPECT_EQ (values, c.after);
    }
}

TEST (TakeEdits, EditsThatCannotBeMadeSayWhyAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<juce::String (Values&)> edit;
        const char* why;
    };

    const Case cases[] = {
        { "one value", [] (Values& v) { return take_edits::normalise (v, 2, 3); }, "fewer than 2 values between START and END" },
        { "markers crossing", [] (Values& v) { return take_edits::fadeIn (v, 3, 1, 2); }, "START is after END" },
        { "outside the take", [] (Values& v) { return take_edits::fadeOut (v, 0, 9, 2); }, "the markers lie outside the take" },
        { "silence", [] (Values& v) { return take_edits::normalise (v, 4, 6); }, "the part is silent: nothing to normalise" },
        { "fade too long", [] (Values& v) { return take_edits::fadeIn (v, 0, 3, 4); }, "a fade of 4 values does not fit the 3 between START and END" },
        { "fade too short", [] (Values& v) { return take_edits::fadeOut (v, 0, 3, 1); }, "a fade of 1 values does not fit the 3 between START and END" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Values values { 5, -5, 9, 1, 0, 0 };
        const auto before = values;
        EXPECT_EQ (c.edit (values), juce::String (c.why));
        EXPECT_EQ (values, before);
    }
}

struct Written
{
    std::vector<uint8_t> bytes;

    uint32_t at32 (size_t offset) const
    {
        return (uint32_t) bytes[offset] << 24 | (uint32_t) bytes[offset + 1] << 16 | (uint32_t) bytes[offset + 2] << 8 | bytes[offset + 3];
    }

    Values body() const { return { bytes.begin() + kIffHeaderSize, bytes.end() }; }
};

class ExportOptionsTest : public ::testing::Test
{
protected:
    Written write (const ExportOptions& options, bool iff = true)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexel-export-options.bin");
        file.deleteFile();
        EXPECT_TRUE (iff ? writeIffFile (processor->getTake(), file, options) : writeRawFile (processor->getTake(), file, options));
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        file.deleteFile();
        const auto* data = static_cast<const uint8_t*> (block.getData());
        return { { data, data + block.getSize() } };
    }

    void SetUp() override
    {
        Values values;
        for (int i = 0; i < 100; ++i)
            values.push_back ((int8_t) (i - 50));
        testing_helpers::setSample (*processor, values, 8287.1377f);
        testing_helpers::setPlayStart (*processor, 10);
    }

    std::unique_ptr<VexelSamplerAudioProcessor> processor = testing_helpers::makeProcessor();
};

// The VHDR fields a tracker reads: oneShotHiSamples (20), repeatHiSamples (24),
// samplesPerHiCycle (28); the body from START to END.
TEST_F (ExportOptionsTest, LoopEndSafeStartAndMilkyTrackerInTheHeaderAndBody)
{
    struct Case
    {
        const char* what;
        ExportOptions options;
        uint32_t oneShot, repeat, perCycle;
        int8_t first, second;
        size_t count;
    };

    const Case cases[] = {
        { "the specified file", {}, 90, 0, 32, -40, -39, 90 },
        { "END at 71: 61 values, rounded down to 60", { 71 }, 60, 0, 32, -40, -39, 60 },
        { "a loop from 30 to END 70", { 70, 30 }, 20, 40, 32, -40, -39, 60 },
        { "safe start, no loop", { 70, -1, true }, 60, 0, 32, 0, 0, 60 },
        { "safe start with a loop keeps the start", { 70, 30, true }, 20, 40, 32, -40, -39, 60 },
        { "MilkyTracker one-shot", { -1, -1, false, true }, 90, 0, 0, -40, -39, 90 },
        { "MilkyTracker with a loop keeps 32", { -1, 40, false, true }, 30, 60, 32, -40, -39, 90 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write (c.options);
        ASSERT_EQ (file.bytes.size(), kIffHeaderSize + c.count);
        EXPECT_EQ (file.at32 (4), kIffHeaderSize - 8 + c.count);
        EXPECT_EQ (file.at32 (20), c.oneShot);
        EXPECT_EQ (file.at32 (24), c.repeat);
        EXPECT_EQ (file.at32 (28), c.perCycle);
        EXPECT_EQ (file.at32 (100), c.count);
        EXPECT_EQ (file.body()[0], c.first);
        EXPECT_EQ (file.body()[1], c.second);
        EXPECT_EQ (file.body().back(), (int8_t) (10 + (int) c.count - 1 - 50));
    }

    // Raw files carry no loop; safe start applies to them as to IFF.
    const auto raw = write ({ 70, -1, true }, false);
    ASSERT_EQ (raw.bytes.size(), 60u);
    EXPECT_EQ (raw.bytes[0], 0);
    EXPECT_EQ ((int8_t) raw.bytes[2], -38);
}

TEST_F (ExportOptionsTest, SavesThatCannotBeMadeAreRefused)
{
    const std::pair<ExportOptions, const char*> cases[] = {
        { { 5 }, "START is after END" },
        { { 11 }, "fewer than 2 values to save" },
        { { 70, 5 }, "the loop start lies outside START to END" },
        { { 70, 69 }, "the loop is shorter than 2 values" },
        { { 101 }, "fewer than 2 values to save" },
    };

    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexel-refused.iff");
    target.replaceWithText ("kept");

    for (const auto& [options, why] : cases)
    {
        SCOPED_TRACE (why);
        EXPECT_EQ (checkExport (processor->getTake(), options), juce::String (why));
        EXPECT_FALSE (writeIffFile (processor->getTake(), target, options));
        EXPECT_EQ (target.loadFileAsString(), "kept");
    }

    target.deleteFile();
}
} // namespace
