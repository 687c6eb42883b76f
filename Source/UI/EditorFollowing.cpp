// How the tick keeps the window true to the processor when something other than the
// window changed it: a host's automation, a restored state, a stopped audio device or
// an input that carries nothing.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Engine/VexelSamplerAudioProcessor.h"

namespace
{
const juce::String monitoringText { "MONITORING ACTIVE" };
const juce::String noAudioStandalone { "AUDIO DEVICE NOT RUNNING: SEE OPTIONS, AUDIO/MIDI SETTINGS" };
const juce::String noAudioHosted { "NO AUDIO FROM THE HOST" };
const juce::String noInputStandalone { "NO INPUT: MUTED? SEE OPTIONS, AUDIO/MIDI SETTINGS" };
const juce::String noInputHosted { "NO INPUT: IS AN INPUT ROUTED TO THE TRACK?" };
const juce::String recordingNoInput { " - NO INPUT" };
} // namespace

bool VexelSamplerAudioProcessorEditor::standalone() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void VexelSamplerAudioProcessorEditor::followProcessor()
{
    followGainParameter (inputGainSlider, kParamMicGain, 4.0);
    followGainParameter (outputGainSlider, kParamOutGain, 2.0);
    refreshNoteButtons();
    followZoom();
    followRestoredState();
    countAudioBlocks();

    if (clearConfirmTicksLeft > 0 && --clearConfirmTicksLeft == 0 && processor.mode.load() != (int) EngineMode::Recording)
        setStatus (processor.getTake().sample.empty() ? "SYSTEM READY." : recordedStatus(), false);
}

// The fader shows the parameter without writing back to it. A difference within one
// step of the fader is its own rounding against the parameter's 0.1 dB steps; a fader
// the user holds is left to the user.
void VexelSamplerAudioProcessorEditor::followGainParameter (PixelSlider& slider, const juce::String& id, double factor)
{
    const auto target = factor * parameter (id).getValue();

    if (slider.isMouseButtonDown() || std::abs (slider.value - target) <= slider.interval)
        return;

    slider.setValue (target);
    slider.repaint();
}

void VexelSamplerAudioProcessorEditor::followZoom()
{
    const auto wanted = processor.zoomed.load();

    if (wanted != isZoomed && ! zoomTransformPending)
        showZoomed (wanted);
}

// A restored state may bring a take, another monitoring switch or both.
void VexelSamplerAudioProcessorEditor::followRestoredState()
{
    const auto generation = processor.stateGeneration.load();

    if (generation == seenStateGeneration)
        return;

    seenStateGeneration = generation;
    const auto mode = processor.mode.load();

    // A restored state may change anything the window shows.
    repaint();

    if (mode == (int) EngineMode::Recording)
        return;

    const auto wasShown = sampleViewShown;

    if (showCurrentTake())
        setStatus (recordedStatus(), false);
    else if (wasShown)
        setStatus ("SYSTEM READY.", false);

    if (mode == (int) EngineMode::Monitoring)
        setStatus (monitoringText, false);
    else if (statusText == monitoringText)
        setStatus ("MONITOR OFF.", false);
}

void VexelSamplerAudioProcessorEditor::countAudioBlocks()
{
    const auto count = processor.getProcessedBlockCount();

    if (count != lastBlockCount)
    {
        lastBlockCount = count;
        ticksWithoutAudio = 0;
    }
    else if (ticksWithoutAudio < ticksBeforeNoAudio)
    {
        ++ticksWithoutAudio;
    }
}

// The counter while recording, and what stands in the way of hearing anything.
void VexelSamplerAudioProcessorEditor::updateActivityStatus (bool recording, bool monitoring)
{
    if (! recording && ! monitoring)
        return;

    const auto noAudio = ticksWithoutAudio >= ticksBeforeNoAudio;
    const auto noInput = ! noAudio && processor.inputSilent.load();
    const auto& noAudioText = standalone() ? noAudioStandalone : noAudioHosted;
    const auto& noInputText = standalone() ? noInputStandalone : noInputHosted;

    if (recording)
    {
        const auto rate = processor.getRecordingRateHz();
        const auto counter = rate > 0.0f ? "REC " + juce::String ((double) processor.recordedCount.load() / (double) rate, 1) + "s" : juce::String();

        if (noAudio)
            setStatus (noAudioText, true);
        else if (counter.isNotEmpty())
            setStatus (noInput ? counter + recordingNoInput : counter, true);

        return;
    }

    if (noAudio)
        setStatus (noAudioText, true);
    else if (noInput)
        setStatus (noInputText, true);
    else if (statusText == noAudioText.toUpperCase() || statusText == noInputText.toUpperCase())
        setStatus (monitoringText, false);
}

juce::String VexelSamplerAudioProcessorEditor::fitFileName (const juce::String& prefix, const juce::String& fileName) const
{
    const auto cellWidth = smallFont.cellWidth > 0 ? smallFont.cellWidth : 6;
    const auto maxChars = (statusTextEndX - 54) / cellWidth;

    if (prefix.length() + fileName.length() <= maxChars)
        return prefix + fileName;

    const juce::String ellipsis ("...");
    auto extension = fileName.fromLastOccurrenceOf (".", true, false);

    if (extension == fileName || extension.length() > 8)
        extension = {};

    const auto keep = juce::jmax (1, maxChars - prefix.length() - ellipsis.length() - extension.length());
    return prefix + fileName.substring (0, keep) + ellipsis + extension;
}
