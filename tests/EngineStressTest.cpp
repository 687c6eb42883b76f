#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace testing_helpers;

// One thread plays the audio device, the other the user and the host's message thread.
// Run under ThreadSanitizer this proves that the handovers between them are race-free.
TEST (EngineStress, ConcurrentControlWhileProcessing)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 256);
    setParameter (*p, kParamNoteIdx, 35.0f);

    juce::MemoryBlock monitorState;
    p->monitorOn = true;
    p->getStateInformation (monitorState);
    p->monitorOn = false;

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float phase = 0.0f;

        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i)
            {
                phase += 0.03f;
                buffer.setSample (0, i, std::sin (phase));
                buffer.setSample (1, i, std::cos (phase));
            }

            p->processBlock (buffer, midi);

            for (int i = 0; i < 256; ++i)
                ASSERT_LE (std::abs (buffer.getSample (0, i)), 1.0f);

            blocks.fetch_add (1);
        }
    });

    std::mt19937 random (7);
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("VEXEL_STRESS_SECONDS", "3").getDoubleValue();
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    long actions = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        switch (random() % 10)
        {
            case 0: p->startMonitoring(); break;
            case 1: p->stopMonitoring(); break;
            case 2:
                p->recLimit = (int) (random() % 3);
                p->startRecording();
                break;
            case 3: p->stopRecording(); break;
            case 4:
                p->playStart = (int) (random() % 2000);
                p->startPlayback();
                break;
            case 5: p->stopPlayback(); break;
            case 6: p->clearSample(); break;
            case 7: p->setStateInformation (monitorState.getData(), (int) monitorState.getSize()); break;
            case 8:
                if (p->limitReached.exchange (false))
                    p->stopRecording();
                break;
            default:
                // What the editor's views read while the audio thread writes.
                (void) p->scopeBuffer[random() % kScopeSize].load();
                (void) p->scopeWritePos.load();
                (void) p->inputPeak.load();
                (void) p->recordedCount.load();
                (void) p->playPosition.load();
                break;
        }

        ++actions;
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (actions, 1000);
    EXPECT_LE (p->sample.size(), (size_t) kRecordBufferSize);
    for (auto value : p->sample)
        ASSERT_TRUE (value >= -127 && value <= 127);
}
