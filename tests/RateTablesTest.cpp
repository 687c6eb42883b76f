#include "Engine/SamplerTables.h"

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

    const Case cases[] = {
        { 0, kRecordBufferSize, 131070, true },
        { 1, kRecordBufferSize, 130560, true },
        { 2, kRecordBufferSize, kRecordBufferSize, false },
        { 7, kRecordBufferSize, kRecordBufferSize, true },
        { -1, kRecordBufferSize, kRecordBufferSize, true },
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
