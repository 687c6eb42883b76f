// The callback's whole output, fixed as a hash over a long run of every mode, note, clock,
// gain, device rate and block shape: a change meant to make the callback faster must
// leave every output value, recorded value and play position bit for bit as it was.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testing_helpers;

namespace
{
struct Fnv1a
{
    void add (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            value = (value ^ static_cast<const uint8_t*> (data)[i]) * 1099511628211ull;
    }

    template <typename T>
    void add (T v)
    {
        add (&v, sizeof (v));
    }

    uint64_t value = 14695981039346656037ull;
};

/** A busy input from integers only, so every platform feeds the same floats. */
struct Input
{
    float next()
    {
        state = state * 1103515245u + 12345u;
        return (float) ((int) ((state >> 8) % 2001u) - 1000) / 1000.0f;
    }

    uint32_t state = 1;
};

enum class Run
{
    idle,
    monitoring,
    recording,
    playback
};

void runOne (Fnv1a& hash, Input& input, bool standalone, Run run, int note, bool pal, float gainDb, double deviceRate)
{
    auto p = makeProcessor (standalone);
    setParameter (*p, kParamNoteIdx, (float) note);
    setParameter (*p, kParamPalMode, pal ? 1.0f : 0.0f);
    setParameter (*p, kParamMicGain, gainDb);
    setParameter (*p, kParamOutGain, -gainDb * 0.5f);
    p->prepareToPlay (deviceRate, 512);
    p->setRecLimit ((int) TrackerLimit::Protracker);

    if (run == Run::monitoring)
        p->startMonitoring();
    else if (run == Run::recording)
        p->startRecording();
    else if (run == Run::playback)
    {
        std::vector<int8_t> values (3000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (int8_t) ((int) (i * 37 % 255) - 127);
        setSample (*p, values, rateForNote (note, pal));
        testing_helpers::setPlayStart (*p, 17);
        p->startPlayback();
    }

    // Odd shapes, one longer than the prepared size (split into sections), and mono.
    const int sizes[] = { 1, 7, 64, 333, 512, 1500, 63, 2 };
    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        const auto size = sizes[block % 8];
        const auto channels = block % 5 == 4 ? 1 : 2;
        juce::AudioBuffer<float> buffer (channels, size);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                buffer.setSample (c, i, input.next());

        p->processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            hash.add (buffer.getReadPointer (c), sizeof (float) * (size_t) size);

        hash.add (p->getRecordedCount());
        hash.add (p->getEngine().playPosition());
        hash.add (p->isPlaying());
    }

    if (run == Run::recording)
    {
        p->stopRecording();
        hash.add (p->getTake().sample.data(), p->getTake().sample.size());
    }
}
} // namespace

TEST (OutputHash, EveryModeNoteClockGainRateAndBlockShapeGivesTheRecordedOutput)
{
#if defined(_WIN32)
    // Gains go through std::pow, whose last bit may differ in another C library; the
    // hash was recorded with glibc's.
    GTEST_SKIP() << "the recorded hash is glibc's";
#endif
    Fnv1a hash;
    Input input;

    for (const auto standalone : { true, false })
        for (const auto run : { Run::idle, Run::monitoring, Run::recording, Run::playback })
            for (const auto note : { 0, 12, 23, 35 })
                for (const auto pal : { true, false })
                    for (const auto gainDb : { 0.0f, 6.5f, -20.0f })
                        for (const auto rate : { 22050.0, 44100.0, 96000.0 })
                            runOne (hash, input, standalone, run, note, pal, gainDb, rate);

    EXPECT_EQ (hash.value, 0x61e2b0a73cd9392aull);
}
