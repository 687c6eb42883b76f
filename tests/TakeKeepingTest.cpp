// A take is never lost: the start of a recording in step with the monitored stream, the
// rate a recording keeps, and the take carried by the plug-in state.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace testing_helpers;

namespace
{
/** Blocks of a sine that changes its 8-bit value on almost every device sample. */
struct SineFeed
{
    // Plays one block, then reads back from the engine's scope ring what was held at each of its
    // device samples. The ring is read only after the block, so numSamples must not be larger than
    // kScopeSize, or the oldest values of the block would already be overwritten.
    void run (VexelSamplerAudioProcessor& processor, int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i, ++position)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.9f * std::sin ((float) position * 0.05f));

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int i = 0; i < numSamples; ++i)
        {
            // The block's first value lies numSamples behind the write position. Adding kScopeSize
            // before the modulo keeps the index from going negative when the block wraps: at write
            // position 100 a block of 480 starts at kScopeSize - 380.
            const auto slot = (processor.getEngine().scopeWritePosition() - numSamples + i + kScopeSize) % kScopeSize;
            // The scope gives floats. Scaling by 127 and rounding brings back the integer step,
            // which can be compared with the stored 8-bit values.
            held.push_back (juce::roundToInt (processor.getEngine().scopeValue (slot) * 127.0f));
        }
    }

    // Runs on over all calls, so the sine has no jump where two blocks meet. At 0.05 radians a
    // sample one period is about 126 samples.
    long position = 0;
    std::vector<int> held;
};

/** The values a recording should hold: the held stream at each of its changes. */
std::vector<int> runsOf (const std::vector<int>& values)
{
    // Equal neighbours become one entry: 3, 3, 4, 4, 3 gives 3, 4, 3. The device and the recording
    // run at different rates and repeat a value a different number of times, so only the order of
    // the changes can be compared.
    std::vector<int> runs;

    for (const auto v : values)
        if (runs.empty() || runs.back() != v)
            runs.push_back (v);

    return runs;
}

/** A processor holding a finished take of a ramp, at B1 on NTSC. */
std::unique_ptr<VexelSamplerAudioProcessor> processorWithTake (int count)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    std::vector<int8_t> values ((size_t) count);

    // The ramp goes from -127 to 127 and starts again at i = 255. It never reaches -128, a value
    // that makes a restored take part be refused.
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = (int8_t) (i % 255 - 127);

    Take take;
    take.sample = values;
    take.sampleNoteIndex = 11;
    take.sampleRateHz = rateForNote (11, false);
    take.samplePal = false;
    take.playStart = count / 3;
    take.zoom = 7;
    p->setTake (take);
    return p;
}
} // namespace

TEST (TakeKeeping, ARecordingStartedBetweenTwoBlocksIsStillTheMonitoredStream)
{
    // Replays the moment RECORD is pressed while a block starts: the block sees the
    // start's request but not yet the Recording mode. Then the recording goes on.
    for (const auto before : { EngineMode::Monitoring, EngineMode::Idle })
    {
        SCOPED_TRACE ((int) before);
        auto p = makeProcessor();
        p->prepareToPlay (44100.0, 512);
        SineFeed feed;
        p->startMonitoring();
        feed.run (*p, 700); // phases part-way through a tick

        p->startRecording();
        // startRecording has already made its request, and putting the old mode back makes the
        // next 300 samples run as a block that read the mode too early. The request must outlive
        // that block for the later ones to record in step.
        ProcessorTestAccess::setMode (*p, before);
        feed.run (*p, 300);
        ProcessorTestAccess::setMode (*p, EngineMode::Recording);

        // Everything held before this index was played before the Recording mode was visible, so
        // it is left out of the comparison.
        const auto firstRecorded = feed.held.size();
        for (int block = 0; block < 8; ++block)
            feed.run (*p, 480);
        p->stopRecording();

        // Eight blocks of 480 are 3840 device samples, about 721 values at 8287.14 Hz. The check
        // keeps the test from passing on a take that is almost empty.
        ASSERT_GT (p->getTake().sample.size(), 600u);
        const std::vector<int> stored (p->getTake().sample.begin(), p->getTake().sample.end());
        const std::vector<int> heard (feed.held.begin() + (long) firstRecorded, feed.held.end());
        auto heardRuns = runsOf (heard);
        // The first run is what was held when the mode changed, before a tick had stored anything,
        // so the take has no counterpart for it.
        heardRuns.erase (heardRuns.begin());
        EXPECT_EQ (runsOf (stored), heardRuns)
            << "the held value is 0 until the recording's first tick, then every change is stored";
    }
}

TEST (TakeKeeping, ARecordingKeepsTheRateItStartedAt)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    p->startRecording(); // C2 PAL, 8287.14 Hz
    runConstantSamples (*p, 0.5f, 44100, 441);

    // Both parameters change half-way through, after one second of recording. The rate, the note
    // and the PAL flag must all stay as they were when recording started, or the take's label
    // would not match its values.
    setParameter (*p, kParamNoteIdx, 35.0f);
    setParameter (*p, kParamPalMode, 0.0f);
    EXPECT_FLOAT_EQ (p->getRecordingRateHz(), 8287.1377f); // C2 PAL: 3546895 / 428
    runConstantSamples (*p, 0.5f, 44100, 441);
    p->stopRecording();

    // Two seconds at 8287.1377 Hz are 16574.3 values. Had the second half followed the new note,
    // the total would be near 39964.
    EXPECT_EQ (p->getTake().sample.size(), 16574u) << "two seconds at 8287.14 Hz, not one at 31 kHz after the change";
    EXPECT_EQ (p->getTake().sampleNoteIndex, 12);
    EXPECT_TRUE (p->getTake().samplePal);
    EXPECT_FLOAT_EQ (p->getTake().sampleRateHz, 8287.1377f);

    // The new note applies from the recording's end on: B3 NTSC, 3579545 / 113.
    EXPECT_FLOAT_EQ (p->getRecordingRateHz(), 31677.389f);
}

TEST (TakeKeeping, StopRecordingClearsALimitThatWouldCutTheNextTakeShort)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    p->setRecLimit ((int) TrackerLimit::Protracker);
    p->startRecording();
    // 700000 device samples are about 15.9 s, or some 131500 values at 8287 Hz. That must stay
    // above kProtrackerMaxSamples, or the limit is not reached and the assertion below fails.
    runConstantSamples (*p, 0.5f, 700000);
    ASSERT_TRUE (p->getEngineState().limitEnded);

    p->stopRecording();
    EXPECT_FALSE (p->getEngineState().limitEnded);
    EXPECT_EQ (p->getTake().sample.size(), (size_t) kProtrackerMaxSamples);
}

TEST (TakeKeeping, TheTakeTravelsWithTheStateAndTheXmlPartIsUnchanged)
{
    auto source = processorWithTake (960000);
    source->markSaved();
    const auto blob = saveState (*source);

    // The framework's part is what it always was: the root, its attributes, nothing else.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VexelSamplerState");
    // These counts hold for a take without slices. An attribute or child that is written for every
    // state changes them.
    EXPECT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getNumChildElements(), 4);
    EXPECT_GT (blob.getSize(), 960000u);

    auto fresh = makeProcessor();
    restoreState (*fresh, blob);
    EXPECT_EQ (fresh->getTake().sample, source->getTake().sample);
    EXPECT_EQ (fresh->getTake().sampleNoteIndex, 11);
    EXPECT_FALSE (fresh->getTake().samplePal);
    EXPECT_FLOAT_EQ (fresh->getTake().sampleRateHz, rateForNote (11, false));
    EXPECT_EQ (fresh->getTake().playStart, 320000);
    EXPECT_EQ (fresh->getTake().zoom, 7);
    EXPECT_TRUE (fresh->getTake().saved);

    // Saved again, it is the same blob: nothing was lost on the way.
    EXPECT_EQ (saveState (*fresh), blob);
}

TEST (TakeKeeping, AStateFromBeforeEmptyTakesWereKeptLeavesTheCurrentTake)
{
    auto withoutTake = makeProcessor();
    setParameter (*withoutTake, kParamNoteIdx, 3.0f);
    auto blob = saveState (*withoutTake);
    const auto xmlEnd = TakeChunk::offsetInState (blob.getData(), blob.getSize());
    ASSERT_EQ (blob.getSize(), xmlEnd + TakeChunk::headerSize) << "an empty take part: a header, no values";
    // Cutting at the end of the XML removes the take's header too. That is different from a header
    // with no values: without a header the current take stays, with an empty one it is replaced by
    // an empty take.
    blob.setSize (xmlEnd);

    auto p = processorWithTake (5000);
    const auto before = p->getTake().sample;
    restoreState (*p, blob);

    EXPECT_EQ (rawParameter (*p, kParamNoteIdx), 3.0f) << "the rest of the state applies";
    EXPECT_EQ (p->getTake().sample, before);
    EXPECT_EQ (p->getTake().sampleNoteIndex, 11);
}

// An "empty" preset, an A/B compare or a host's undo to before the first take.
TEST (TakeKeeping, AStateSavedWithNoTakeEmptiesTheTakeAndUndoBringsItBack)
{
    auto p = processorWithTake (5000);
    const auto before = p->getTake().sample;
    p->clearSample();
    // The empty state is saved first and the take brought back by UNDO, so that the restore below
    // has a take to replace.
    const auto emptied = saveState (*p);
    ASSERT_NE (p->undoTake(), juce::String());
    ASSERT_EQ (p->getTake().sample, before);

    restoreState (*p, emptied);
    EXPECT_TRUE (p->getTake().sample.empty());
    EXPECT_EQ (p->undoTake(), "RESTORE");
    EXPECT_EQ (p->getTake().sample, before);
    EXPECT_EQ (p->getTake().sampleNoteIndex, 11);
}

TEST (TakeKeeping, ADamagedTakePartIsIgnoredAndTheRestOfTheStateApplies)
{
    auto source = processorWithTake (3000);
    setParameter (*source, kParamMicGain, 9.0f);
    const auto good = saveState (*source);
    const auto xmlEnd = TakeChunk::offsetInState (good.getData(), good.getSize());
    ASSERT_GT (xmlEnd, 9u);

    // A take of -128, which the sampler never makes, written with sound checksums.
    TakeChunk chunk;
    const std::vector<int8_t> foreign { 0, -128, 5 };
    chunk.setTake (foreign.data(), 3, 12, 8287.0f, true);
    juce::MemoryBlock foreignBlob (good.getData(), xmlEnd);
    chunk.appendTo (foreignBlob, 0, 1, false);

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good state and has one bit flipped. The XOR
    // changes the byte whatever it held, so no case can turn out undamaged by chance.
    const auto damaged = [&] (const char* what, size_t offset) {
        auto blob = good;
        static_cast<uint8_t*> (blob.getData())[offset] ^= 0x10;
        cases.push_back ({ what, blob });
    };
    damaged ("a value", xmlEnd + TakeChunk::headerSize + 1234);
    // The offsets of this case and the next follow the byte layout of the header. If the layout
    // changes, they have to move with it to hit the same fields.
    damaged ("the count", xmlEnd + 8);
    damaged ("the rate", xmlEnd + 17);
    damaged ("the magic", xmlEnd);
    cases.push_back ({ "cut short", juce::MemoryBlock (good.getData(), good.getSize() - 1) });
    cases.push_back ({ "header only", juce::MemoryBlock (good.getData(), xmlEnd + TakeChunk::headerSize) });
    cases.push_back ({ "a value of -128", foreignBlob });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A take of 10 values cannot be mistaken for one of 3000, so a damaged part that was
        // accepted after all shows at once.
        auto p = processorWithTake (10);
        const auto before = p->getTake().sample;
        restoreState (*p, c.blob);
        EXPECT_EQ (p->getTake().sample, before);
        // The gain was set only in the source, so finding 9 here proves that the XML was applied
        // although the take was refused.
        EXPECT_EQ (rawParameter (*p, kParamMicGain), 9.0f);
    }
}

TEST (TakeKeeping, ARecordingInProgressWinsOverARestoredTake)
{
    const auto blob = saveState (*processorWithTake (4000));

    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    p->startRecording();
    runConstantSamples (*p, 0.25f, 4410);
    restoreState (*p, blob);

    EXPECT_EQ ((int) p->getMode(), (int) EngineMode::Recording);
    runConstantSamples (*p, 0.25f, 4410);
    p->stopRecording();
    // Two runs of 4410 samples are 0.2 s, about 1657 values. A recording that the restore had
    // started anew would hold only about 829.
    EXPECT_GT (p->getTake().sample.size(), 1600u);
    // 0.25 x 127 is 31.75, which rounds to 32, while the restored ramp would begin with -127.
    EXPECT_EQ (p->getTake().sample.front(), 32);
    EXPECT_EQ (p->getTake().sampleNoteIndex, 12);

    // And what the state keeps from then on is the new recording.
    auto fresh = makeProcessor();
    restoreState (*fresh, saveState (*p));
    EXPECT_EQ (fresh->getTake().sample, p->getTake().sample);
}

TEST (TakeKeeping, ARestoreOnAnotherThreadReachesTheTakeThroughTheMessageThread)
{
    const auto blob = saveState (*processorWithTake (2000));
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    setSample (*p, std::vector<int8_t> (100, 9), 8000.0f);
    p->startPlayback();

    std::thread host ([&] { restoreState (*p, blob); });
    host.join();
    // The join fixes the order: the restore has returned, but this thread has not run its message
    // loop yet, so the hand-over is still waiting.
    EXPECT_EQ (p->getTake().sample.size(), 100u) << "the message thread's take is not written from another thread";
    EXPECT_GT (saveState (*p).getSize(), 2000u) << "but a save from then on keeps the restored take";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p->getTake().sample.size(), 2000u);
    EXPECT_EQ (p->getTake().sampleNoteIndex, 11);
    EXPECT_FALSE (p->isPlaying()) << "the old take does not sound on under the restored one";
}
