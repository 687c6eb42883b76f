// Where the audio thread, the message thread and a host's thread meet: each order that
// once lost a take, replayed step by step, and the engine's table of transitions.

#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_helpers;
using Event = EngineState::Event;
using Word = EngineState::Word;
using MonitorAfter = EngineState::MonitorAfter;

namespace
{
Word word (EngineMode mode, bool limitEnded = false, MonitorAfter after = MonitorAfter::none, uint32_t generation = 5)
{
    Word w;
    w.mode = mode;
    w.limitEnded = limitEnded;
    w.monitorAfter = after;
    w.generation = generation;
    return w;
}

const auto idle = EngineMode::Idle;
const auto monitoring = EngineMode::Monitoring;
const auto recording = EngineMode::Recording;

/** A state that holds a take of its own and the monitor switch as given. */
juce::MemoryBlock stateWith (bool monitor, int8_t value = 17)
{
    auto source = makeProcessor();
    source->setMonitorSwitch (monitor);
    setSample (*source, std::vector<int8_t> (3000, value), 8287.0f, 20);
    return saveState (*source);
}

Take takeInState (const juce::MemoryBlock& blob)
{
    auto fresh = makeProcessor();
    restoreState (*fresh, blob);
    return fresh->currentTake();
}

template <typename Work>
void onAHostThread (Work work)
{
    std::thread host (work);
    host.join();
}
} // namespace

// The table read as a user would: what each event does from each state, and what it may
// never do (a restore ending a recording, a new recording over one not yet taken).
TEST (EngineState, EachEventDoesWhatTheTableSaysAndNothingElse)
{
    struct Case
    {
        const char* what;
        Word from;
        Event event;
        std::optional<Word> to;
    };

    const Case cases[] = {
        { "MONITOR", word (idle), Event::monitorOn, word (monitoring) },
        { "MONITOR again", word (monitoring), Event::monitorOn, std::nullopt },
        { "MONITOR during a recording", word (recording), Event::monitorOn, std::nullopt },
        { "MONITOR OFF", word (monitoring), Event::monitorOff, word (idle) },
        { "MONITOR OFF during a recording", word (recording), Event::monitorOff, std::nullopt },
        { "MONITOR after the limit", word (idle, true), Event::monitorOn, word (monitoring, true) },
        { "RECORD", word (idle), Event::record, word (recording, false, MonitorAfter::none, 6) },
        { "RECORD while monitoring", word (monitoring), Event::record, word (recording, false, MonitorAfter::none, 6) },
        { "RECORD during a recording", word (recording), Event::record, std::nullopt },
        { "RECORD before the limit's take-over", word (idle, true), Event::record, std::nullopt },
        { "STOP REC", word (recording), Event::finish, word (idle) },
        { "STOP REC, a restore's flag waiting", word (recording, false, MonitorAfter::on), Event::finish, word (monitoring) },
        { "STOP REC after the limit", word (monitoring, true), Event::finish, word (monitoring) },
        { "STOP REC with nothing recording", word (idle), Event::finish, std::nullopt },
        { "the limit", word (recording), Event::limit, word (idle, true) },
        { "the limit, a restore's flag waiting", word (recording, false, MonitorAfter::on), Event::limit, word (monitoring, true) },
        { "the limit after STOP REC", word (idle), Event::limit, std::nullopt },
        { "a restore's flag on", word (idle), Event::restoreMonitorOn, word (monitoring) },
        { "a restore's flag off", word (monitoring), Event::restoreMonitorOff, word (idle) },
        { "a restore's flag after the limit", word (idle, true), Event::restoreMonitorOn, word (monitoring, true) },
        { "a restore's flag on during a recording", word (recording), Event::restoreMonitorOn, word (recording, false, MonitorAfter::on) },
        { "a restore's flag off during a recording", word (recording, false, MonitorAfter::on), Event::restoreMonitorOff,
          word (recording, false, MonitorAfter::off) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto to = EngineState::next (c.from, c.event);
        ASSERT_EQ (to.has_value(), c.to.has_value());

        if (to)
            EXPECT_EQ (to->pack(), c.to->pack());
    }

    // Whatever the word, a restore never ends a recording and the limit ends only one.
    for (uint32_t bits = 0; bits < 64; ++bits)
    {
        const auto from = Word::unpack (bits);

        for (const auto event : { Event::restoreMonitorOn, Event::restoreMonitorOff })
            if (const auto to = EngineState::next (from, event); from.recording())
                EXPECT_TRUE (to.has_value() && to->recording());

        EXPECT_EQ (EngineState::next (from, Event::limit).has_value(), from.recording());
    }
}

// On main a restore checked "not recording" and then set the mode: a RECORD between the
// two became monitoring or idle, and nothing ever finished it. Here the restore's flag
// comes after RECORD, from a host's thread: the recording goes on and is the take at its end.
TEST (EngineRaces, ARestoreAfterRecordLeavesTheRecordingRecording)
{
    for (const auto monitor : { false, true })
    {
        SCOPED_TRACE (monitor ? "monitor on" : "monitor off");
        const auto state = stateWith (monitor);
        auto p = makeProcessor (false);
        p->prepareToPlay (44100.0, 512);

        p->startRecording();
        onAHostThread ([&] { restoreState (*p, state); });
        EXPECT_TRUE (p->isRecording());

        runConstantSamples (*p, 0.25f, 4410);
        EXPECT_TRUE (p->isRecording());
        const auto recorded = p->getRecordedCount();
        ASSERT_GT (recorded, 700);

        p->stopRecording();
        EXPECT_EQ (p->getTake().sample, std::vector<int8_t> ((size_t) recorded, 32));
        EXPECT_EQ (p->getMode(), monitor ? monitoring : idle) << "the restored switch takes effect at the end";
        EXPECT_EQ (p->undoTake(), "RECORD");
        EXPECT_EQ (p->getTake().sample, std::vector<int8_t> (3000, 17)) << "the restored take is one UNDO back";
    }
}

// On main the audio thread set the mode and then the limit's flag; STOP REC and the watch
// read the flag first. Now one load shows both: right after the limit, STOP REC finishes
// the whole recording instead of starting a new one, and so does the watch's tick.
TEST (EngineRaces, TheLimitsEndIsSeenWholeBySTOPRECAndByTheWatch)
{
    for (const auto byWatch : { false, true })
    {
        SCOPED_TRACE (byWatch ? "the watch" : "STOP REC");
        auto p = makeProcessor (false);
        p->prepareToPlay (22050.0, 512);
        setParameter (*p, kParamNoteIdx, 35.0f); // a value every device sample
        p->setRecLimit ((int) TrackerLimit::Protracker);
        p->startRecording();
        runConstantSamples (*p, 0.25f, 140000, 500);

        const auto state = p->getEngineState();
        ASSERT_TRUE (state.limitEnded);
        EXPECT_FALSE (state.recording()) << "the mode and the limit's end change together";

        if (byWatch)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            juce::MemoryBlock saved;
            onAHostThread ([&] { saved = saveState (*p); });
            EXPECT_EQ (takeInState (saved).sample.size(), (size_t) kProtrackerMaxSamples);
        }
        else if (p->getEngineState().recordingUnfinished()) // what the Transport's STOP REC asks
        {
            p->finishRecording();
        }

        EXPECT_EQ (p->getTake().sample.size(), (size_t) kProtrackerMaxSamples);
        EXPECT_FALSE (p->getEngineState().recordingUnfinished());
    }
}

// A host restores a take on its own thread; before the message thread has it, the user
// moves a marker or edits. Both are applied to the restored take, whose markers stay.
TEST (EngineRaces, APendingRestoreThenAMarkerMoveOrAnEditKeepsTheRestoredTakeWhole)
{
    Take restored;
    restored.sample.assign (3000, 40);
    restored.sample[100] = -3;
    restored.sampleNoteIndex = 20;
    restored.sampleRateHz = rateForNote (20, true);
    restored.playStart = 100;
    restored.end = 2000;
    restored.loopOn = true;
    restored.loopStart = 600;

    auto source = makeProcessor();
    source->setToolsOpen (true);
    source->setTake (restored);
    const auto blob = saveState (*source);

    auto p = makeProcessor();
    setSample (*p, std::vector<int8_t> (5000, 9), 8287.0f);
    p->setToolsOpen (true);
    changeMarkers (*p, [] (Take& t) { t.end = 4000; });

    onAHostThread ([&] { restoreState (*p, blob); });
    p->changeMarkers ([] (const Take& current, Take& markers) { markers.zoom = (int) current.sample.size() / 1000; });

    EXPECT_EQ (p->getTake().sample.size(), 3000u);
    EXPECT_EQ (p->getTake().zoom, 3) << "the change saw the restored take";
    EXPECT_EQ (p->getTake().playStart, 100);
    EXPECT_EQ (p->getTake().end, 2000);
    EXPECT_EQ (p->getTake().loopStart, 600);

    onAHostThread ([&] { restoreState (*p, blob); });
    const auto refusal = p->editTake (
        [] (Take& t) {
            t.sample[(size_t) t.playStart] = 1;
            return juce::String();
        },
        "NORMALISE");

    EXPECT_TRUE (refusal.isEmpty());
    EXPECT_EQ (p->getTake().sample.size(), 3000u);
    EXPECT_EQ (p->getTake().sample[100], 1) << "the edit was made on the restored take, at its START";
    EXPECT_EQ (p->getTake().end, 2000);
    EXPECT_EQ (p->undoTake(), "NORMALISE");
    EXPECT_EQ (p->getTake().sample, restored.sample);
}

TEST (EngineRaces, ARefusedEditChangesNothing)
{
    auto p = makeProcessor();
    setSample (*p, std::vector<int8_t> (300, 9), 8287.0f);
    const auto refusal = p->editTake (
        [] (Take& t) {
            t.sample.clear();
            return juce::String ("not this one");
        },
        "NORMALISE");

    EXPECT_EQ (refusal, "not this one");
    EXPECT_EQ (p->getTake().sample.size(), 300u);
    EXPECT_TRUE (p->undoTake().isEmpty()) << "nothing went onto the history";
}

// A host saves (and may close) its project while a recording runs: the state holds what
// was recorded so far, the recording goes on, and restoring the state gives those values.
TEST (EngineRaces, AStateSavedDuringARecordingHoldsTheValuesSoFar)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    setSample (*p, std::vector<int8_t> (3000, 17), 8287.0f);
    p->startRecording();
    runConstantSamples (*p, 0.25f, 20000);
    const auto soFar = p->getRecordedCount();
    ASSERT_GT (soFar, 3000);

    juce::MemoryBlock saved;
    onAHostThread ([&] { saved = saveState (*p); });
    const auto restored = takeInState (saved);
    EXPECT_EQ (restored.sample, std::vector<int8_t> ((size_t) soFar, 32));
    EXPECT_EQ (restored.sampleNoteIndex, 12);
    EXPECT_FALSE (restored.saved);

    EXPECT_TRUE (p->isRecording()) << "saving does not end the recording";
    runConstantSamples (*p, -0.25f, 4410);
    p->stopRecording();
    ASSERT_GT (p->getTake().sample.size(), (size_t) soFar);
    EXPECT_EQ (p->getTake().sample.back(), -32);

    // Two values or fewer so far: the state keeps the take there is.
    auto q = makeProcessor (false);
    q->prepareToPlay (44100.0, 512);
    setSample (*q, std::vector<int8_t> (3000, 17), 8287.0f);
    q->startRecording();
    EXPECT_EQ (takeInState (saveState (*q)).sample.size(), 3000u);
}

// A host saves on its own thread, over and over, while recordings end by STOP REC and by
// the limit's take-over: once a recording has values, every save until the next one has
// values holds it (so far or whole), never the take it replaces. The recordings alternate
// between two values, so a save holding the one before is seen.
TEST (EngineRaces, AStateSavedWhileARecordingEndsHoldsTheRecording)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    setSample (*p, std::vector<int8_t> (3000, 17), 8287.0f);

    constexpr int recordings = 40;
    std::atomic<int> withValues { -1 };
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, judged { 0 }, stale { 0 };
    const auto valueOf = [] (int recording) { return recording % 2 == 0 ? (int8_t) 32 : (int8_t) -32; };

    std::thread host ([&] {
        while (! done.load())
        {
            const auto before = withValues.load();
            const auto saved = saveState (*p);
            ++saves;
            if (before < 0 || withValues.load() != before)
                continue;

            const auto take = TakeChunk::readFromState (saved.getData(), saved.getSize());
            ++judged;
            if (! take.has_value() || take->sample.empty() || take->sample.front() != valueOf (before))
                ++stale;
        }
    });

    // The host's saves go on throughout: a few of them at every step (up to 2 s each).
    const auto afterSomeSaves = [&] {
        const auto from = saves.load();
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (saves.load() < from + 3 && juce::Time::getMillisecondCounter() < until)
            std::this_thread::yield();
    };

    for (int i = 0; i < recordings; ++i)
    {
        // Until the new recording has values, a save may hold either.
        withValues = -1;
        p->startRecording();
        const auto input = valueOf (i) / 128.0f;
        runConstantSamples (*p, input, 2048);
        withValues = i;
        afterSomeSaves();
        runConstantSamples (*p, input, 2048);

        if (i % 2 == 0)
        {
            p->stopRecording();
        }
        else
        {
            ProcessorTestAccess::reachLimit (*p);
            p->takeOverPendingLimit();
        }

        ASSERT_EQ (p->getTake().sample.front(), valueOf (i));
        // Saves of the finished take, before the next recording starts.
        runConstantSamples (*p, 0.0f, 2048);
        afterSomeSaves();
    }

    done = true;
    host.join();
    EXPECT_GT (judged.load(), recordings);
    EXPECT_EQ (stale.load(), 0) << "saves that held the take the recording replaced";
}

// A restored MONITOR switch (or MONITOR itself) asks for the converter's reset, and a RECORD
// on another thread gets in before the audio thread takes the request: the recording sounds
// and records as one that never saw the request, its held value and phases in step.
TEST (EngineRaces, AConverterResetOvertakenByRecordLeavesTheRecordingAlone)
{
    struct Recorded
    {
        std::vector<float> output;
        std::vector<int8_t> take;
        bool inStep;
    };

    const auto record = [] (bool lateReset) {
        Recorded result;
        auto p = makeProcessor (false);
        p->prepareToPlay (44100.0, 500);
        p->startRecording();
        juce::AudioBuffer<float> buffer (2, 500);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 500; ++i)
                buffer.setSample (0, i, 0.5f * std::sin ((float) (block * 500 + i) * 0.013f));
            buffer.copyFrom (1, 0, buffer, 0, 0, 500);

            if (lateReset && block == 3)
                ProcessorTestAccess::requestConverterReset (*p);

            p->processBlock (buffer, midi);
            result.output.insert (result.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 500);
        }

        result.inStep = ProcessorTestAccess::inputPhase (*p) == ProcessorTestAccess::recordPhase (*p);
        p->stopRecording();
        result.take = p->getTake().sample;
        return result;
    };

    const auto undisturbed = record (false);
    ASSERT_GT (undisturbed.take.size(), 3000u);
    ASSERT_TRUE (undisturbed.inStep);

    const auto overtaken = record (true);
    EXPECT_EQ (overtaken.take, undisturbed.take);
    EXPECT_TRUE (overtaken.output == undisturbed.output) << "the held value jumped";
    EXPECT_TRUE (overtaken.inStep) << "the record phase left the input phase";
}

// Record A, record B, UNDO, record C: B was never saved and must not be destroyed by C.
TEST (EngineRaces, ANewTakeAfterUndoKeepsTheUndoneTakesReachable)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    const auto record = [&p] (float value) {
        p->startRecording();
        runConstantSamples (*p, value, 4410);
        p->stopRecording();
        return p->getTake().sample;
    };

    const auto a = record (0.25f);
    const auto b = record (0.5f);
    ASSERT_EQ (p->undoTake(), "RECORD");
    ASSERT_EQ (p->getTake().sample, a);
    const auto c = record (-0.5f);

    EXPECT_EQ (p->undoTake(), "RECORD");
    EXPECT_EQ (p->getTake().sample, a);
    EXPECT_TRUE (p->undoTake().isNotEmpty());
    EXPECT_EQ (p->getTake().sample, b) << "the undone take is reachable again";
    EXPECT_TRUE (p->undoTake().isEmpty()) << "the first recording replaced no take";

    for (const auto* expected : { &a, &c })
    {
        EXPECT_TRUE (p->redoTake().isNotEmpty());
        EXPECT_EQ (p->getTake().sample, *expected);
    }

    EXPECT_TRUE (p->redoTake().isEmpty());
}

// A crafted state nested 100,000 deep, restored on a host's thread with a small stack.
TEST (EngineRaces, AStateNestedDeepIsRefusedOnASmallStack)
{
    // Plainly deep, and deep behind a quote the parser does not honour: in a closing tag
    // (it closes at the first '>') and after an attribute name without '='.
    for (const auto* opening : { "<VexelSamplerState monitor=\"1\">", "<VexelSamplerState monitor=\"1\"><b></b \">",
                                 "<VexelSamplerState monitor=\"1\"><b c \">" })
    {
        SCOPED_TRACE (opening);
        juce::String text (opening);
        text.preallocateBytes (1200000);
        for (int i = 0; i < 100000; ++i)
            text << "<a>";
        for (int i = 0; i < 100000; ++i)
            text << "</a>";
        text << "</VexelSamplerState>";

        // The framework's XML part: its magic word, the text's length, the text and a zero.
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("x"), blob);
        blob.setSize (4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((uint32_t) text.getNumBytesAsUTF8() + 1);
        blob.append (&length, 4);
        blob.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        auto p = makeProcessor();
        const auto before = saveState (*p);

        struct Restorer final : juce::Thread
        {
            Restorer (VexelSamplerAudioProcessor& proc, const juce::MemoryBlock& b)
                : Thread ("host", 512 * 1024),
                  processor (proc),
                  state (b) {}
            void run() override { processor.setStateInformation (state.getData(), (int) state.getSize()); }
            VexelSamplerAudioProcessor& processor;
            const juce::MemoryBlock& state;
        } restorer (*p, blob);

        ASSERT_TRUE (restorer.startThread());
        ASSERT_TRUE (restorer.waitForThreadToExit (20000));
        EXPECT_EQ (saveState (*p), before) << "refused whole";
    }
}
