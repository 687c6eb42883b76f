#include "AllocationCounter.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// Five notes on and two off every block (one as a note on at velocity 0), so that all four
// voices play and steal, and a key pressed and released; every other block the voices go
// to two sides. Between them what else a host's MIDI carries: a controller, pitch bend and
// a system exclusive message longer than a message object holds without allocating.
std::size_t allocationsDuringBlocks (VexelSamplerAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer notes;
    for (int note = 0; note < 5; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, 50 + 7 * note, (juce::uint8) 100), note * 100);
    notes.addEvent (juce::MidiMessage::noteOff (1, 50), 700);
    notes.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 0), 750);
    notes.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 800);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 900);
    const juce::uint8 sysex[] = { 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05 };
    notes.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 1000);
    notes.addEvent (juce::MidiMessage::allNotesOff (1), 1400);
    // Its room is made here: the processor empties it every block.
    juce::MidiBuffer midi (notes);
    AllocationCounter counter;

    for (int i = 0; i < blocks; ++i)
    {
        midi.clear();
        midi.addEvents (notes, 0, -1, 0);
        processor.setStereoVoices (i % 2 == 1);
        processor.playKey (60 + i % 12, i % 2 == 0);
        processor.processBlock (buffer, midi);
    }

    return counter.count();
}
} // namespace

static void* volatile escapedPointer = nullptr;

TEST (Allocation, CounterSeesNewAndMalloc)
{
    AllocationCounter counter;
    auto* object = new std::vector<int> (100);
    escapedPointer = object;
    EXPECT_EQ (counter.count(), 2u);

    juce::HeapBlock<float> block (100);
    escapedPointer = block.get();
    EXPECT_EQ (counter.count(), 3u);
    delete object;
}

TEST (Allocation, ProcessBlockNeverAllocatesInAnyMode)
{
    for (const auto standalone : { true, false })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        auto p = makeProcessor (standalone);
        p->prepareToPlay (48000.0, 512);

        // Larger than prepared, so the sectioning path runs too.
        juce::AudioBuffer<float> buffer (2, 1500);
        for (int i = 0; i < 1500; ++i)
            buffer.setSample (0, i, std::sin ((float) i * 0.01f));

        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 20), 0u) << "idle";

        p->startMonitoring();
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 20), 0u) << "monitoring";

        p->startRecording();
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 20), 0u) << "recording";

        p->setRecLimit ((int) TrackerLimit::Protracker);
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 500), 0u) << "recording to the limit";
        EXPECT_TRUE (p->getEngineState().limitEnded);
        p->stopRecording();

        testing_helpers::setPlayStart (*p, (int) p->getTake().sample.size() - 20000);
        p->startPlayback();
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 20), 0u) << "playback";
        EXPECT_TRUE (p->isPlaying());
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 400), 0u) << "playback to the end";
        EXPECT_FALSE (p->isPlaying());

        // HEAR designs its filters on the audio thread when the choice changes.
        p->startMonitoring();
        for (int choice = HearModel::off; choice < HearModel::numChoices; ++choice)
        {
            p->setHear (choice);
            EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 3), 0u) << "monitoring through " << HearModel::labelOf (choice);
        }

        // Heard, PLAY is a voice of its own.
        p->stopMonitoring();
        p->startPlayback();
        EXPECT_EQ (allocationsDuringBlocks (*p, buffer, 20), 0u) << "playback heard";
    }
}
