// How the tick keeps the window true to the processor when something other than the
// window changed it: a host's automation, a restored state, a stopped audio device or
// an input that carries nothing.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

namespace
{
const juce::String monitoringText { "MONITORING ACTIVE" };
const juce::String noAudioStandalone { "AUDIO DEVICE NOT RUNNING: SEE OPTIONS, AUDIO/MIDI SETTINGS" };
const juce::String noAudioHosted { "NO AUDIO FROM THE HOST" };
const juce::String noInputStandalone { "NO INPUT: MUTED? SEE OPTIONS, AUDIO/MIDI SETTINGS" };
const juce::String noInputHosted { "NO INPUT: IS AN INPUT ROUTED TO THE TRACK?" };
const juce::String recordingNoInput { " - NO INPUT" };
const juce::String deviceLostText { "AUDIO DEVICE LOST: RECONNECTING" };
} // namespace

bool VexelSamplerAudioProcessorEditor::standalone() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// A note played from MIDI or the keys says which, as a notice: "KEY C#2", or with slices
// "SLICE 03", and "NO SLICE" for a note past the kit's last.
void VexelSamplerAudioProcessorEditor::followNotesPlayed (uint32_t lastNote)
{
    // Notes played before the window opened are not news.
    if (shownLastNote == notFollowedYet)
        shownLastNote = lastNote;

    if (lastNote == shownLastNote)
        return;

    shownLastNote = lastNote;
    const auto midiNote = (int) (lastNote & 127u);

    if ((lastNote & 128u) != 0)
    {
        const auto slice = midiNote - VoiceBank::firstSliceNote;
        status.notice (slice >= 0 && slice < processor.getKitSize() ? "SLICE " + juce::String (slice + 1).paddedLeft ('0', 2) : juce::String ("NO SLICE"));
    }
    else
    {
        status.notice ("KEY " + juce::String (noteNameFor (VoiceBank::noteIndexForMidi (midiNote))));
    }

    repaintStrips();
}

void VexelSamplerAudioProcessorEditor::followProcessor (const ViewState& view)
{
    followGainParameter (inputGainSlider, kParamMicGain, 4.0);
    followGainParameter (outputGainSlider, kParamOutGain, 2.0);
    refreshNoteButtons();
    followZoom (view.zoomed);
    followRestoredState (view);
    countAudioBlocks();
    followNotesPlayed (view.lastNote);
    followNoteKeys();

    // CLEAR's warning ends by itself: what lies under it shows again.
    if (status.tick())
        repaintStrips();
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

void VexelSamplerAudioProcessorEditor::followZoom (bool wanted)
{
    // X2 wanted on a screen too small for it: the window stays at 1x (the state keeps the
    // wish for a larger screen).
    if (wanted != isZoomed && ! zoomTransformPending && ! (wanted && ! doubledWindowFits()))
        showZoomed (wanted);
}

// A restored state may bring a take, another monitoring switch or both.
void VexelSamplerAudioProcessorEditor::followRestoredState (const ViewState& view)
{
    if (view.stateGeneration == seenStateGeneration)
        return;

    seenStateGeneration = view.stateGeneration;
    const auto& state = view.engine;

    // A restored state may change anything the window shows.
    repaint();

    if (state.recording())
        return;

    const auto wasShown = sampleView.isShown();

    // Another take, or none: CLEAR's question was about the one before.
    if (showCurrentTake())
        act (StatusLine::Kind::recorded, recordedStatus());
    else if (wasShown)
        act (StatusLine::Kind::ready, "SYSTEM READY.");

    if (state.monitoring())
        followStatus (StatusLine::Kind::monitoring, monitoringText);
    else if (status.state() == StatusLine::Kind::monitoring)
        followStatus (StatusLine::Kind::monitorOff, "MONITOR OFF.");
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

// The standalone app's device stopped under it: said whatever the sampler is doing, until
// the device runs again. Returns whether the strip says so.
bool VexelSamplerAudioProcessorEditor::followDeviceLoss (const ViewState& view)
{
    const auto recording = view.engine.recording();
    const auto monitoring = view.engine.monitoring();

    if (standalone() && view.audioDeviceLost)
    {
        showingDeviceLost = true;
        followStatus (StatusLine::Kind::noAudio, deviceLostText);
        return true;
    }

    if (showingDeviceLost && ! recording && ! monitoring)
    {
        if (sampleView.isShown())
            followStatus (StatusLine::Kind::recorded, recordedStatus());
        else
            followStatus (StatusLine::Kind::ready, "SYSTEM READY.");
    }

    showingDeviceLost = false;
    return false;
}

// The counter while recording, and what stands in the way of hearing anything.
void VexelSamplerAudioProcessorEditor::updateActivityStatus (const ViewState& view)
{
    const auto recording = view.engine.recording();
    const auto monitoring = view.engine.monitoring();

    if (followDeviceLoss (view) || (! recording && ! monitoring))
        return;

    const auto noAudio = ticksWithoutAudio >= ticksBeforeNoAudio;
    const auto noInput = ! noAudio && view.inputSilent;
    const auto& noAudioText = standalone() ? noAudioStandalone : noAudioHosted;
    const auto& noInputText = standalone() ? noInputStandalone : noInputHosted;

    if (recording)
    {
        const auto rate = processor.getRecordingRateHz();
        const auto counter = rate > 0.0f ? "REC " + juce::String ((double) view.recordedCount / (double) rate, 1) + "s" : juce::String();

        if (noAudio)
            followStatus (StatusLine::Kind::noAudio, noAudioText);
        else if (counter.isNotEmpty())
            followStatus (noInput ? StatusLine::Kind::noInput : StatusLine::Kind::recording, noInput ? counter + recordingNoInput : counter);

        return;
    }

    const auto shown = status.state();

    if (noAudio)
        followStatus (StatusLine::Kind::noAudio, noAudioText);
    else if (noInput)
        followStatus (StatusLine::Kind::noInput, noInputText);
    else if (shown == StatusLine::Kind::noAudio || shown == StatusLine::Kind::noInput)
        followStatus (StatusLine::Kind::monitoring, monitoringText);
}
