#pragma once

#include "EditorSnapshot.h"
#include "EngineTestHelpers.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A prepared processor (44.1 kHz, as the standalone app) and an editor on it. The
    editor's timer never fires by itself here: tests call timerCallback as a tick.
*/
class EditorTest : public ::testing::Test
{
protected:
    static constexpr double deviceRate = 44100.0;

    void SetUp() override { processor->prepareToPlay (deviceRate, 512); }
    void TearDown() override { editor = nullptr; }

    VexelSamplerAudioProcessorEditor& open()
    {
        editor = std::make_unique<VexelSamplerAudioProcessorEditor> (*processor);
        // A screen large enough for X2 at any host scale, whatever display the machine
        // running the tests has (under Wine, a real one); the X2 test sets smaller ones.
        editor->workArea = [] { return juce::Rectangle<int> (0, 0, 7680, 4320); };
        return *editor;
    }

    /** An editor after its first tick: fonts, artwork and labels are loaded. */
    VexelSamplerAudioProcessorEditor& openAndTick()
    {
        open().timerCallback();
        return *editor;
    }

    /** A finished recording of `count` values at C2 on the PAL clock (8287.14 Hz). */
    void giveSample (int count)
    {
        std::vector<int8_t> values ((size_t) count);
        for (int i = 0; i < count; ++i)
            values[(size_t) i] = (int8_t) ((i * 7) % 200 - 100);
        testing_helpers::setSample (*processor, values, rateForNote (12, true), 12, true);
    }

    void feed (int numSamples) { editor_snapshot::feedBusySignal (*processor, numSamples, signalPhase); }

    int mode() const { return (int) processor->getMode(); }

    std::unique_ptr<VexelSamplerAudioProcessor> processor = testing_helpers::makeProcessor();
    std::unique_ptr<VexelSamplerAudioProcessorEditor> editor;
    int signalPhase = 0;
};

constexpr int idle = (int) EngineMode::Idle;
constexpr int monitoring = (int) EngineMode::Monitoring;
constexpr int recording = (int) EngineMode::Recording;
