#include "Engine/VectorHold.h"
#include "EngineTestHelpers.h"
#include "Files/SampleFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace testing_helpers;

TEST (Quantisation, RoundsTiesToEvenAndClamps)
{
    struct Case
    {
        float input;
        int expected;
    };

    const Case cases[] = {
        { 63.5f / 127.0f, 64 },
        { 1.5f / 127.0f, 2 },
        { 2.5f / 127.0f, 2 },
        { -0.5f / 127.0f, 0 },
        { 0.5f, 64 },
        { 2.0f, 127 },
        { -3.0f, -127 },
        { 1.0f, 127 },
        { -1.0f, -127 },
        { 0.0f, 0 },
        { std::numeric_limits<float>::infinity(), 127 },
        { -std::numeric_limits<float>::infinity(), -127 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { -std::numeric_limits<float>::quiet_NaN(), 0 },
        { -2.5f / 127.0f, -2 },
        { 126.5f / 127.0f, 126 },
        { -0.0f, 0 },
        { std::numeric_limits<float>::denorm_min(), 0 },
        { 0.49f / 127.0f, 0 },
        { 0.51f / 127.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (quantiseTo8Bit (c.input), c.expected);
    }
}

class AudioCallback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (true);
        processor->prepareToPlay (44100.0, 512);
    }

    void useDeviceRateAndNote (double deviceRate, int noteIndex)
    {
        setParameter (*processor, kParamNoteIdx, (float) noteIndex);
        processor->prepareToPlay (deviceRate, 512);
    }

    std::vector<float> playChannel (int numSamples, int channel = 0)
    {
        const auto out = runConstantBlock (*processor, 0.3f, numSamples);
        return { out.getReadPointer (channel), out.getReadPointer (channel) + numSamples };
    }

    // Monitors a mono ramp, i * step at sample i, and returns what came out.
    juce::AudioBuffer<float> monitorRamp (int numSamples, float step)
    {
        processor->startMonitoring();
        juce::AudioBuffer<float> ramp (1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            ramp.setSample (0, i, (float) i * step);
        juce::MidiBuffer midi;
        processor->processBlock (ramp, midi);
        return ramp;
    }

    std::unique_ptr<VexelSamplerAudioProcessor> processor;
};

namespace
{
// A section for the holds: the converter's rate and phase, and the samples it holds.
struct HoldCase
{
    double ticksPerSample, startTicks;
    int from, to;

    SectionConverter converter() const
    {
        const auto startPhase = (uint64_t) (startTicks * (double) converter_phase::one);
        return { startPhase, 0.25f, converter_phase::fromTicks (ticksPerSample) };
    }
};

// Values that change at nearly every sample, across the whole 8-bit range.
std::vector<int> quantisedForHolds()
{
    std::vector<int> quantised (3000);
    for (size_t i = 0; i < quantised.size(); ++i)
        quantised[i] = (int) ((i * 97 + i * i * 13) % 255) - 127;

    return quantised;
}
} // namespace

// A section's hold keeps its phase unmasked through runs of samples: it must tick, hold,
// find the largest value and end on the phase exactly as the converter a sample at a time
// does, across the runs' ends and above the device's rate.
TEST (SectionConverterHold, HoldsAsTheConverterDoesASampleAtATime)
{
    const HoldCase cases[] = {
        { 8287.1377 / 48000.0, 0.0, 0, 64 },
        { 28867.0 / 44100.0, 0.999999, 5, 3000 }, // across two of the runs' ends
        { 1.0e-9, 0.9999999999, 0, 2500 },        // one tick, late
        { 1.0, 0.5, 0, 100 },                     // a tick every sample
        { 2.7, 0.3, 3, 80 },                      // several ticks a sample
        { 0.5, 0.0, 10, 10 },                     // nothing to hold
    };

    const auto quantised = quantisedForHolds();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticksPerSample);
        auto bySample = c.converter();
        auto held = bySample;
        std::vector<float> expected (quantised.size(), -9.0f), got (quantised.size(), -9.0f);

        for (int i = c.from; i < c.to; ++i)
        {
            bySample.next (quantised[(size_t) i]);
            expected[(size_t) i] = bySample.held;
        }

        held.hold (quantised.data(), got.data(), c.from, c.to);
        EXPECT_EQ (got, expected);
        EXPECT_EQ (held.phase, bySample.phase);
        EXPECT_EQ (held.held, bySample.held);
        EXPECT_EQ (held.largest, bySample.largest);
    }
}

// Sixteen samples at a time, the vector hold must hold, tick, record and end exactly as the
// converter a sample at a time: sections shorter than a round, with a part round at the
// end, starting mid-buffer, a tick on a round's first and last lanes, and rates from one
// tick in hundreds of samples to one in almost every sample.
TEST (SectionConverterHold, TheVectorHoldHoldsAndRecordsAsTheConverterDoes)
{
    if (! VectorHold::available())
        GTEST_SKIP() << "the processor has no AVX-512";

    const HoldCase cases[] = {
        { 8287.1377 / 48000.0, 0.0, 0, 64 },
        { 28867.0 / 44100.0, 0.999999, 5, 3000 },
        { 1.0e-9, 0.9999999999, 0, 2500 },
        { 0.999999, 0.5, 0, 100 }, // a tick in almost every sample
        { 4143.0 / 192000.0, 0.3, 3, 80 },
        { 0.5, 0.0, 10, 10 },                    // nothing to hold
        { 0.5, 0.5, 7, 8 },                      // one sample, which ticks
        { 1.0 / 16.0, 0.0, 0, 37 },              // ticks on the rounds' last lanes
        { 1.0 / 16.0, 1.0 - 1.0 / 16.0, 0, 37 }, // ... and on their first
        { 0.3, 0.9, 1, 17 },
    };

    const auto quantised = quantisedForHolds();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticksPerSample);
        auto bySample = c.converter();
        auto byVector = bySample;
        auto recordingByVector = bySample;
        std::vector<float> expected (quantised.size(), -9.0f), got (quantised.size(), -9.0f), recordedGot (quantised.size(), -9.0f);
        std::vector<int8_t> expectedTake (2, 99), take (quantised.size() + 2, 99);

        for (int i = c.from; i < c.to; ++i)
        {
            const auto phaseBefore = bySample.phase;
            bySample.next (quantised[(size_t) i]);
            expected[(size_t) i] = bySample.held;

            if (phaseBefore + bySample.step >= converter_phase::one)
                expectedTake.push_back ((int8_t) quantised[(size_t) i]);
        }

        const auto expectedRecorded = (int) expectedTake.size();
        expectedTake.resize (take.size(), 99);
        auto none = 0;
        VectorHold::hold (byVector, quantised.data(), got.data(), c.from, c.to, nullptr, none);
        auto recorded = 2;
        VectorHold::hold (recordingByVector, quantised.data(), recordedGot.data(), c.from, c.to, take.data(), recorded);

        EXPECT_EQ (got, expected);
        EXPECT_EQ (recordedGot, expected);
        EXPECT_EQ (none, 0);

        for (const auto* converter : { &byVector, &recordingByVector })
        {
            EXPECT_EQ (converter->phase, bySample.phase);
            EXPECT_EQ (converter->held, bySample.held);
            EXPECT_EQ (converter->largest, bySample.largest);
        }

        // Each ticked value once, in order, after the values already there; nothing past them.
        EXPECT_EQ (take, expectedTake);
        EXPECT_EQ (recorded, expectedRecorded);
    }
}

// The scope's ring is written in runs up to its end: blocks of odd and even lengths,
// across the ring's end, leave it holding the monitored stream as it went out.
TEST_F (AudioCallback, TheScopeHoldsTheMonitoredStreamWhateverTheBlocks)
{
    processor->startMonitoring();
    std::vector<float> sent;
    long position = 0;

    for (const auto length : { 1, 3, 64, 5, 2, 7, 511, 33, 500, 1, 1 })
    {
        juce::AudioBuffer<float> buffer (2, length);
        for (int i = 0; i < length; ++i, ++position)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.9f * std::sin ((float) position * 0.05f));

        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        sent.insert (sent.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }

    ASSERT_EQ (processor->getEngine().scopeWritePosition(), (int) sent.size());
    for (int back = 1; back <= (int) sent.size(); ++back)
        ASSERT_EQ (processor->getEngine().scopeValue (((int) sent.size() - back + kScopeSize) % kScopeSize), sent[sent.size() - (size_t) back]) << back;

    // Round the ring's end: the last values are there, each once.
    for (int block = 0; block < 9; ++block)
        runConstantBlock (*processor, 0.25f * (float) (block % 3), 511);
    const auto end = processor->getEngine().scopeWritePosition();
    EXPECT_EQ (end, ((int) sent.size() + 9 * 511) % kScopeSize);
    EXPECT_EQ (processor->getEngine().scopeValue ((end + kScopeSize - 1) % kScopeSize), 64.0f / 127.0f);
}

TEST_F (AudioCallback, MonitoringHoldsQuantisedInputBetweenTicks)
{
    processor->startMonitoring();
    const auto out = runConstantBlock (*processor, 0.5f, 64);

    // step = 8287.1377 / 44100: the first tick comes at the sixth device sample.
    const auto expected = 64.0f / 127.0f;

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (out.getSample (c, i), 0.0f) << "before the first tick, sample " << i;
        for (int i = 5; i < 64; ++i)
            EXPECT_EQ (out.getSample (c, i), expected) << "sample " << i;
    }

    EXPECT_FLOAT_EQ (processor->getEngine().inputPeak(), expected);

    // Ticks are 5 or 6 device samples apart: a ramp input shows where each tick lands.
    const auto ramp = monitorRamp (200, 1.0f / 200.0f);

    int lastChange = -1;
    for (int i = 1; i < 200; ++i)
    {
        if (ramp.getSample (0, i) != ramp.getSample (0, i - 1))
        {
            if (lastChange >= 0)
            {
                EXPECT_TRUE (i - lastChange == 5 || i - lastChange == 6) << "gap at " << i;
            }
            lastChange = i;
        }
    }
    EXPECT_GT (lastChange, 150);
}

TEST_F (AudioCallback, OutputGainAppliesToMonitorButNotToTheScope)
{
    setParameter (*processor, kParamOutGain, -6.0f);
    processor->startMonitoring();
    const auto out = runConstantBlock (*processor, 0.5f, 64);

    const auto held = 64.0f / 127.0f;
    EXPECT_FLOAT_EQ (out.getSample (1, 63), held * juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_FLOAT_EQ (processor->getEngine().scopeValue (63), held);
    EXPECT_EQ (processor->getEngine().scopeWritePosition(), 64);
}

TEST_F (AudioCallback, MonoTakesFullLevelAndOppositeStereoCancels)
{
    processor->startMonitoring();
    auto mono = runConstantBlock (*processor, 0.5f, 64, 1);
    EXPECT_EQ (mono.getSample (0, 63), 64.0f / 127.0f);

    processor->startMonitoring();
    juce::AudioBuffer<float> stereo (2, 64);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (0), 1.0f, 64);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (1), -1.0f, 64);
    juce::MidiBuffer midi;
    processor->processBlock (stereo, midi);
    EXPECT_EQ (stereo.getSample (0, 63), 0.0f);
    EXPECT_EQ (stereo.getSample (1, 63), 0.0f);
}

TEST_F (AudioCallback, IdleIsSilentStandaloneAndPassesThroughInAHost)
{
    auto standaloneOut = runConstantBlock (*processor, 0.4f, 128);
    EXPECT_EQ (standaloneOut.getMagnitude (0, 128), 0.0f);

    auto hosted = makeProcessor (false);
    hosted->prepareToPlay (44100.0, 512);
    auto hostOut = runConstantBlock (*hosted, 0.4f, 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (hostOut.getSample (c, i), 0.4f);

    // The scope sees the degraded input in every mode: 0.4 x 127 = 50.8, value 51.
    EXPECT_EQ (hosted->getEngine().scopeValue (127), 51.0f / 127.0f);
}

TEST_F (AudioCallback, NonFiniteInputNeverCorruptsTheStream)
{
    processor->startRecording();
    juce::AudioBuffer<float> buffer (2, 512);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };

    for (int i = 0; i < 512; ++i)
    {
        buffer.setSample (0, i, specials[i % 3]);
        buffer.setSample (1, i, i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.1f);
    }

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::abs (buffer.getSample (0, i)) <= 1.0f) << i;

    const auto count = processor->getRecordedCount();
    ASSERT_GT (count, 80);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (ProcessorTestAccess::recorded (*processor, i) >= -127 && ProcessorTestAccess::recorded (*processor, i) <= 127);
    EXPECT_TRUE (std::isfinite (processor->getEngine().inputPeak()));
}

TEST_F (AudioCallback, TrackerLimitsEndRecordingsAtExactCounts)
{
    struct Case
    {
        int limit;
        int expectedCount;
        bool ends;
    };

    // A limit out of the three is refused: the one before stays (OCTAMED here).
    const Case cases[] = { { 0, 131070, true }, { 1, 130560, true }, { 2, 960000, false }, { 5, 960000, false }, { -1, 960000, false } };

    useDeviceRateAndNote (22050.0, 35); // every device sample is a tick

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        processor->setRecLimit (c.limit);
        processor->startRecording();
        runConstantSamples (*processor, 0.5f, 970000, 500);

        EXPECT_EQ (processor->getRecordedCount(), c.expectedCount);
        EXPECT_EQ (processor->getEngineState().limitEnded, c.ends);
        EXPECT_EQ ((int) processor->getMode(), (int) (c.ends ? EngineMode::Idle : EngineMode::Recording));

        processor->stopRecording();
        EXPECT_EQ ((int) processor->getTake().sample.size(), c.expectedCount);
        EXPECT_EQ (processor->getTake().sample.back(), 64);
    }
}

TEST_F (AudioCallback, ARecordingAboveTheDeviceRateHoldsEveryTickOfItsRate)
{
    // B3 on the PAL clock is 3546895 / 113 = 31388.45 Hz: a second of a 22.05 kHz device
    // must give 31388 values, or the file labelled 31388 Hz plays 1.42 times too fast.
    useDeviceRateAndNote (22050.0, 35);
    processor->startRecording();
    juce::AudioBuffer<float> buffer (2, 441);
    juce::MidiBuffer midi;

    for (int block = 0; block < 50; ++block)
    {
        for (int i = 0; i < 441; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (block * 441 + i) / 22050.0f - 0.5f);

        processor->processBlock (buffer, midi);
    }

    processor->stopRecording();
    ASSERT_EQ (processor->getTake().sample.size(), 31388u);
    EXPECT_FLOAT_EQ (processor->getTake().sampleRateHz, 31388.451f);

    // A device sample held for several ticks is repeated; the ramp still rises throughout.
    EXPECT_EQ (processor->getTake().sample.front(), -64); // the first device sample, -0.5: -63.5 rounds to even
    EXPECT_EQ (processor->getTake().sample.back(), 63);
    EXPECT_TRUE (std::is_sorted (processor->getTake().sample.begin(), processor->getTake().sample.end()));

    // The monitored stream stays one value per device sample.
    runConstantSamples (*processor, 0.25f, 441, 441);
    EXPECT_FLOAT_EQ (processor->getEngine().scopeValue ((size_t) (processor->getEngine().scopeWritePosition() + kScopeSize - 1) % kScopeSize), 32.0f / 127.0f);
}

// Far below the note's rate (thousands of ticks a device sample) every sample still takes
// its input and nothing overflows.
TEST_F (AudioCallback, ADeviceFarBelowTheNotesRateHoldsEachInputSample)
{
    for (const auto deviceRate : { 8000.0, 4.0, 0.001 })
    {
        SCOPED_TRACE (deviceRate);
        useDeviceRateAndNote (deviceRate, 35);
        const auto ramp = monitorRamp (64, 1.0f / 127.0f);

        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (ramp.getSample (0, i), (float) i / 127.0f) << "sample " << i;
    }
}

TEST_F (AudioCallback, RecordingIsTheMonitoredStream)
{
    processor->startRecording();
    juce::AudioBuffer<float> buffer (2, 512);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, std::sin ((float) i * 0.05f));
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // The held stream (seen through the scope ring) and the stored values are the same
    // sequence: compare them with repeats folded.
    ASSERT_EQ (processor->getRecordedCount(), 96); // floor (512 * 8287.1377 / 44100)

    std::vector<int> heldRuns, storedRuns;
    for (int i = 0; i < 512; ++i)
    {
        const auto q = juce::roundToInt (processor->getEngine().scopeValue (i) * 127.0f);
        if (i >= 5 && (heldRuns.empty() || heldRuns.back() != q)) // the first tick is at sample 5
            heldRuns.push_back (q);
    }
    for (int i = 0; i < 96; ++i)
    {
        const int q = ProcessorTestAccess::recorded (*processor, i);
        if (storedRuns.empty() || storedRuns.back() != q)
            storedRuns.push_back (q);
    }

    EXPECT_GT (storedRuns.size(), 60u);
    EXPECT_EQ (heldRuns, storedRuns);
}

TEST_F (AudioCallback, PlaybackInterpolatesAtTheSampleRateAndStops)
{
    struct Case
    {
        const char* what;
        std::vector<int8_t> values;
        float rateHz;
        int playStart;
        std::vector<float> expected; // then silence
    };

    // PLAY plays what a save writes: START to the end cut to an even count.
    const Case cases[] = {
        { "at the device rate", { 127, -127, 0, 0 }, 44100.0f, 0, { 1.0f, -1.0f, 0.0f } },
        { "at half the device rate", { 127, -127, 0, 0 }, 22050.0f, 0, { 1.0f, 0.0f, -1.0f, -0.5f, 0.0f, 0.0f } },
        { "from the last two values, half rate", { 127, -127, 0, 0 }, 22050.0f, 2, { 0.0f, 0.0f } },
        { "from the middle, the odd last value left out", { 127, -127, 0, 64 }, 44100.0f, 1, { -1.0f, 0.0f } },
        { "the last value held, a quarter rate", { 0, 0, 0, 127 }, 11025.0f, 2, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "a START past the end: one value, nothing a file would hold", { 10, 20, 30 }, 8000.0f, 3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setSample (*processor, c.values, c.rateHz);
        testing_helpers::setPlayStart (*processor, c.playStart);
        processor->startPlayback();
        EXPECT_TRUE (processor->isPlaying());
        const auto out = playChannel (16, 1);

        for (size_t i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ (out[i], i < c.expected.size() ? c.expected[i] : 0.0f) << "sample " << i;

        EXPECT_FALSE (processor->isPlaying());
    }
}

// END at START, or one value after it, with the tools open: nothing a file would hold,
// so PLAY plays silence and stops (the part's length was once shifted as a negative).
TEST_F (AudioCallback, PlaybackOfNothingBetweenStartAndEndIsSilence)
{
    processor->setToolsOpen (true);

    for (const auto end : { 0, 1 })
    {
        SCOPED_TRACE (end);
        setSample (*processor, { 100, 100, 100, 100 }, 22050.0f);
        testing_helpers::changeMarkers (*processor, [end] (Take& t) { t.end = end; });
        processor->startPlayback();
        const auto out = playChannel (16, 1);

        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ (out[i], 0.0f) << "sample " << i;

        EXPECT_FALSE (processor->isPlaying());
    }
}

// With SAFE START on, a file without a loop starts with two zeros: PLAY plays them too.
// At the device's rate each output sample is one value, so PLAY and the IFF's BODY compare
// value for value.
TEST_F (AudioCallback, PlaybackWithSafeStartPlaysWhatTheFileHolds)
{
    processor->setToolsOpen (true);
    setSample (*processor, { 50, 60, 70, 80, 90, 100, 110 }, 44100.0f);
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.playStart = 1;
        t.safeStart = true;
    });

    const auto file = juce::File::createTempFile (".iff");
    ASSERT_TRUE (writeIffFile (processor->getTake(), file, exportOptionsFor (processor->getTake(), processor->getTools())));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    file.deleteFile();
    const auto* body = static_cast<const int8_t*> (bytes.getData()) + bytes.getSize() - 6;
    ASSERT_EQ (std::vector<int8_t> (body, body + 6), (std::vector<int8_t> { 0, 0, 80, 90, 100, 110 }));

    processor->startPlayback();
    const auto out = playChannel (8, 1);

    for (size_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ (out[i], (float) body[i] / 127.0f) << "value " << i;

    // With a loop the file has no safe start, and neither has PLAY.
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.loopOn = true;
        t.loopStart = 3;
    });
    processor->startPlayback();
    EXPECT_FLOAT_EQ (playChannel (1, 1)[0], 60.0f / 127.0f);
}

TEST_F (AudioCallback, PlaybackAppliesOutputGainAndHostKeepsInputAfterTheEnd)
{
    auto hosted = makeProcessor (false);
    hosted->prepareToPlay (44100.0, 512);
    setParameter (*hosted, kParamOutGain, 6.0f);
    setSample (*hosted, { 127, 127 }, 44100.0f);
    hosted->startPlayback();

    const auto out = runConstantBlock (*hosted, 0.25f, 4);
    const auto gain = juce::Decibels::decibelsToGain (6.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), gain);
    EXPECT_FLOAT_EQ (out.getSample (1, 1), gain);
    EXPECT_EQ (out.getSample (0, 2), 0.25f);
    EXPECT_EQ (out.getSample (1, 3), 0.25f);
}

TEST_F (AudioCallback, MonitoringFreezesPlayback)
{
    setSample (*processor, std::vector<int8_t> (1000, 50), 22050.0f);
    testing_helpers::setPlayStart (*processor, 10);
    processor->startPlayback();
    processor->startMonitoring();
    runConstantSamples (*processor, 0.1f, 2048);

    EXPECT_EQ (processor->getEngine().playPosition(), 10);
    EXPECT_TRUE (processor->isPlaying());

    processor->stopMonitoring();
    playChannel (100);
    EXPECT_EQ (processor->getEngine().playPosition(), 60);
}

TEST_F (AudioCallback, InputPeakFollowsTheLatestBlock)
{
    runConstantBlock (*processor, -1.0f, 64);
    EXPECT_EQ (processor->getEngine().inputPeak(), 1.0f);

    processor->startMonitoring(); // the held value returns to 0 and no tick comes in 4 samples
    runConstantBlock (*processor, 0.0f, 4);
    EXPECT_EQ (processor->getEngine().inputPeak(), 0.0f);
}

TEST_F (AudioCallback, OddBlockShapesAreSafe)
{
    processor->prepareToPlay (44100.0, 32);
    processor->startRecording();

    juce::AudioBuffer<float> none (0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (none, midi);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->getRecordedCount(), 0);

    // Ten times the promised block size, with six channels: processed in pieces.
    auto out = runConstantBlock (*processor, 0.5f, 640, 6);
    EXPECT_EQ (processor->getRecordedCount(), 120); // floor (640 * 0.18791)
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ (out.getSample (c, 639), 64.0f / 127.0f);
    EXPECT_EQ (processor->getEngine().scopeWritePosition(), 640);
}

TEST_F (AudioCallback, DeviceRestartKeepsTheRecordingSoFar)
{
    processor->startRecording();
    runConstantSamples (*processor, 0.5f, 5120);
    const auto before = processor->getRecordedCount();
    ASSERT_GT (before, 900);

    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->getRecordedCount(), before);
    EXPECT_EQ (ProcessorTestAccess::inputPhase (*processor), 0.0);
    EXPECT_EQ (ProcessorTestAccess::heldSample (*processor), 0.0f);

    runConstantSamples (*processor, -0.5f, 2560, 256);
    processor->stopRecording();
    ASSERT_GT ((int) processor->getTake().sample.size(), before + 400);
    EXPECT_EQ (processor->getTake().sample[(size_t) before - 1], 64);
    EXPECT_EQ (processor->getTake().sample[(size_t) before], -64);
}

TEST_F (AudioCallback, DeviceRestartKeepsARecordingEndedAtTheLimit)
{
    useDeviceRateAndNote (22050.0, 35);
    processor->setRecLimit ((int) TrackerLimit::Protracker);
    processor->startRecording();
    runConstantSamples (*processor, 0.5f, 140000, 500);
    ASSERT_TRUE (processor->getEngineState().limitEnded);

    processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (processor->getEngineState().limitEnded);
    processor->stopRecording();
    EXPECT_EQ (processor->getTake().sample.size(), 131070u);
}

// Minutes at B3 on a device slower than the note must leave nothing behind: C1 chosen
// next takes its own count of values a second from its first tick. The input changes value
// at every device sample (and differs from its neighbours up to five apart), so every tick
// changes what the output holds and the changes count the ticks.
TEST_F (AudioCallback, ANoteBelowTheDeviceRateTicksAtItsRateAfterMinutesAboveIt)
{
    for (const auto deviceRate : { 16000.0, 22050.0 })
    {
        SCOPED_TRACE (deviceRate);
        useDeviceRateAndNote (deviceRate, 35);
        processor->startMonitoring();
        const auto rate = (int) deviceRate;
        juce::AudioBuffer<float> buffer (2, 500);
        juce::MidiBuffer midi;
        long frame = 0;
        float last = 2.0f;
        int changes = 0;

        // Counts over exactly `seconds` of device samples.
        const auto run = [&] (int seconds, bool count) {
            for (const auto end = frame + (long) seconds * rate; frame < end; frame += 500)
            {
                for (int i = 0; i < 500; ++i)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample (c, i, (float) ((frame + i) * 37 % 255 - 127) / 127.0f);

                processor->processBlock (buffer, midi);

                for (int i = 0; count && i < 500 && frame + i < end; ++i)
                    if (const auto v = buffer.getSample (0, i); v != last)
                        ++changes, last = v;
            }
        };

        run (180, false);
        setParameter (*processor, kParamNoteIdx, 0.0f);
        run (1, true);

        // C1 on PAL: 4143.57 values a second.
        EXPECT_NEAR (changes, 4144, 2);
        processor->stopMonitoring();
    }
}
