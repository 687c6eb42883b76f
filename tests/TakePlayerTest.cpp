#include "Engine/TakePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The player's own definition, a sample at a time: the position in 32.32 fixed point, the
// value there and the next (the loop's start after the last), the fraction between them.
struct PlayedBySample
{
    int64_t at, step;

    float next (const std::vector<float>& values, int loopStart)
    {
        const auto size = (int64_t) values.size();
        auto pos = at >> 32;

        if (pos >= size)
        {
            const auto loopLength = (size - loopStart) << 32;
            at -= ((at - (size << 32)) / loopLength + 1) * loopLength;
            pos = at >> 32;
        }

        const auto a = values[(size_t) pos];
        const auto b = values[(size_t) (pos + 1 < size ? pos + 1 : loopStart)];
        const auto frac = (float) (at & 0xffffffff) * (float) (1.0 / 4294967296.0);
        at += step;
        return a + (b - a) * frac;
    }
};
} // namespace

// However many samples a section asks for, and at rates below and above one value a
// sample, playback plays every sample exactly as the one-sample definition does: through
// the take's end into its loop, over many sections, sixteen or four at a time or one.
TEST (TakePlayer, EverySamplePlaysBetweenItsTwoValuesWhateverTheRateAndSections)
{
    std::vector<float> values (3001);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) ((int) ((i * 37 + i * i * 11) % 255) - 127) / 127.0f;

    const struct
    {
        double valuesPerSample, from;
        int sectionLength;
    } cases[] = {
        { 8287.1377 / 48000.0, 0.0, 64 },
        { 31677.389 / 44100.0, 2.75, 37 },
        { 0.999999, 10.5, 1000 },
        { 1.0e-3, 2999.5, 16 }, // near the end, into the loop
        { 1.7, 0.0, 48 },       // above one value a sample
        { 8363.4229 / 96000.0, 1.0, 5 },
    };

    PlaySources::Source source;
    source.values = values.data();
    source.size = (int) values.size();
    source.valueCount = source.size;
    source.loopStart = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.valuesPerSample);
        TakePlayer player;
        player.prepare (1024);
        player.moveTo (c.from);
        PlayedBySample bySample { std::llround (c.from * 4294967296.0), std::llround (c.valuesPerSample * 4294967296.0) };

        for (int section = 0; section < 40; ++section)
        {
            ASSERT_EQ (player.play (source, c.valuesPerSample, c.sectionLength), c.sectionLength);

            for (int i = 0; i < c.sectionLength; ++i)
                ASSERT_EQ (player.played()[i], bySample.next (values, source.loopStart)) << "section " << section << ", sample " << i;
        }
    }
}
