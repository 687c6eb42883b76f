#include "Machine/SamplerTables.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct RateCase
{
    int noteIndex;
    bool pal;
    float expectedHz;
    const char* expectedName;
};

// Worked values in single precision; out-of-range indices use the nearest end of the table.
const RateCase rateCases[] = {
    { 0, true, 4143.5688f, "C1" },
    { 0, false, 4181.7114f, "C1" },
    { 12, true, 8287.1377f, "C2" },
    { 12, false, 8363.4229f, "C2" },
    { 13, true, 3546895.0f / 404.0f, "C#2" },
    { 24, true, 16574.275f, "C3" },
    { 24, false, 16726.846f, "C3" },
    { 35, true, 31388.451f, "B3" },
    { 35, false, 31677.389f, "B3" },
    { -3, true, 4143.5688f, "C1" },
    { 40, false, 31677.389f, "B3" },
};
} // namespace

TEST (RateTables, RatesAndNamesFollowTheWorkedValues)
{
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (c.noteIndex);
        EXPECT_FLOAT_EQ (rateForNote (c.noteIndex, c.pal), c.expectedHz);
        EXPECT_EQ (std::string (noteNameFor (c.noteIndex)), c.expectedName);
    }

    // Every rate to the bit the one division at run time gives: the takes' rates, the
    // converter's step and the saved files' rate fields all come from them.
    volatile float palClock = kPalClock, ntscClock = kNtscClock;

    for (int i = 0; i < kNumNotes; ++i)
    {
        EXPECT_EQ (rateForNote (i, true), palClock / (float) kPeriodTable[(size_t) i]) << i;
        EXPECT_EQ (rateForNote (i, false), ntscClock / (float) kPeriodTable[(size_t) i]) << i;
    }
}

// The one table checked against a copy of itself: the machine's periods are the
// specification (the trackers' finetune-0 table, C1 to B3), so the copy is that table as
// the trackers print it, not something worked out from the code.
TEST (RateTables, PeriodsAreTheTrackersTable)
{
    const int periods[] = { 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, //
                            428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, //
                            214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113 };

    for (int i = 0; i < kNumNotes; ++i)
        EXPECT_EQ (kPeriodTable[(size_t) i], periods[i]) << kNoteNames[(size_t) i];

    EXPECT_EQ (kPalClock, 3546895.0f);
    EXPECT_EQ (kNtscClock, 3579545.0f);
}

TEST (RateTables, TableIsOrderedAndNamedByOctave)
{
    const char* letters[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int i = 0; i < kNumNotes; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (std::string (kNoteNames[(size_t) i]), std::string (letters[i % 12]) + std::to_string (1 + i / 12));

        if (i >= 12)
            EXPECT_NEAR (kPeriodTable[(size_t) i] * 2, kPeriodTable[(size_t) i - 12], 1) << "an octave halves the period";
    }
}

TEST (RateTables, TrackerMaximumPerLimitAndCapacity)
{
    struct Case
    {
        int limit;
        int capacity;
        int maximum;
        bool ends;
    };

    // The trackers' limits as users are told them: ProTracker 131070 values, Oktalyzer
    // 130560, OctaMED the longest take, 960000.
    const Case cases[] = {
        { 0, 960000, 131070, true },
        { 1, 960000, 130560, true },
        { 2, 960000, 960000, false },
        { 7, 960000, 960000, true },
        { -1, 960000, 960000, true },
        { 0, 1000, 1000, true },
        { 0, 0, 0, true },
        { 1, 0, 0, true },
        { 2, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.limit) + " / " + std::to_string (c.capacity));
        EXPECT_EQ (trackerMaximum (c.limit, c.capacity), c.maximum);
        EXPECT_EQ (trackerMaximumEndsRecording (c.limit), c.ends);
    }
}
