// The module writer's bytes, worked out by hand for a small kit, and what it refuses.

#include "Files/ModuleFile.h"
#include "Take/Take.h"

#include <gtest/gtest.h>

namespace
{
Take takeOf (int count, std::vector<int> slices = {})
{
    Take take;
    take.sampleNoteIndex = 12;
    take.sampleRateHz = 8287.1377f;
    take.sample.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
        take.sample[(size_t) i] = (int8_t) (i % 50 - 25);
    take.slices = std::move (slices);
    return take;
}

void put (std::vector<uint8_t>& bytes, size_t at, std::initializer_list<int> values)
{
    for (const auto value : values)
        bytes[at++] = (uint8_t) value;
}
} // namespace

// 1200 values at C2 (8287 Hz) cut at 0, 300, 600 and 900: 0, 36.2, 72.4 and 108.6 ms, 144.8
// in all. In ticks of 10 ms (tempo 250) after a first tick of 20 ms (tempo 125, where a
// module starts): ticks 0, 3, 6 and 10 of 13. Speed 6 to 4 would put two notes on one row;
// speed 3 gives rows 0, 1, 2 and 3 with a delay of 1 (ED1), the four rows' 12 ticks, and a
// last row of one tick (F01) that sets tempo 125 again (F7D) and jumps back (B00).
TEST (ModuleFile, AFourSliceKitIsTheModuleWorkedOutByHand)
{
    const auto take = takeOf (1200, { 0, 300, 600, 900 });
    juce::String error;
    const auto bytes = module_file::encode (take, {}, false, "kit.mod", error);
    ASSERT_TRUE (error.isEmpty()) << error;

    std::vector<uint8_t> expected (1084 + 1024 + 1200, 0);
    put (expected, 0, { 'k', 'i', 't', '.', 'm', 'o', 'd' });

    for (int i = 0; i < 31; ++i)
    {
        const auto at = (size_t) (20 + 30 * i);
        expected[at + 29] = 1; // no loop: a repeat of one word

        if (i < 4)
        {
            put (expected, at, { 'k', 'i', 't', '_', '0', '1' + i, '.', 'i', 'f', 'f' });
            put (expected, at + 22, { 0, 150, 0, 64 });
        }
    }

    put (expected, 950, { 1, 127, 0 });
    put (expected, 1080, { 'M', '.', 'K', '.' });
    const auto cell = [&expected] (int row, int channel, std::initializer_list<int> values) { put (expected, (size_t) (1084 + 16 * row + 4 * channel), values); };
    // Period 428 (0x1ac) is C-2, sample N in the high and low nibbles.
    cell (0, 0, { 0x01, 0xac, 0x10, 0x00 });
    cell (0, 1, { 0, 0, 0x0f, 3 });
    cell (0, 2, { 0, 0, 0x0f, 250 });
    cell (1, 0, { 0x01, 0xac, 0x20, 0x00 });
    cell (2, 0, { 0x01, 0xac, 0x30, 0x00 });
    cell (3, 0, { 0x01, 0xac, 0x4e, 0xd1 });
    cell (4, 1, { 0, 0, 0x0f, 1 });
    cell (4, 2, { 0, 0, 0x0f, 125 });
    cell (4, 3, { 0, 0, 0x0b, 0 });

    for (size_t i = 0; i < 1200; ++i)
        expected[1084 + 1024 + i] = (uint8_t) take.sample[i];

    EXPECT_EQ (bytes, expected);
}

// The whole take with its loop: sample 1 named as its IFF, the loop in words, and on the
// grid each slice's page as 9xx (none for the slice at START, where 900 would repeat the
// last offset).
TEST (ModuleFile, TheWholeTakeCarriesItsLoopAndTheGridItsOffsets)
{
    auto take = takeOf (20000, { 0, 2560, 5120 });
    juce::String error;
    ExportOptions looped;
    looped.loopStart = 10001;
    const auto whole = module_file::encode (take, looped, true, "loop.mod", error);
    ASSERT_TRUE (error.isEmpty()) << error;

    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (whole.data() + 20), 8), "loop.iff");
    EXPECT_EQ (whole[42] << 8 | whole[43], 10000) << "length in words";
    EXPECT_EQ (whole[46] << 8 | whole[47], 5000) << "the loop from value 10000, an even count in";
    EXPECT_EQ (whole[48] << 8 | whole[49], 5000);
    EXPECT_EQ (whole[50] << 8 | whole[51], 0) << "one sample only";

    const auto song = module_file::songOf (take, looped, true, error);
    ASSERT_EQ (song.notes.size(), 3u);
    EXPECT_EQ (song.notes[0].offsetPage, 0);
    EXPECT_EQ (song.notes[1].offsetPage, 10);
    EXPECT_EQ (song.notes[2].offsetPage, 20);
    EXPECT_EQ (song.speed, 1) << "a 9xx leaves no room for a delay";
}

TEST (ModuleFile, WhatAModuleCannotHoldIsRefusedInWords)
{
    std::vector<int> many;
    for (int i = 0; i < 32; ++i)
        many.push_back (i * 512);

    struct Case
    {
        const char* what;
        Take take;
        bool grid;
        const char* refusal;
    };

    const Case cases[] = {
        { "32 slices", takeOf (20000, many), false, "32 slices, more than the 31 samples a module holds (with 9XX GRID they play from one)" },
        { "32 slices on the grid", takeOf (20000, many), true, "" },
        { "a take over 131070 values", takeOf (131072), false, "the take holds 131072 values, more than the 131070 a module's sample holds" },
        { "a slice over 131070 values", takeOf (140000, { 0, 139000 }), false, "slice 01 holds 139000 values, more than the 131070 a module's sample holds" },
        { "a slice past 9FF", takeOf (70000, { 0, 65536 }), true, "slice 02 starts past 9FF, where no 9xx reaches" },
        { "the last page", takeOf (70000, { 0, 65280 }), true, "" },
        { "no take", takeOf (0), false, "there is no take" },
        { "one value", takeOf (1), false, "fewer than 2 values to save" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        const auto bytes = module_file::encode (c.take, {}, c.grid, "x.mod", error);
        EXPECT_EQ (error, juce::String (c.refusal));
        EXPECT_EQ (bytes.empty(), error.isNotEmpty());
    }
}
