#include "Take/TakeSlices.h"
#include "BreakSet.h"
#include "Files/SliceFiles.h"
#include "Machine/SamplerTables.h"
#include "Take/HitFinder.h"
#include "Take/Take.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <random>

namespace
{
// A break made here: short noise bursts that die away, at known values, over quiet
// noise of one or two steps.
struct Break
{
    std::vector<int8_t> values;
    // Indexes into values where each burst begins, in the order of the given times.
    std::vector<int> hits;
};

// The generator is seeded anew on each call, so the same arguments give the same signal, and two
// calls that differ only in burstLevel have the same noise underneath. At 8287.1377 Hz a time of
// 0.05 s becomes index 414 and a burst lasts 497 values.
Break makeBreak (double rateHz, const std::vector<double>& seconds, double lengthSeconds, double burstLevel = 100.0)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    Break made;
    std::vector<double> signal ((size_t) (lengthSeconds * rateHz));

    for (auto& value : signal)
        value = 1.5 * uniform (random);

    const auto burstValues = (int) (0.06 * rateHz);

    for (const auto time : seconds)
    {
        const auto first = (int) std::lround (time * rateHz);
        made.hits.push_back (first);

        // The second condition lets a burst begin close to the end and be cut off there instead of
        // writing past the signal.
        for (int i = 0; i < burstValues && first + i < (int) signal.size(); ++i)
        {
            // The fade is squared, so the burst falls quickly at first: half-way through, a level
            // of 100 is down to 25.
            const auto fade = 1.0 - i / (double) burstValues;
            signal[(size_t) (first + i)] += burstLevel * fade * fade * uniform (random);
        }
    }

    // Limits the value before the cast, since a sum beyond 127 would otherwise wrap round to a
    // negative one.
    for (const auto value : signal)
        made.values.push_back ((int8_t) juce::jlimit (-128, 127, (int) std::lround (value)));

    return made;
}
} // namespace

TEST (Hits, EveryBurstOfABreakWithinTwoMillisecondsAndNothingElse)
{
    // The closest two bursts are 0.11 s apart and a burst lasts 0.06 s, so each has died away
    // before the next begins.
    const std::vector<double> seconds { 0.05, 0.3, 0.55, 0.68, 0.93, 1.2, 1.31, 1.62 };

    for (const auto rate : { 4143.5688, 8287.1377, 16574.275, 31677.389 })
    {
        const auto made = makeBreak (rate, seconds, 1.9);
        const auto found = HitFinder::find (made.values, 0, (int) made.values.size(), rate);
        juce::String where;
        for (auto f : found)
            where << f << " ";
        juce::String truth;
        for (auto f : made.hits)
            truth << f << " ";
        SCOPED_TRACE (juce::String (rate) + " Hz: found " + where + " of " + truth);
        // Has to stop the test, because the loop below uses the same index for both lists.
        ASSERT_EQ (found.size(), made.hits.size());

        // A distance in values divided by the rate is in seconds. The 2 ms allow 8 values at
        // 4143.5688 Hz and 63 at 31677.389 Hz.
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_LE (std::abs (found[i] - made.hits[i]) / rate, 0.002) << "burst " << i;
    }
}

TEST (Hits, SensitivityFindsMoreHigherAndFewerLower)
{
    // Bursts from loud to under the noise (of 1.5): how many count is the sensitivity's to say.
    constexpr double rate = 16574.275;
    std::vector<int8_t> values;
    for (const auto level : { 110.0, 40.0, 16.0, 7.0, 4.0, 2.5, 1.8, 1.2, 0.8 })
    {
        // One burst in a quarter of a second, joined to the others. The seed is the same each
        // time, so the nine pieces differ only in the level of their burst.
        const auto burst = makeBreak (rate, { 0.05 }, 0.25, level).values;
        values.insert (values.end(), burst.begin(), burst.end());
    }

    std::vector<size_t> counts;

    for (const auto sensitivity : { 0, 50, 100 })
        counts.push_back (HitFinder::find (values, 0, (int) values.size(), rate, sensitivity).size());

    EXPECT_LT (counts[0], counts[1]);
    EXPECT_LT (counts[1], counts[2]);
    // Even the most sensitive finds bursts, not the noise between them.
    EXPECT_LE (counts[2], 9u);
}

// Over the made breaks (tests/BreakSet: kicks, snares, hats and rims at every note's rate
// range, quiet hits, close hits, noise floors), the default finds 95 % of the hits and 95 %
// of what it finds are hits, 99 % of them within 2 ms; more sensitivity never finds fewer. `hits_table` prints it all.
TEST (Hits, TheMadeBreaksAreFoundAtTheDefaultAndMoreSensitivityFindsMore)
{
    const auto set = break_set::all();
    break_set::Score total;
    std::vector<int> foundBySensitivity (5, 0);

    for (const auto& made : set)
    {
        total += break_set::score (made, HitFinder::find (made.values, 0, (int) made.values.size(), made.rateHz));

        for (int k = 0; k < 5; ++k)
            foundBySensitivity[(size_t) k] += (int) HitFinder::find (made.values, 0, (int) made.values.size(), made.rateHz, 25 * k).size();
    }

    EXPECT_GE (total.precision(), 0.95) << total.falseHits << " false of " << total.found;
    EXPECT_GE (total.recall(), 0.95) << total.missed << " missed of " << total.hits;
    // Nearly every hit found starts within 2 ms of its attack; the few that do not are hats
    // at C1, whose noise the machine's 4 kHz hardly keeps, and quiet hits over a tail.
    EXPECT_LE (total.over2Ms, (total.found - total.falseHits) / 100) << total.over2Ms << " over 2 ms";

    for (int k = 1; k < 5; ++k)
        EXPECT_GT (foundBySensitivity[(size_t) k], foundBySensitivity[(size_t) k - 1]) << "sensitivity " << 25 * k;
}

// Three of them whole: a kick 135 ms after each snare, hits over a floor of noise at
// -50 dBFS at B3, and hats 70 to 90 ms apart at C3: every hit, nothing else, each within 2 ms.
TEST (Hits, AKickAfterASnareHitsOverNoiseAndFastHats)
{
    struct Case
    {
        const char* kind;
        int note, pattern;
    };

    for (const auto& c : { Case { "kick after snare", 12, 1 }, Case { "over noise", 35, 1 }, Case { "fast hats", 24, 2 } })
    {
        const auto made = break_set::make (c.kind, (double) rateForNote (c.note, true), c.pattern);
        const auto found = HitFinder::find (made.values, 0, (int) made.values.size(), made.rateHz);
        const auto s = break_set::score (made, found);
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (s.falseHits, 0);
        EXPECT_EQ (s.missed, 0);
        EXPECT_LE (s.worstMs, 2.0);
    }
}

TEST (Hits, NoneInSilenceOrAShortPart)
{
    const std::vector<int8_t> silence (20000, 0);
    EXPECT_TRUE (HitFinder::find (silence, 0, 20000, 8287.1377).empty());
    const auto made = makeBreak (8287.1377, { 0.1 }, 0.5);
    // The first 100 values are about 12 ms and end well before the burst, which begins at index
    // 829.
    EXPECT_TRUE (HitFinder::find (made.values, 0, 100, 8287.1377).empty());
    // A rate of zero gives no time scale, so the answer is no hits even though the values hold a
    // burst.
    EXPECT_TRUE (HitFinder::find (made.values, 0, (int) made.values.size(), 0.0).empty());
}

TEST (Slices, EvenPartsCoverThePartExactlyAndDifferByAtMostOne)
{
    struct Case
    {
        int start, end, parts;
    };

    for (const auto [start, end, parts] : { Case { 0, 1001, 8 }, Case { 13, 13 + 999, 64 }, Case { 5, 5 + 4097, 2 }, Case { 100, 103, 8 } })
    {
        const auto points = take_slices::even (start, end, parts);
        const auto spans = take_slices::spansOf (points, start, end);
        SCOPED_TRACE (juce::String (start) + ".." + juce::String (end) + " in " + juce::String (parts));
        ASSERT_EQ ((int) spans.size(), juce::jmin (parts, end - start));
        EXPECT_EQ (spans.front().start, start);
        EXPECT_EQ (spans.back().end, end);
        auto shortest = end, longest = 0;

        for (size_t i = 0; i < spans.size(); ++i)
        {
            if (i > 0)
            {
                EXPECT_EQ (spans[i].start, spans[i - 1].end);
            }

            shortest = juce::jmin (shortest, spans[i].length());
            longest = juce::jmax (longest, spans[i].length());
        }

        EXPECT_LE (longest - shortest, 1);
    }
}

TEST (Slices, TheGridPutsEverySliceWhereA9xxStartsAndTheTableSaysWhich)
{
    Take take;
    take.sample.assign (80000, 10);
    take.sampleRateHz = 8000.0f;
    take.playStart = 1000;

    // Each point goes back to the line at or before it, 1 or 255 values after it alike
    // (1001 and 1255 then meet 1000 there); 1000 + 70000 lies past 9FF (256 x 255 = 65280).
    const std::vector<int> firstValues { 1000, 1001, 1255, 1257, 1000 + 0x12 * 256 + 3, 1000 + 70000 };
    const auto points = take_slices::onGrid (firstValues, 1000, 80000);
    EXPECT_EQ (points, (std::vector<int> { 1000, 1256, 1000 + 0x12 * 256, 1000 + 273 * 256 }));

    for (const auto point : points)
        EXPECT_EQ ((point - take.playStart) % 256, 0);

    // Every first value, an attack say, lies in the slice that starts on its line.
    for (const auto first : firstValues)
    {
        const auto line = std::upper_bound (points.begin(), points.end(), first) - 1;
        EXPECT_LT (first - *line, 256) << first;
    }

    take.slices = points;
    const auto table = juce::StringArray::fromLines (slice_files::table (take, slice_files::spansToSave (take, {}), {}));
    EXPECT_EQ (table[0], "SLICE  FIRST  LENGTH  9XX       TIME       IN TAKE");
    EXPECT_EQ (table[1], "01     0      256     900       0.000 s    0.125 s");
    EXPECT_EQ (table[2], "02     256    4352    901       0.032 s    0.157 s");
    EXPECT_EQ (table[3], "03     4608   65280   912       0.576 s    0.701 s");
    EXPECT_EQ (table[4], "04     69888  9112    past 9FF  8.736 s    8.861 s");
}

// A change inside START..END, with SNAP, 9XX GRID or both, places only the points it leaves
// there; the ones the take keeps before START and past END stay exactly where they were.
TEST (Slices, AChangeInsideLeavesThePointsOutsideWhereTheyAre)
{
    // Zero crossings every 100 values (a square wave of period 200).
    std::vector<int8_t> values (20000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i / 100) % 2 == 0 ? (int8_t) 50 : (int8_t) -50;

    const std::vector<int> before { 130, 777, 5050, 9999, 15321 };
    const auto start = 1000, end = 12000;

    struct Case
    {
        take_slices::Placement placement;
        std::vector<int> changedInside, expected;
    };

    const Case cases[] = {
        { { false, false }, { 5050, 9999, 1000 }, { 130, 777, 1000, 5050, 9999, 15321 } },
        { { true, false }, { 5050, 9999, 1037 }, { 130, 777, 1000, 5000, 10000, 15321 } },
        { { false, true }, { 5050, 9999, 1037 }, { 130, 777, 1000, 4840, 9960, 15321 } },
        { { true, true }, { 5050, 9999, 1037 }, { 130, 777, 1000, 4840, 9960, 15321 } },
        // REMOVE of the shown point nearest START, with points outside nearer to it.
        { { true, true }, take_slices::withoutNearest (take_slices::inside (before, start, end), start), { 130, 777, 9960, 15321 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "snap " << c.placement.snap << ", grid " << c.placement.grid);
        EXPECT_EQ (take_slices::placedChange (values, before, c.changedInside, start, end, c.placement), c.expected);
    }

    EXPECT_EQ (take_slices::inside (before, start, end), (std::vector<int> { 5050, 9999 }));

    // Neither played nor saved: the spans are those inside.
    const auto spans = take_slices::spansOf (take_slices::placedChange (values, before, {}, start, end, { true, true }), start, end);
    EXPECT_TRUE (spans.empty());
}

TEST (Slices, StateTextRoundTripsAndGarbageGivesNone)
{
    EXPECT_EQ (take_slices::fromText (take_slices::toText ({ 0, 17, 4096 })), (std::vector<int> { 0, 17, 4096 }));
    EXPECT_EQ (take_slices::fromText ("40,5,40"), (std::vector<int> { 5, 40 }));

    // One bad entry rejects the whole text, so "1,x,3" does not give 1 and 3. The long number is
    // all digits but does not fit into an int.
    for (const auto* garbage : { "1,x,3", "-4,5", "1,,2", "99999999999", "1e3" })
        EXPECT_TRUE (take_slices::fromText (garbage).empty()) << garbage;

    juce::StringArray many;
    for (int i = 0; i < 100; ++i)
        many.add (juce::String (i));
    // Each of the 100 numbers is valid by itself; it is their count that is refused, and the list
    // is dropped as a whole instead of being shortened.
    EXPECT_TRUE (take_slices::fromText (many.joinIntoString (",")).empty());
}

namespace
{
std::vector<int8_t> bodyOf (const juce::File& iff)
{
    juce::MemoryBlock block;
    iff.loadFileAsData (block);
    const auto* bytes = static_cast<const int8_t*> (block.getData());
    // A file of fewer than 104 bytes gives an empty body, as the range would otherwise run
    // backwards. Everything up to the end of the file is taken, so an extra byte there would show
    // as an extra value.
    return block.getSize() < 104 ? std::vector<int8_t> {} : std::vector<int8_t> (bytes + 104, bytes + block.getSize());
}

std::vector<int8_t> readWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return {};

    // Frames equal values only for one channel, which is what the slices are written as.
    std::vector<short> shorts ((size_t) info.frames);
    shorts.resize ((size_t) sf_read_short (handle, shorts.data(), (sf_count_t) shorts.size()));
    sf_close (handle);
    std::vector<int8_t> values;

    // libsndfile scales 8-bit data to the upper byte of a short, so dividing by 256 gives back the
    // exact value.
    for (const auto value : shorts)
        values.push_back ((int8_t) (value / 256));

    return values;
}

class SliceSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("slices", "");
        ASSERT_TRUE (folder.createDirectory());

        for (int i = 0; i < 3000; ++i)
            take.sample.push_back ((int8_t) ((i * 37) % 255 - 127));

        take.sampleRateHz = 8287.1377f;
        take.playStart = 100;
        // With END at 2400: slices of 401, 700 and 1199 values, and a point before START.
        take.slices = { 50, 100, 501, 1201 };
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    Take take;
};
} // namespace

TEST_F (SliceSave, EachFileHoldsItsSliceCutEvenWithSafeStart)
{
    ExportOptions options;
    options.end = 2400;
    options.safeStart = true;
    const auto result = slice_files::write (take, options, SampleFileFormat::iff, folder, "KICK", false);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;

    // The ends are exclusive. The slices of 401 and 1199 values lose their last one to become
    // even, so they stop at 500 and 2399, while 700 stays. The point at 50 lies before START and
    // gives no file.
    const std::vector<std::pair<int, int>> expected { { 100, 500 }, { 501, 1201 }, { 1201, 2399 } };
    ASSERT_EQ (result.written.size(), 4);
    EXPECT_EQ (result.written.getLast().getFileName(), "KICK_slices.txt");

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto file = result.written[(int) i];
        EXPECT_EQ (file.getFileName(), "KICK_0" + juce::String ((int) i + 1) + ".iff");
        std::vector<int8_t> values (take.sample.begin() + expected[i].first, take.sample.begin() + expected[i].second);
        // Safe start writes the first two values of each slice as zero, not just those of the
        // first slice.
        values[0] = values[1] = 0;
        EXPECT_EQ (bodyOf (file), values) << file.getFileName();
        EXPECT_EQ (readWithSndfile (file), values) << file.getFileName();
    }
}

TEST_F (SliceSave, RefusesAShortSliceAndAnExistingFileWritingNothing)
{
    take.slices = { 100, 501, 502 };
    // The slice from 501 to 502 holds a single value. It is refused before anything is written,
    // and the message counts slices from 1.
    auto result = slice_files::write (take, {}, SampleFileFormat::raw, folder, "KICK", false);
    EXPECT_EQ (result.error, "slice 02 is shorter than 2 values");

    take.slices = { 100, 501 };
    ASSERT_TRUE (slice_files::tableFile (folder, "KICK").replaceWithText ("mine"));
    result = slice_files::write (take, {}, SampleFileFormat::raw, folder, "KICK", false);
    EXPECT_TRUE (result.error.contains ("KICK_slices.txt exists"));
    // The table would be written last, yet its existing file stops the save before the first
    // slice: the folder still holds that one file, with its text unchanged.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (slice_files::tableFile (folder, "KICK").loadFileAsString(), "mine");
}

TEST_F (SliceSave, AFailedWriteStopsThereSaysWhichAndLeavesNoHalfFile)
{
    // A folder where the third file goes: it can never be replaced by a file.
    ASSERT_TRUE (slice_files::sliceFile (folder, "KICK", 2, SampleFileFormat::wav).createDirectory());
    take.slices = { 100, 501, 1201 };
    // Replacing is allowed here, so the folder in the way is not refused beforehand and the error
    // comes only when slice 2 is written, after slice 1 is complete.
    const auto result = slice_files::write (take, {}, SampleFileFormat::wav, folder, "KICK", true);

    EXPECT_TRUE (result.error.startsWith ("slice 02 not saved")) << result.error;
    ASSERT_EQ (result.written.size(), 1);
    // The first slice runs from 100 to 501 and is cut from 401 to 400 values. It stays in the
    // folder, as a later failure does not take back finished files.
    EXPECT_EQ (readWithSndfile (result.written[0]).size(), 400u);
    EXPECT_FALSE (slice_files::sliceFile (folder, "KICK", 3, SampleFileFormat::wav).exists());
    EXPECT_FALSE (slice_files::tableFile (folder, "KICK").exists());
    // The first slice, the folder in the way and nothing else: no temporary file is left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// A smaller kit over a larger one of the same name: refused without `replace` although
// none of its own files is there yet, and with it the old kit's other files (in any
// format, as they share the table) are gone once the new kit is whole.
TEST_F (SliceSave, ReplacingAKitRemovesTheOldKitsOtherFiles)
{
    take.slices = { 100, 501, 1201 };
    ASSERT_TRUE (slice_files::write (take, {}, SampleFileFormat::wav, folder, "KICK", false).error.isEmpty());
    ASSERT_EQ (slice_files::existingKit (folder, "KICK").size(), 4);

    take.slices = { 100 };
    const auto refused = slice_files::write (take, {}, SampleFileFormat::iff, folder, "KICK", false);
    EXPECT_TRUE (refused.error.contains ("exists (use --force")) << refused.error;
    EXPECT_EQ (slice_files::existingKit (folder, "KICK").size(), 4);

    EXPECT_EQ (slice_files::leftoversOf (1, SampleFileFormat::iff, folder, "KICK").size(), 3) << "the three WAV slices";
    const auto replaced = slice_files::write (take, {}, SampleFileFormat::iff, folder, "KICK", true);
    EXPECT_TRUE (replaced.error.isEmpty()) << replaced.error;
    const auto kit = slice_files::existingKit (folder, "KICK");
    ASSERT_EQ (kit.size(), 2);
    EXPECT_EQ (kit[0].getFileName(), "KICK_01.iff");
    EXPECT_EQ (kit[1].getFileName(), "KICK_slices.txt");
}
