#include "Take/TakeEdits.h"
#include "EngineTestHelpers.h"
#include "Files/SampleFileWriters.h"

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
        // The last three before END (8) blend into the three before the loop start (4):
        // 80 -> (80 * 0 + 40 * 3) / 3 = 40, 70 -> (70 + 30 * 2) / 3 = 43.3 -> 43,
        // -60 -> (-60 * 2 + 20) / 3 = -33.3 -> -33. The wrap 40 -> -50 is then the step
        // 40 -> -50 that leads into the loop start.
        { "crossfade over 3", [] (Values& v) { return take_edits::crossfadeLoop (v, 0, 8, 4, 3); }, { 10, 20, 30, 40, -50, -60, 70, 80 }, { 10, 20, 30, 40, -50, -33, 43, 40 } },
        // 10 -> (10 + 3) / 2 = 6.5, a tie, to 6; 8 -> (0 + 5 * 2) / 2 = 5.
        { "crossfade over 2, ties", [] (Values& v) { return take_edits::crossfadeLoop (v, 0, 6, 3, 2); }, { 0, 3, 5, 0, 10, 8 }, { 0, 3, 5, 0, 6, 5 } },
        // From START (2) on; the value after END (6) stays.
        { "crossfade in a part", [] (Values& v) { return take_edits::crossfadeLoop (v, 2, 6, 4, 2); }, { 99, 99, -10, 20, 1, 1, 99 }, { 99, 99, -10, 20, -4, 20, 99 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto values = c.before;
        EXPECT_EQ (c.edit (values), juce::String());
        EXPECT_EQ (values, c.after);
    }
}

// X-FADE over 98 values: value k from the end blends the end's -124 with the value k before
// the loop start, -127, in the weights k - 1 and 99 - k. At k = 50 they are equal and the
// blend is -125.5, an exact tie, which goes to the even -126 (a quotient taken through
// 1.0 / 98 lands just under the tie and gave -125).
TEST (TakeEdits, CrossfadeRoundsExactTiesToEven)
{
    std::vector<int8_t> values (200, -127);
    std::fill (values.begin() + 100, values.end(), (int8_t) -124);
    ASSERT_EQ (take_edits::crossfadeLoop (values, 0, 200, 100, 98), juce::String());
    EXPECT_EQ (values[150], -126);
    EXPECT_EQ (values[199], -127) << "the last value is the one before the loop start";
    EXPECT_EQ (values[102], -124) << "before the crossfade";

    // numerator, denominator, rounded
    const int cases[][3] = { { -12299, 98, -126 }, { 13, 2, 6 }, { 15, 2, 8 }, { -13, 2, -6 }, { -15, 2, -8 }, { 7, 3, 2 }, { -7, 3, -2 }, { 8, 3, 3 }, { 0, 5, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (take_edits::quotientRoundedToEven (c[0], c[1]), c[2]) << c[0] << " / " << c[1];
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
        { "crossfade, no loop", [] (Values& v) { return take_edits::crossfadeLoop (v, 0, 6, -1, 2); }, "no loop between START and END" },
        { "crossfade, loop past END", [] (Values& v) { return take_edits::crossfadeLoop (v, 0, 4, 4, 2); }, "no loop between START and END" },
        { "crossfade, too little before the loop", [] (Values& v) { return take_edits::crossfadeLoop (v, 1, 6, 2, 2); }, "only 1 values before the loop start, the crossfade needs 2" },
        { "crossfade, loop too short", [] (Values& v) { return take_edits::crossfadeLoop (v, 0, 6, 5, 2); }, "the loop is 1 values long, shorter than the crossfade's 2" },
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

// Crossings: 3 -> -2 counts at -2 (index 2, nearer to 0), the 0 at 5, and -1 (index 9)
// both for 8 -> -1 and for -1 -> 4.
TEST (TakeEdits, MarkersSnapToTheNearestZeroCrossingOrStayWhereTheyAre)
{
    const Values values { 5, 3, -2, -6, -4, 0, 7, 9, 8, -1, 4 };
    const struct
    {
        int position, from, to, snapped;
    } cases[] = {
        { 0, 0, 11, 2 }, { 3, 0, 11, 2 }, { 4, 0, 11, 5 }, { 7, 0, 11, 5 }, // 5 and 9 as near: the lower
        { 10, 0, 11, 9 },
        { 11, 0, 11, 9 }, // the end of the take, as END may be
        { 6, 6, 11, 9 },  // only inside the range
        { 7, 6, 9, 7 },   // none inside the range: it stays
    };

    for (const auto& c : cases)
        EXPECT_EQ (take_edits::nearestZeroCrossing (values, c.position, c.from, c.to), c.snapped) << "from " << c.position;

    EXPECT_EQ (take_edits::nearestZeroCrossing ({ 4, 5, 6, 7 }, 2, 0, 4), 2);
    EXPECT_EQ (take_edits::nearestZeroCrossing ({ -4, 4 }, 0, 0, 2), 1); // as near: the later

    // END snapped at an even count from START: the part written, cut to an even count,
    // still ends on the crossing. With none of that parity, the nearest crossing.
    const struct
    {
        int position, from, to, start, snapped;
    } evenCases[] = {
        { 4, 0, 11, 0, 2 }, // 5 and 9 lie an odd count from 0
        { 4, 0, 11, 1, 5 },
        { 10, 0, 11, 1, 9 },
        { 10, 0, 11, 0, 2 },
        { 7, 6, 11, 0, 9 }, // the only crossing inside is odd: it still snaps
    };

    for (const auto& c : evenCases)
    {
        const auto end = take_edits::nearestZeroCrossing (values, c.position, c.from, c.to, c.start);
        EXPECT_EQ (end, c.snapped) << "from " << c.position << ", START " << c.start;

        if ((end - c.start) % 2 == 0)
        {
            EXPECT_EQ (take_edits::writtenEnd (c.start, end), end);
        }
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
        { "a one-shot has no cycle", {}, 90, 0, 0, -40, -39, 90 },
        { "END at 71: 61 values, rounded down to 60", { 71 }, 60, 0, 0, -40, -39, 60 },
        { "a loop from 30 to END 70", { 70, 30 }, 20, 40, 32, -40, -39, 60 },
        { "a loop 21 values in starts 20 in", { 70, 31 }, 20, 40, 32, -40, -39, 60 },
        { "a loop from START loops all 60 values", { 70, 10 }, 0, 60, 32, -40, -39, 60 },
        { "safe start, no loop", { 70, -1, true }, 60, 0, 0, 0, 0, 60 },
        { "safe start with a loop keeps the start", { 70, 30, true }, 20, 40, 32, -40, -39, 60 },
        { "MilkyTracker one-shot", { -1, -1, false, true }, 90, 0, 0, -40, -39, 90 },
        { "MilkyTracker loop: its start in repeat, its length in the cycle", { -1, 40, false, true }, 30, 30, 60, -40, -39, 90 },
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
