#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace testing_helpers;

namespace
{
/** Runs a stress loop for VEXEL_STRESS_SECONDS (3 by default) and then on until the counts
    it must see are reached, so that a slow machine (ThreadSanitizer, Wine, other load)
    takes longer rather than failing; five minutes is the bound that fails. */
class StressRun
{
public:
    bool goOn (bool countsReached) const
    {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        return elapsed < minimumSeconds * 1000.0 || (! countsReached && elapsed < 300000.0);
    }

private:
    const double start = juce::Time::getMillisecondCounterHiRes();
    const double minimumSeconds = juce::SystemStats::getEnvironmentVariable ("VEXEL_STRESS_SECONDS", "3").getDoubleValue();
};
} // namespace

// One thread plays the audio device, the other the user and the host's message thread.
// Run under ThreadSanitizer this proves that the handovers between them are race-free.
TEST (EngineStress, ConcurrentControlWhileProcessing)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 256);
    setParameter (*p, kParamNoteIdx, 35.0f);

    // The state carries a take, which a host may restore from a thread of its own.
    juce::MemoryBlock monitorState;
    p->setMonitorSwitch (true);
    setSample (*p, std::vector<int8_t> (3000, 17), 8287.0f);
    p->getStateInformation (monitorState);
    p->setMonitorSwitch (false);
    p->clearSample();

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        int note = 0;

        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i)
            {
                phase += 0.03f;
                buffer.setSample (0, i, std::sin (phase));
                buffer.setSample (1, i, std::cos (phase));
            }

            // Four voices at most (the keys' at full volume) and the mode's own output stay
            // within 5, and the steps' small overshoot.
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + note % 36, (juce::uint8) 32), note % 200);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (note + 30) % 36), 100);
            ++note;
            p->processBlock (buffer, midi);

            for (int i = 0; i < 256; ++i)
                ASSERT_LE (std::abs (buffer.getSample (0, i)), 5.5f);

            blocks.fetch_add (1);
        }
    });

    // The host's own thread restores states (one thread at a time does, in every host) and
    // saves them, as a validator's background-thread test does.
    std::thread host ([&] {
        juce::MemoryBlock saved;

        while (! stop.load())
        {
            p->setStateInformation (monitorState.getData(), (int) monitorState.getSize());
            p->getStateInformation (saved);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    std::mt19937 random (7);
    const StressRun run;
    long actions = 0;

    while (run.goOn (blocks.load() > 100 && actions > 1000))
    {
        switch (random() % 11)
        {
            case 0: p->startMonitoring(); break;
            case 1: p->stopMonitoring(); break;
            case 2:
                p->setRecLimit ((int) (random() % 3));
                p->startRecording();
                break;
            case 3: p->stopRecording(); break;
            case 4:
                testing_helpers::setPlayStart (*p, (int) (random() % 2000));
                p->startPlayback();
                break;
            case 5: p->stopPlayback(); break;
            case 6: p->clearSample(); break;
            case 7:
            {
                // Restores are the host thread's; a save may come from here meanwhile.
                juce::MemoryBlock saved;
                p->getStateInformation (saved);
                break;
            }
            case 8:
                p->takeOverPendingLimit();

                // Hands over a take the host's thread restored.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                break;
            case 9:
                // The voices' take, markers and switches change while notes play.
                switch (random() % 5)
                {
                    case 0: p->setToolsOpen (random() % 2 == 0); break;
                    case 1:
                        p->changeMarkers ([&random] (const Take& current, Take& markers) {
                            markers.loopOn = random() % 2 == 0;
                            markers.loopStart = (int) (random() % juce::jmax<size_t> (1, current.sample.size()));
                            markers.safeStart = random() % 2 == 0;
                        });
                        break;
                    case 2: p->setHear ((int) (random() % HearModel::numChoices)); break;
                    case 3: p->setStereoVoices (random() % 2 == 0); break;
                    default: p->playKey (48 + (int) (random() % 36), random() % 2 == 0); break;
                }
                (void) p->getEngine().voicePosition ((int) (random() % 4));
                (void) p->getEngine().lastNotePlayed();
                break;
            default:
                // What the editor's views read while the audio thread writes.
                (void) p->getEngine().scopeValue (random() % kScopeSize);
                (void) p->getEngine().scopeWritePosition();
                (void) p->getEngine().inputPeak();
                (void) p->getRecordedCount();
                (void) p->getEngine().playPosition();
                break;
        }

        ++actions;
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
    }

    stop = true;
    audio.join();
    host.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (actions, 1000);
    EXPECT_LE (p->getTake().sample.size(), (size_t) kRecordBufferSize);

    // Once the last hand-over has run, a saved state holds the take the message thread
    // holds: its values, labels and header, not a mix of two takes.
    p->stopRecording();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MemoryBlock state;
    p->getStateInformation (state);
    const auto saved = TakeChunk::readFromState (state.getData(), state.getSize());
    ASSERT_TRUE (saved.has_value());
    const auto& held = p->getTake();
    EXPECT_EQ (saved->sample, held.sample);

    // An emptied take is written without labels or markers: there is nothing they describe.
    if (! held.sample.empty())
    {
        EXPECT_EQ (saved->sampleNoteIndex, held.sampleNoteIndex);
        EXPECT_EQ (saved->samplePal, held.samplePal);
        EXPECT_EQ (saved->sampleRateHz, held.sampleRateHz);
        EXPECT_EQ (saved->playStart, held.playStart);
        EXPECT_EQ (saved->zoom, held.zoom);
        EXPECT_EQ (saved->saved, held.saved);
    }
    for (auto value : p->getTake().sample)
        ASSERT_TRUE (value >= -127 && value <= 127);
}

namespace
{
// What one processed block may be while the message thread does anything at all.
enum class BlockKind
{
    passThrough,
    stream,
    playback,
    wrong
};

bool onGrid (float v, int& q)
{
    const auto scaled = v * 127.0f;
    q = juce::roundToInt (scaled);
    return std::abs (scaled - (float) q) < 1.0e-4f;
}

// The input lies between 36.8/127 and 39.2/127 and off the 1/127 grid, so a pass-through
// block, the 8-bit stream (37..39, after a reset a few held zeros first) and a playback of
// a recording of it (values between 37/127 and 39/127, then the input again) are each
// recognisable, and a cleared or half-cleared block is none of them.
BlockKind classify (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    const auto n = in.getNumSamples();
    auto same = true;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            same = same && out.getSample (c, i) == in.getSample (c, i);
    if (same)
        return BlockKind::passThrough;

    auto stream = true, seenValue = false;
    for (int i = 0; i < n && stream; ++i)
    {
        int q = 0;
        const auto v = out.getSample (0, i);
        stream = onGrid (v, q) && v == out.getSample (1, i) && (q == 0 ? ! seenValue : (q >= 37 && q <= 39));
        seenValue = seenValue || q != 0;
    }
    if (stream && seenValue)
        return BlockKind::stream;

    // Playback: played values, then (after the recording's end) the input again.
    auto played = n;
    while (played > 0 && out.getSample (0, played - 1) == in.getSample (0, played - 1) && out.getSample (1, played - 1) == in.getSample (1, played - 1))
        --played;
    for (int i = 0; i < played; ++i)
        if (out.getSample (0, i) < 36.99f / 127.0f || out.getSample (0, i) > 39.01f / 127.0f || out.getSample (1, i) != out.getSample (0, i))
            return BlockKind::wrong;
    return played > 0 ? BlockKind::playback : BlockKind::wrong;
}
} // namespace

// The message thread never costs the audio thread a block: whatever it does, every block
// that is idle in a host passes through bit-exact and every monitoring block is the stream.
TEST (EngineStress, NoBlockIsLostOrAlteredByTheMessageThread)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 64);
    setParameter (*p, kParamNoteIdx, 35.0f);

    juce::MemoryBlock monitorOn, monitorOff;
    p->setMonitorSwitch (true);
    p->getStateInformation (monitorOn);
    p->setMonitorSwitch (false);
    p->getStateInformation (monitorOff);

    std::atomic<bool> stop { false };
    std::atomic<long> counts[4] {};
    std::atomic<long> firstWrong { -1 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> in (2, 64), out (2, 64);
        juce::MidiBuffer midi;
        long phase = 0;

        for (long block = 0; ! stop.load(); ++block)
        {
            for (int i = 0; i < 64; ++i, ++phase)
                for (int c = 0; c < 2; ++c)
                    in.setSample (c, i, 0.3f + 0.0085f * std::sin ((float) phase * 0.01f) + 0.0001f);

            out.makeCopyOf (in);
            p->processBlock (out, midi);
            const auto kind = classify (in, out);
            counts[(int) kind].fetch_add (1);

            long none = -1;
            if (kind == BlockKind::wrong)
                firstWrong.compare_exchange_strong (none, block);
        }
    });

    std::mt19937 random (11);
    const StressRun run;
    const auto enough = [&counts] {
        return counts[(int) BlockKind::passThrough].load() > 100 && counts[(int) BlockKind::stream].load() > 100
               && counts[(int) BlockKind::playback].load() > 10;
    };

    while (run.goOn (enough()))
    {
        switch (random() % 11)
        {
            case 0: p->startMonitoring(); break;
            case 1: p->stopMonitoring(); break;
            case 2: p->startRecording(); break;
            case 3: p->stopRecording(); break;
            case 4:
                testing_helpers::setPlayStart (*p, (int) (random() % 500));
                p->startPlayback();
                break;
            case 5: p->stopPlayback(); break;
            case 6: p->clearSample(); break;
            case 7: p->setStateInformation (monitorOn.getData(), (int) monitorOn.getSize()); break;
            case 8: p->setStateInformation (monitorOff.getData(), (int) monitorOff.getSize()); break;
            default:
                p->takeOverPendingLimit();
                break;
        }

        if (random() % 4 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 200));
    }

    stop = true;
    audio.join();

    EXPECT_EQ (counts[(int) BlockKind::wrong].load(), 0) << "first at block " << firstWrong.load();
    EXPECT_GT (counts[(int) BlockKind::passThrough].load(), 100);
    EXPECT_GT (counts[(int) BlockKind::stream].load(), 100);
    EXPECT_GT (counts[(int) BlockKind::playback].load(), 10);
}

namespace
{
// Runs `work` on a thread of its own, as a host's, while this thread runs the message loop.
template <typename Work>
void onAHostThreadWhileMessagesRun (Work work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });

    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    host.join();
}
} // namespace

// A host may delete the processor on its own thread while the message thread hands a
// take restored on that thread over (the LV2 wrapper does both): no hand-over may reach
// a processor that is gone or going.
TEST (EngineStress, AProcessorDeletedOnAHostThreadIsNotReachedByItsHandOver)
{
    juce::MemoryBlock blob;
    {
        auto source = makeProcessor();
        setSample (*source, std::vector<int8_t> (3000, 40), 8287.0f);
        blob = saveState (*source);
    }

    std::atomic<int> kept { 0 };

    onAHostThreadWhileMessagesRun ([&] {
        for (int i = 0; i < 50; ++i)
        {
            auto p = makeProcessor (false);
            restoreState (*p, blob);
            kept += saveState (*p).getSize() > 3000 ? 1 : 0;
            p.reset();
        }
    });

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (kept.load(), 50) << "each processor saved the take restored into it";
}

// The processor's own watch for the tracker limit ticks on the message thread while a host
// deletes the processor on its own thread: the tick finishes the recording or finds no
// processor, and is never run on one being freed.
TEST (EngineStress, AProcessorDeletedOnAHostThreadIsNotReachedByItsLimitWatch)
{
    std::mt19937 random (11);

    for (int i = 0; i < 16; ++i)
    {
        auto p = makeProcessor (false);
        p->prepareToPlay (44100.0, 512);
        p->startRecording();
        runConstantSamples (*p, 0.25f, 2048);
        ProcessorTestAccess::reachLimit (*p);
        const auto delay = std::chrono::milliseconds (40 + (int) (random() % 30));

        onAHostThreadWhileMessagesRun ([&] {
            std::this_thread::sleep_for (delay);
            p.reset();
        });
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// A processor a host makes and deletes on its own thread outlives the moment the
// parameter tree's timer would first have ticked on the message thread (100 ms): the tree
// has no timer running, so nothing of it runs on the message thread while it is freed.
TEST (EngineStress, AProcessorDeletedOnAHostThreadHasNoParameterTimerToRace)
{
    for (int i = 0; i < 6; ++i)
    {
        std::atomic<bool> flushing { true };
        onAHostThreadWhileMessagesRun ([&] {
            auto p = makeProcessor (false);
            flushing = p->getParameterTree().isFlushing();
            p->getParameters()[0]->setValueNotifyingHost (0.5f);
            std::this_thread::sleep_for (std::chrono::milliseconds (110 + 10 * i));
            p.reset();
        });
        EXPECT_FALSE (flushing.load());
    }
}

namespace
{
// A saved take is one take: the restored one (3000 values of 17, taken at note 20) or a
// recording (values of 32 at note 35), never the values of one under the label of the other.
::testing::AssertionResult isOneTake (const Take& take)
{
    if (take.sample.empty())
        return ::testing::AssertionSuccess();

    const auto first = take.sample.front();
    const auto uniform = std::all_of (take.sample.begin(), take.sample.end(), [first] (int8_t v) { return v == first; });
    const auto restored = first == 17 && take.sampleNoteIndex == 20 && take.sample.size() == 3000;
    const auto recorded = first == 32 && take.sampleNoteIndex == 35 && take.sample.size() <= (size_t) kProtrackerMaxSamples;

    if (uniform && (restored || recorded))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << take.sample.size() << " values from " << (int) first << " at note " << take.sampleNoteIndex;
}
} // namespace

// Invariants, whatever the order: a started recording stays one until STOP REC or the
// limit (a host restoring states meanwhile never ends it), every value recorded is in the
// take once it ends, and no saved state mixes two takes.
TEST (EngineStress, ARecordingStaysARecordingAndEndsWholeInTheTake)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (22050.0, 256);
    setParameter (*p, kParamNoteIdx, 35.0f);
    p->setRecLimit ((int) TrackerLimit::Protracker);

    juce::MemoryBlock states[2];
    for (const auto monitor : { 0, 1 })
    {
        auto source = makeProcessor (false);
        setParameter (*source, kParamNoteIdx, 35.0f); // the parameters are restored too
        source->setMonitorSwitch (monitor == 1);
        setSample (*source, std::vector<int8_t> (3000, 17), 8287.0f, 20);
        states[monitor] = saveState (*source);
    }

    std::atomic<bool> stop { false };
    std::atomic<long> mixedStates { 0 }, restores { 0 };

    std::thread audio ([&] {
        while (! stop.load())
        {
            runConstantSamples (*p, 0.25f, 256, 256);
            std::this_thread::yield();
        }
    });

    std::thread host ([&] {
        for (long i = 0; ! stop.load(); ++i)
        {
            const auto& state = states[i % 2];
            p->setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            juce::MemoryBlock saved;
            p->getStateInformation (saved);

            // Read here, on this thread, as a fresh instance would restore it.
            const auto take = TakeChunk::readFromState (saved.getData(), saved.getSize());
            mixedStates += take.has_value() && isOneTake (*take) ? 0 : 1;
        }
    });

    std::mt19937 random (5);
    const StressRun run;
    long recordings = 0, lost = 0, short_ = 0;

    while (run.goOn (recordings > 200 && restores.load() > 200))
    {
        p->startRecording();
        ++recordings;

        for (auto spins = random() % 2000; spins > 0; --spins)
            if (! p->getEngineState().recordingUnfinished())
                ++lost;

        p->finishRecording();
        const auto count = p->getRecordedCount();
        const auto& take = p->getTake();

        if (count >= 2 && take.sample.size() != (size_t) juce::jmin (count, kProtrackerMaxSamples))
            ++short_;

        EXPECT_TRUE (isOneTake (take));

        // Hands the restored takes over now and then.
        if (random() % 8 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    audio.join();
    host.join();

    EXPECT_EQ (lost, 0) << "recordings ended by something other than STOP REC or the limit";
    EXPECT_EQ (short_, 0) << "recordings whose take misses values";
    EXPECT_EQ (mixedStates.load(), 0);
    EXPECT_GT (recordings, 200);
}
