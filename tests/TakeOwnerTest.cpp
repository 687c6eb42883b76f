// The processor owns the take: it finishes recordings without a window, every take it
// replaces comes back with UNDO whole, and a saved state never mixes two takes.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace testing_helpers;

namespace
{
/** A take whose values, label and markers are all its own. */
Take makeTake (int count, int noteIndex, int8_t base)
{
    // The markers are fractions of the count and stay in order: 5000 values give START 1250, loop
    // start 1666 and END 2500. The values lie between 0 and 119, and a different base changes each
    // of them, so two takes of one length can still be told apart.
    Take take;
    take.sample.resize ((size_t) count);

    for (int i = 0; i < count; ++i)
        take.sample[(size_t) i] = (int8_t) ((base + i) % 120);

    take.sampleNoteIndex = noteIndex;
    take.sampleRateHz = rateForNote (noteIndex, true);
    take.playStart = count / 4;
    take.end = count / 2;
    take.loopOn = true;
    take.loopStart = count / 3;
    take.zoom = 3;
    return take;
}

// Uses EXPECT throughout, so one run reports each field that differs. A field added to Take is
// compared only once it is listed here.
void expectSameTake (const Take& a, const Take& b)
{
    EXPECT_EQ (a.sample, b.sample);
    EXPECT_EQ (a.sampleNoteIndex, b.sampleNoteIndex);
    EXPECT_EQ (a.playStart, b.playStart);
    EXPECT_EQ (a.end, b.end);
    EXPECT_EQ (a.loopOn, b.loopOn);
    EXPECT_EQ (a.loopStart, b.loopStart);
    EXPECT_EQ (a.zoom, b.zoom);
    EXPECT_EQ (a.saved, b.saved);
}

/** The take a state blob carries, markers and all, as a fresh processor restores it. */
Take takeInState (const juce::MemoryBlock& blob)
{
    // Restoring into a processor of its own leaves the one under test alone, including a restore
    // that still waits there. The take is returned by value because this processor ends with the
    // function.
    auto fresh = makeProcessor();
    restoreState (*fresh, blob);
    return fresh->currentTake();
}

// The length is in device samples, not in values of the take: with the device at 44100 Hz and a
// recording rate of 8287 Hz, 4410 samples give about 829 values. The processor must be prepared
// first.
void recordFor (VexelSamplerAudioProcessor& p, int deviceSamples)
{
    p.startRecording();
    runConstantSamples (p, 0.25f, deviceSamples);
    p.stopRecording();
}

juce::MemoryBlock stateHolding (const Take& take)
{
    auto source = makeProcessor();
    source->setTake (take);
    return saveState (*source);
}
} // namespace

TEST (TakeOwner, ARecordingTheLimitEndsIsInTheStateWithNoWindowOpen)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    p->setTake (makeTake (3000, 20, 5));
    p->setRecLimit ((int) TrackerLimit::Protracker);
    p->startRecording();
    // Sixteen seconds are about 132600 values at 8287 Hz, enough to pass the limit. No message
    // loop runs after this, so it is the save below that has to finish the recording and store it
    // as the take.
    runConstantSamples (*p, 0.25f, 44100 * 16);
    ASSERT_TRUE (p->getEngineState().limitEnded);

    // The host saves its project a moment later; no window ever saw the recording end.
    const auto blob = saveState (*p);
    const auto restored = takeInState (blob);
    ASSERT_EQ (restored.sample.size(), (size_t) kProtrackerMaxSamples);
    EXPECT_EQ (restored.sample.front(), 32);
    EXPECT_EQ (restored.end, -1) << "a new take's END is at its end";
    EXPECT_FALSE (restored.loopOn);
    // The label shows that finishing the recording also put the take of 3000 values into the
    // history, although stopRecording was never called.
    EXPECT_EQ (p->undoTake(), "RECORD") << "the take it replaced is kept";
    EXPECT_EQ (p->getTake().sample.size(), 3000u);
}

TEST (TakeOwner, TheProcessorsOwnTimerFinishesARecordingAtTheLimit)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    p->setRecLimit ((int) TrackerLimit::Protracker);
    p->startRecording();
    runConstantSamples (*p, 0.25f, 44100 * 16);
    // The limit has ended the recording in the engine, but the take is still empty: turning one
    // into the other is left to the message thread.
    ASSERT_TRUE (p->getTake().sample.empty());

    // The loop has to run long enough for the timer to fire at least once; the timer does nothing
    // while this thread is busy elsewhere.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (p->getTake().sample.size(), (size_t) kProtrackerMaxSamples);
    EXPECT_FALSE (p->getEngineState().limitEnded);
}

// Each way a take is replaced, then UNDO: the take is back byte for byte with its markers.
TEST (TakeOwner, WhatReplacesATakeIsUndoneWholeWithItsMarkers)
{
    struct Case
    {
        // Also the label expected from undoTake and redoTake, so it must match what the processor
        // records for that action.
        const char* what;
        std::function<void (VexelSamplerAudioProcessor&)> replace;
    };

    // The NORMALISE case returns a take with the original's length, note and markers and only the
    // values moved by one. An undo that brought back the markers but not the values would fail
    // there.
    const Case cases[] = {
        { "RECORD", [] (auto& p) { recordFor (p, 4410); } },
        { "DROP", [] (auto& p) { p.setTake (makeTake (900, 3, 70), "DROP"); } },
        { "CLEAR", [] (auto& p) { p.clearSample(); } },
        { "RESTORE", [] (auto& p) { restoreState (p, stateHolding (makeTake (700, 30, 9))); } },
        { "NORMALISE", [] (auto& p) { p.editTake ([] (Take& t) { t = makeTake (5000, 12, 1); return juce::String(); }, "NORMALISE"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        p->prepareToPlay (44100.0, 512);
        const auto original = makeTake (5000, 12, 0);
        p->setTake (original);
        const auto before = p->currentTake();
        // Checks that setTake keeps the markers as given. Otherwise the comparison after UNDO
        // could fail for a reason that has nothing to do with the history.
        expectSameTake (before, original);

        c.replace (*p);
        // Without a real change here, the undo below would prove nothing.
        EXPECT_NE (p->getTake().sample, original.sample);
        EXPECT_EQ (p->undoTake(), c.what);
        expectSameTake (p->currentTake(), original);

        EXPECT_EQ (p->redoTake(), c.what);
        EXPECT_NE (p->getTake().sample, original.sample);
    }
}

TEST (TakeOwner, ANewRecordingStartsWithItsOwnMarkersAndKeepsTheMilkySwitch)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    // With 20000 values the old markers lie at 5000, 6666 and 10000, far beyond the few hundred
    // values that 2000 device samples record. A marker carried over would point outside the new
    // take.
    auto old = makeTake (20000, 12, 0);
    // Both switches are on in the old take, so the test can tell the one that is carried over from
    // the one that is reset.
    old.milkyTracker = true;
    old.safeStart = true;
    p->setTake (old);

    recordFor (*p, 2000);
    const auto take = p->currentTake();
    ASSERT_GE (take.sample.size(), 2u);
    EXPECT_EQ (take.end, -1);
    EXPECT_FALSE (take.loopOn);
    EXPECT_EQ (take.loopStart, 0);
    EXPECT_EQ (take.playStart, 0);
    EXPECT_FALSE (take.safeStart);
    EXPECT_TRUE (take.milkyTracker) << "MILKY is the user's tracker, not the take's";
}

// The README promises the last 32 takes: 37 takes set give 32 undo steps back to the sixth.
TEST (TakeOwner, TheHistoryKeepsTheLastTakesAndDropsTheOldest)
{
    auto p = makeProcessor();

    // Each take has its own length, 100 to 136, so the length tells which one an undo has reached:
    // 136 - 32 = 104.
    for (int i = 0; i < 37; ++i)
        p->setTake (makeTake (100 + i, 12, 0));

    auto steps = 0;
    // undoTake returns the label of the step it took and an empty string when there is none left,
    // which ends the loop.
    while (p->undoTake().isNotEmpty())
        ++steps;

    EXPECT_EQ (steps, 32);
    EXPECT_EQ (p->getTake().sample.size(), 104u) << "the oldest five went";
}

// A state restored on a host thread waits for the message thread; whatever the message
// thread does before the hand-over, every state saved holds one take, header and values.
TEST (TakeOwner, ARestoreOnAHostThreadNeverMixesWithWhatTheMessageThreadDoes)
{
    const auto restored = makeTake (3000, 20, 40);
    const auto blob = stateHolding (restored);

    struct Case
    {
        const char* what;
        std::function<void (VexelSamplerAudioProcessor&)> act;
        // Zero means that the size is not checked, not that an empty take is expected. The
        // comparison of the saved take with the current one runs in each case.
        size_t expectedSize;
    };

    const Case cases[] = {
        // The edit is applied to the restored take, which is one UNDO back, unedited.
        { "an edit", [] (auto& p) { p.editTake ([] (Take& t) { t.sample[0] = 1; return juce::String(); }, "NORMALISE"); }, 3000 },
        { "CLEAR", [] (auto& p) { p.clearSample(); }, 0 },
        { "STOP REC", [] (auto& p) { runConstantSamples (p, 0.25f, 4410); p.stopRecording(); }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        p->prepareToPlay (44100.0, 512);
        p->setTake (makeTake (5000, 11, 0));

        // The recording has to be running before the restore arrives, so that stopping it is what
        // meets the waiting take. Wrapping the label in a juce::String compares the text and not
        // the pointers.
        if (juce::String (c.what) == "STOP REC")
            p->startRecording();

        std::thread host ([&] { restoreState (*p, blob); });
        host.join();

        // The message loop has not run since the restore, so the take still waits and the save
        // must prefer it to the 5000 values the message thread holds.
        const auto pending = takeInState (saveState (*p));
        EXPECT_EQ (pending.sample, restored.sample) << "a save before the hand-over keeps the restored take";
        EXPECT_EQ (pending.playStart, restored.playStart);
        EXPECT_EQ (pending.end, restored.end);

        c.act (*p);
        const auto saved = takeInState (saveState (*p));
        // The header and the values must come from the same take. A save that mixed the waiting
        // take with the new one would differ here in its markers or its values.
        expectSameTake (saved, p->currentTake());

        if (c.expectedSize > 0)
        {
            EXPECT_EQ (saved.sample.size(), c.expectedSize);
        }

        // Nothing lost: the restored take is one UNDO back.
        p->undoTake();
        EXPECT_EQ (p->getTake().sample, restored.sample);

        // The message posted by the restore may still be in the queue. When it runs it must find
        // nothing waiting, or it would apply the same take a second time.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (p->getTake().sample, restored.sample) << "the hand-over does not come again";
    }
}

TEST (TakeOwner, ALaterRestoreWinsOverAnOlderOneStillWaiting)
{
    auto p = makeProcessor();
    const auto older = makeTake (3000, 20, 40);
    const auto newer = makeTake (2000, 25, 80);

    std::thread host ([&] { restoreState (*p, stateHolding (older)); });
    // The older restore has certainly been left waiting before the newer one runs on this thread.
    host.join();
    restoreState (*p, stateHolding (newer));
    // Gives the older hand-over its chance to run. It must not put its 3000 values over the newer
    // 2000.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (p->getTake().sample, newer.sample);
    EXPECT_EQ (takeInState (saveState (*p)).sample, newer.sample);
}

TEST (TakeOwner, RestoredMarkersFarOutsideTheTakeAreBroughtInside)
{
    auto p = makeProcessor();
    auto blob = stateHolding (makeTake (1000, 12, 0));
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("editEnd", 2000000000);
    xml->setAttribute ("editLoopStart", 2000000000);
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    // The offset is taken in the untouched blob, because the changed attributes give the new XML
    // another length. The take's bytes are then copied as they are, so only the markers are wrong
    // and the take itself is still accepted.
    const auto takeOffset = TakeChunk::offsetInState (blob.getData(), blob.getSize());
    damaged.append (static_cast<const char*> (blob.getData()) + takeOffset, blob.getSize() - takeOffset);

    restoreState (*p, damaged);
    ASSERT_EQ (p->getTake().sample.size(), 1000u);
    // An END beyond the 1000 values becomes -1, which stands for the end of the take, while the
    // loop start is moved to the last valid index.
    EXPECT_EQ (p->getTake().end, -1);
    EXPECT_EQ (p->getTake().loopStart, 999);
}

TEST (TakeOwner, SlicesAreUndoneKeptInTheStateAndAnOlderStateHasNone)
{
    auto p = makeProcessor();
    auto take = makeTake (1000, 12, 0);
    // Set so that the test can see that changing slices leaves the flag alone, unlike a change of
    // the values.
    take.saved = true;
    p->setTake (take);
    const auto withoutSlices = saveState (*p);

    // The callback fills the points in any order and the processor sorts them: 300, 260, 700 is
    // kept as 260, 300, 700. The comma in the return makes the change first and then returns the
    // text.
    ASSERT_EQ (p->changeSlices ([] (const Take&, std::vector<int>& points) { return (points = { 300, 260, 700 }), juce::String(); }, "EVEN"), "");
    ASSERT_EQ (p->changeSlices ([] (const Take&, std::vector<int>& points) { return (points.push_back (900)), juce::String(); }, "ADD SLICE"), "");
    EXPECT_EQ (p->getTake().slices, (std::vector<int> { 260, 300, 700, 900 }));
    EXPECT_TRUE (p->getTake().saved) << "the values are still the file's";
    EXPECT_EQ (p->getTake().sample, take.sample);

    // In the state and back; a point outside the take that a state names is dropped.
    const auto blob = saveState (*p);
    EXPECT_EQ (takeInState (blob).slices, (std::vector<int> { 260, 300, 700, 900 }));
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editSlices"), "260,300,700,900");

    // A state without slices writes no attribute for them, and restores none.
    auto old = juce::AudioProcessor::getXmlFromBinary (withoutSlices.getData(), (int) withoutSlices.getSize());
    ASSERT_NE (old, nullptr);
    EXPECT_FALSE (old->hasAttribute ("editSlices"));
    EXPECT_TRUE (takeInState (withoutSlices).slices.empty());

    EXPECT_EQ (p->undoTake(), "ADD SLICE");
    EXPECT_EQ (p->getTake().slices, (std::vector<int> { 260, 300, 700 }));
    EXPECT_EQ (p->undoTake(), "EVEN");
    EXPECT_TRUE (p->getTake().slices.empty());
    // Only one step comes back, so the point at 900, added after EVEN, is still missing.
    EXPECT_EQ (p->redoTake(), "EVEN");
    EXPECT_EQ (p->getTake().slices, (std::vector<int> { 260, 300, 700 }));
}

// A marker, a switch or the tools hand over what they make of the values, never the values:
// the play source reads the same copy of them, and PLAY plays the new markers from it. A
// new take's values are copied once.
TEST (TakeOwner, AMarkerMoveHandsOverNoValues)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 512);
    processor->setTake (makeTake (kRecordBufferSize, 12, 0));
    processor->setToolsOpen (true);
    const auto* values = processor->getEngine().publishedValues();
    ASSERT_NE (values, nullptr);

    processor->changeMarkers ([] (const Take&, Take& markers) {
        markers.playStart = 1000;
        markers.loopOn = false;
        markers.safeStart = true;
        markers.slices = { 1000, 5000 };
    });
    processor->setToolsOpen (false);
    processor->setToolsOpen (true);
    processor->startPlayback();
    EXPECT_EQ (processor->getEngine().publishedValues(), values);

    // SAFE START's zeros are the play source's: the copy keeps the take's own values.
    EXPECT_EQ (values[1000], streamValue (processor->getTake().sample[1000]));
    EXPECT_NE (values[1000], 0.0f);

    processor->setTake (makeTake (1000, 12, 7));
    EXPECT_NE (processor->getEngine().publishedValues(), values);
    EXPECT_EQ (processor->getEngine().publishedValues()[10], streamValue (processor->getTake().sample[10]));
}
