/*
 * Drives the processor as a host does: it restores states, prepares with odd rates and block
 * sizes, changes the bus layout, and turns parameters into text and back. The audio tests feed
 * constant input and read back the mode or the samples, since a constant makes the expected output
 * a single number. The restore tests take their state from one processor and load it into another,
 * so the blob brings that processor's other settings along with the monitor flag.
 */
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_helpers;

namespace
{
// The blob comes from a new processor with only the monitor switch set, so restoring it also puts
// other saved settings, such as the recording limit, back to their defaults. A test that needs
// another value sets it again after the restore.
juce::MemoryBlock stateWithMonitor (bool monitor)
{
    auto p = makeProcessor (false);
    p->setMonitorSwitch (monitor);
    juce::MemoryBlock blob;
    p->getStateInformation (blob);
    return blob;
}

void restore (VexelSamplerAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

constexpr int idle = (int) EngineMode::Idle;
constexpr int monitoring = (int) EngineMode::Monitoring;
constexpr int recording = (int) EngineMode::Recording;
} // namespace

// Outside a recording the restored flag changes the mode at once. During one it changes only the
// switch, and the mode follows when the recording stops.
TEST (HostRestore, TheMonitorFlagAppliesBothWaysButNeverEndsARecording)
{
    struct Case
    {
        int modeBefore;
        bool flag;
        int modeAfter;
        // Equals modeAfter in the rows without a recording, as nothing changes the mode there
        // after the restore.
        int modeWhenTheRecordingEnds;
    };

    // The last row, traced: the restore leaves the mode at Recording while the switch already
    // reads false, and stopRecording then goes to Idle.
    const Case cases[] = {
        { idle, true, monitoring, monitoring },
        { idle, false, idle, idle },
        { monitoring, false, idle, idle },
        { monitoring, true, monitoring, monitoring },
        { recording, true, recording, monitoring },
        { recording, false, recording, idle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.modeBefore) + (c.flag ? " restored with monitor 1" : " restored with monitor 0"));
        auto p = makeProcessor (false);
        p->prepareToPlay (44100.0, 512);

        if (c.modeBefore == monitoring)
            p->startMonitoring();
        if (c.modeBefore == recording)
            p->startRecording();

        runConstantSamples (*p, 0.5f, 2048);
        restore (*p, stateWithMonitor (c.flag));
        EXPECT_EQ ((int) p->getMode(), c.modeAfter);
        EXPECT_EQ (p->getMonitorSwitch(), c.flag);

        if (c.modeBefore == recording)
        {
            runConstantSamples (*p, 0.5f, 2048);
            EXPECT_GT (p->getRecordedCount(), 300) << "the recording went on";
            p->stopRecording();
            EXPECT_FALSE (p->getTake().sample.empty());
        }

        EXPECT_EQ ((int) p->getMode(), c.modeWhenTheRecordingEnds);
    }
}

TEST (HostRestore, ARestoreWaitingForTheTrackerLimitTakesEffectThere)
{
    auto p = makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    p->setRecLimit ((int) TrackerLimit::Protracker);
    p->startRecording();
    restore (*p, stateWithMonitor (true));
    p->setRecLimit ((int) TrackerLimit::Protracker); // the blob restored OKTALYZER's limit

    // At the default C2 under PAL, about 8287 values a second, 16 seconds would give some 132,000
    // values. That is past the limit, so the recording ends inside the callback, with no call to
    // stopRecording.
    runConstantSamples (*p, 0.5f, 44100 * 16);
    ASSERT_TRUE (p->getEngineState().limitEnded);
    EXPECT_EQ ((int) p->getMode(), monitoring) << "no editor needs to be open for it";

    // The editor's tick then takes the recording over without ending the monitoring.
    p->stopRecording();
    EXPECT_EQ (p->getTake().sample.size(), (size_t) kProtrackerMaxSamples);
    EXPECT_EQ ((int) p->getMode(), monitoring);
}

TEST (HostRestore, TheRootMustMatchExactly)
{
    auto p = makeProcessor (false);
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateWithMonitor (true).getData(), (int) stateWithMonitor (true).getSize());
    ASSERT_NE (xml, nullptr);
    xml->setTagName ("VEXELSAMPLERSTATE");
    // The name above differs from the real root only in case. This limit and the blob's monitor
    // flag would both show below if the state were taken.
    xml->setAttribute ("recLimit", 2);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    restore (*p, blob);
    EXPECT_EQ (p->getRecLimit(), 1);
    EXPECT_EQ ((int) p->getMode(), idle);

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->getTagName(), "VexelSamplerState");
}

// A device that reports no usable rate or block size gets silence from the standalone
// app and the input back in a host, in every mode, and nothing is read out of bounds.
TEST (BadDevice, UnusableRatesAndBlockSizesGiveSilenceOrPassThrough)
{
    // NaN fails every ordered comparison, so a plain test for rate <= 0 does not catch it, and
    // infinity passes as a positive rate.
    const double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };

    for (const auto standalone : { true, false })
    {
        for (const auto rate : rates)
        {
            SCOPED_TRACE (juce::String (rate) + (standalone ? " standalone" : " hosted"));
            auto p = makeProcessor (standalone);
            p->prepareToPlay (rate, 512);
            setSample (*p, std::vector<int8_t> (100, 64), 8287.0f);

            // One processor goes through the actions in turn, so each starts from the state the
            // one before left; 0 leaves it as prepared.
            for (const auto action : { 0, 1, 2, 3 })
            {
                if (action == 1)
                    p->startMonitoring();
                if (action == 2)
                    p->startRecording();
                if (action == 3)
                {
                    p->stopMonitoring();
                    p->startPlayback();
                }

                // Pass-through is checked for exact equality. Monitoring would give a whole number
                // over 127, which 0.25 is not (it would take 31.75), so a quantised signal cannot
                // pass for the untouched input.
                const auto block = runConstantBlock (*p, 0.25f, 512);
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (block.getSample (0, i), standalone ? 0.0f : 0.25f) << "action " << action << " sample " << i;
            }
        }
    }

    for (const auto blockSize : { 0, -5 })
    {
        auto p = makeProcessor (true);
        p->prepareToPlay (44100.0, blockSize);
        p->startMonitoring();
        // The blocks are 300 samples long whatever size was announced. The last sample is read, by
        // when the monitor has taken values of the input: 0.5 is held as 64 / 127, about 0.504.
        const auto block = runConstantBlock (*p, 0.5f, 300);
        EXPECT_NEAR (block.getSample (0, 299), 64.0f / 127.0f, 1e-6) << "a device that lied about its block size still works";
    }
}

// A host hands the plug-in its output buffers, and what they held, past its inputs:
// Ardour, with the input bus off on a MIDI track, left its scratch data there. Without
// inputs the output is silence, and the notes alone are heard; a mono input is heard on
// both sides.
TEST (HostLayouts, ChannelsPastTheInputsNeverReachTheOutput)
{
    for (const auto& input : { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono() })
    {
        for (const auto monitor : { false, true })
        {
            SCOPED_TRACE (input.getDescription() + (monitor ? ", monitoring" : ", idle"));
            auto p = makeProcessor (false);
            auto layout = p->getBusesLayout();
            layout.inputBuses.getReference (0) = input;
            ASSERT_TRUE (p->setBusesLayout (layout));
            p->prepareToPlay (44100.0, 256);

            if (monitor)
                p->startMonitoring();

            juce::AudioBuffer<float> buffer (2, 256);
            // With a mono input this is the signal, due on both output channels; with the input
            // bus off it is a leftover like the channel below, and both outputs must be 0.
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 256);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.9f, 256); // the host's leftovers
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);

            // Monitoring a constant half scale holds 64 / 127 (the quantiser's value).
            const auto heard = input.size() == 0 ? 0.0f : (monitor ? 64.0f / 127.0f : 0.5f);

            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (buffer.getSample (channel, 255), heard, 1e-6f) << "channel " << channel;
        }
    }
}

TEST (HostParameters, NotesClockAndGainsReadAndTypeAsMusiciansWriteThem)
{
    auto p = makeProcessor (false);
    auto& note = *p->getParameterTree().getParameter (kParamNoteIdx);
    auto& clock = *p->getParameterTree().getParameter (kParamPalMode);
    auto& gain = *p->getParameterTree().getParameter (kParamMicGain);

    EXPECT_EQ (note.getCurrentValueAsText(), "C2");
    EXPECT_EQ (note.getText (note.convertTo0to1 (13.0f), 16), "C#2");
    EXPECT_EQ (note.getNumSteps(), 36);
    EXPECT_TRUE (note.isDiscrete());

    // Letter case and outer spaces do not matter. A bare number is taken as the note's index, 0
    // for C1 up to 35 for B3, so 24 is C3 and 99 is held to 35.
    const std::pair<const char*, float> typedNotes[] = { { "C#2", 13.0f }, { "b3", 35.0f }, { " D1 ", 2.0f }, { "24", 24.0f }, { "99", 35.0f } };
    for (const auto& [text, index] : typedNotes)
        EXPECT_EQ (note.convertFrom0to1 (note.getValueForText (text)), index) << text;

    EXPECT_EQ (clock.getCurrentValueAsText(), "PAL");
    EXPECT_EQ (clock.getText (0.0f, 8), "NTSC");
    EXPECT_EQ (clock.getValueForText ("NTSC"), 0.0f);
    EXPECT_EQ (clock.getValueForText ("pal"), 1.0f);

    // A value that rounds to zero is shown without a sign: -0.04 reads 0.0 dB, not -0.0 dB.
    const std::pair<float, const char*> shown[] = { { 1.5f, "+1.5 dB" }, { 0.0f, "0.0 dB" }, { -6.0f, "-6.0 dB" }, { 64.0f, "+64.0 dB" }, { -0.04f, "0.0 dB" } };
    for (const auto& [db, text] : shown)
        EXPECT_EQ (gain.getText (gain.convertTo0to1 (db), 16), text) << db;

    // The sign and the unit are optional, and -70 is held to the range's lower end, -64.
    const std::pair<const char*, float> typedGains[] = { { "+1.5 dB", 1.5f }, { "-12", -12.0f }, { "3.2dB", 3.2f }, { "-70 dB", -64.0f } };
    for (const auto& [text, db] : typedGains)
        EXPECT_NEAR (gain.convertFrom0to1 (gain.getValueForText (text)), db, 1e-4) << text;

    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getProgramName (0), "Default");

    // In the LV2 build the note is a plain integer range (see the parameter's comment).
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    // JUCE's AudioProcessor takes its wrapper type while it is constructed, so the type is set
    // just before and put back right after; otherwise processors made later on this thread would
    // count as LV2 too.
    VexelSamplerAudioProcessor lv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_FALSE (lv2.getParameterTree().getParameter (kParamNoteIdx)->isDiscrete());
    EXPECT_EQ (lv2.getParameterTree().getParameter (kParamNoteIdx)->getCurrentValueAsText(), "C2");
}
