#pragma once

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <memory>
#include <vector>

/** Puts the engine where another thread would have left it, to replay a race in the
    order that loses a take. */
struct ProcessorTestAccess
{
    static EngineState& state (VexelSamplerAudioProcessor& p) { return p.engine.engineState; }

    /** The word as it is, with another mode: what a block sees between two changes. */
    static void setMode (VexelSamplerAudioProcessor& p, EngineMode mode)
    {
        auto word = p.engine.engineState.load();
        word.mode = mode;
        p.engine.engineState.word.store (word.pack());
    }

    static double hostSampleRate (VexelSamplerAudioProcessor& p) { return p.engine.hostSampleRate; }
    static float heldSample (VexelSamplerAudioProcessor& p) { return p.engine.heldSample; }
    static double inputPhase (VexelSamplerAudioProcessor& p) { return converter_phase::toTicks (p.engine.inputPhase); }
    static double recordPhase (VexelSamplerAudioProcessor& p) { return converter_phase::toTicks (p.engine.recordPhase); }
    /** A value of the recording in progress, before it is a take. */
    static int recorded (VexelSamplerAudioProcessor& p, int index) { return p.engine.recordBuffer[(size_t) index]; }

    /** The export settings store the processors share. */
    static ExportSettings& settings (VexelSamplerAudioProcessor& p) { return *p.settings; }

    /** What the audio thread feeds the views. */
    static void setScopeWritePosition (VexelSamplerAudioProcessor& p, int position) { p.engine.scopeWritePos = position; }
    static void setScopeValue (VexelSamplerAudioProcessor& p, int index, float value) { p.engine.storeScopeValue (index, value); }
    static void setInputPeak (VexelSamplerAudioProcessor& p, float value) { p.engine.peak = value; }

    /** What MONITOR or a restored switch asks of the audio thread, at a moment of the test's choosing. */
    static void requestConverterReset (VexelSamplerAudioProcessor& p) { p.engine.requestReset (SamplerEngine::resetConverterRequest); }

    /** What the audio thread does at the tracker limit. */
    static void reachLimit (VexelSamplerAudioProcessor& p) { p.engine.engineState.apply (EngineState::Event::limit); }
};

namespace testing_helpers
{
/** A processor created as the standalone app or a plug-in host would create it. */
inline std::unique_ptr<VexelSamplerAudioProcessor> makeProcessor (bool standalone = true)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<VexelSamplerAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Sets a parameter from its real (unnormalised) value, as the host or editor would. */
inline void setParameter (VexelSamplerAudioProcessor& processor, const juce::String& id, float rawValue)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
}

inline float rawParameter (VexelSamplerAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

/** Runs one block whose every channel carries the same constant value; returns the buffer. */
inline juce::AudioBuffer<float> runConstantBlock (VexelSamplerAudioProcessor& processor, float value, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

/** Runs blocks of constant input until at least `total` device samples have been processed. */
inline void runConstantSamples (VexelSamplerAudioProcessor& processor, float value, int total, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < total; done += blockSize)
    {
        buffer.clear();

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, blockSize);

        processor.processBlock (buffer, midi);
    }
}

/** The processor's state blob, as a host saves it. */
inline juce::MemoryBlock saveState (VexelSamplerAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Restores a state blob, as a host does. */
inline void restoreState (VexelSamplerAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Makes these values the processor's take, as a finished recording or a drop does:
    a new take with fresh markers, the one before kept for UNDO. */
inline void setSample (VexelSamplerAudioProcessor& processor, const std::vector<int8_t>& values, float rateHz,
                       int noteIndex = 12, bool pal = true)
{
    auto take = processor.freshTake();
    take.sample = values;
    take.sampleRateHz = rateHz;
    take.sampleNoteIndex = noteIndex;
    take.samplePal = pal;
    processor.setTake (std::move (take));
}

/** Moves the take's markers or switches, as the window does: not an edit. */
template <typename Change>
void changeMarkers (VexelSamplerAudioProcessor& processor, Change change)
{
    processor.changeMarkers ([&change] (const Take&, Take& markers) { change (markers); });
}

inline void setPlayStart (VexelSamplerAudioProcessor& processor, int start)
{
    changeMarkers (processor, [start] (Take& t) { t.playStart = start; });
}

/** Changes the take's values or labels, keeping its markers and saved flag. */
template <typename Change>
void changeTake (VexelSamplerAudioProcessor& processor, Change change)
{
    auto take = processor.currentTake();
    change (take);
    processor.setTake (std::move (take), "TEST");
}
} // namespace testing_helpers
