// The editor's behaviour: what each control does, and the 25 ms tick that keeps every
// label, lit button and enabled flag in step with the processor.

#include "VexelSamplerAudioProcessorEditor.h"

#include "PixelDoubler.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

namespace
{
// JUCE 7 on Windows hands a window's invalidated areas to the system only when DXGI
// reports a vertical blank. Wine (8.0) does not implement that wait, so under Wine the
// window would keep the picture of its first paint; there the tick paints at once.
bool paintsWaitForAVerticalBlankThatNeverComes()
{
#if JUCE_WINDOWS
    static const bool underWine = [] {
        juce::DynamicLibrary ntdll ("ntdll.dll");
        return ntdll.getFunction ("wine_get_version") != nullptr;
    }();
    return underWine;
#else
    return false;
#endif
}
} // namespace

//==============================================================================
// The processor finished a recording: from STOP REC, or at the limit from its own
// timer or from this window's tick, whichever came first.
void VexelSamplerAudioProcessorEditor::recordingFinished (const VexelSamplerAudioProcessor::RecordingOutcome& outcome)
{
    // Nothing a tracker could use: no sample view with every button in it disabled.
    if (outcome.nothingRecorded)
    {
        hideSampleView();
        act (StatusLine::Kind::ready, "SYSTEM READY.");
        status.alert ("NOTHING RECORDED");
        return;
    }

    act (StatusLine::Kind::recorded, recordedStatus());

    // The facts take both strips from here on: what the recording gave stays seen in the
    // first as a notice, until the next thing the user does.
    showNotice (outcome.previousKept ? juce::String (previousTakeKeptText) : recordedStatus());

    showSampleView();
}

void VexelSamplerAudioProcessorEditor::zoomClicked()
{
    // A press before the first tick decides the zoom; the pending 2x must not undo it.
    zoomTransformPending = false;

    // A doubled window taller than the screen would put the tools' rows out of reach.
    if (! isZoomed && ! doubledWindowFits())
    {
        const auto needed = doubledWindowSize();
        showNotice ("X2 NEEDS " + juce::String (needed.x) + " X " + juce::String (needed.y));
        return;
    }

    showZoomed (! isZoomed);
    processor.setZoomed (isZoomed);
}

// The window at its tallest (the sample view and the tools open), doubled at the host's scale.
juce::Point<int> VexelSamplerAudioProcessorEditor::doubledWindowSize() const
{
    const auto scale = juce::jmax (1.0f, hostScale) * 2.0f;
    return { juce::roundToInt (editorWidth * scale), juce::roundToInt ((expandedHeight + EditToolsStrip::stripHeight) * scale) };
}

bool VexelSamplerAudioProcessorEditor::doubledWindowFits() const
{
    const auto area = workArea != nullptr ? workArea() : juce::Rectangle<int>();

    if (area.isEmpty())
        return true;

    constexpr auto titleBar = 32;
    const auto needed = doubledWindowSize();
    return needed.x <= area.getWidth() && needed.y + titleBar <= area.getHeight();
}

void VexelSamplerAudioProcessorEditor::showZoomed (bool zoomedOn)
{
    isZoomed = zoomedOn;
    applyZoomTransform();
    zoomButton.showToggled (isZoomed);
}

void VexelSamplerAudioProcessorEditor::selectNote (int noteIndex)
{
    parameter (kParamNoteIdx).setValueNotifyingHost ((float) noteIndex / 35.0f);
    refreshNoteButtons();
}

void VexelSamplerAudioProcessorEditor::refreshNoteButtons()
{
    const auto selected = selectedNoteIndex();

    for (int j = 0; j < noteButtons.size(); ++j)
        noteButtons[j]->showToggled (selected == j);
}

//==============================================================================
void VexelSamplerAudioProcessorEditor::setScaleFactor (float newScale)
{
    AudioProcessorEditor::setScaleFactor (newScale);
    hostScale = newScale;

    if (isZoomed && ! zoomTransformPending)
        applyZoomTransform();
}

// The editor keeps its 600-wide coordinates; X2 doubles it on screen. The standalone
// window and the VST3 view follow a transform change, but the LV2 wrapper only asks
// its host for a new size when the editor is resized, so it gets a resize it can see.
void VexelSamplerAudioProcessorEditor::applyZoomTransform()
{
    const auto scale = hostScale * (isZoomed ? 2.0f : 1.0f);
    setTransform (juce::AffineTransform::scale (scale));

    if (! isZoomed)
        setCachedComponentImage (nullptr);
    else if (dynamic_cast<PixelDoubler*> (getCachedComponentImage()) == nullptr)
        setCachedComponentImage (new PixelDoubler (*this));

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    {
        // The row more is let through the constrainer for the moment of the nudge.
        const auto height = getHeight();
        fixedSize.setSizeLimits (editorWidth, height, editorWidth, height + 1);
        setSize (editorWidth, height + 1);
        setSize (editorWidth, height);
        fixedSize.setSizeLimits (editorWidth, height, editorWidth, height);
    }
}

//==============================================================================
void VexelSamplerAudioProcessorEditor::timerCallback()
{
    if (zoomTransformPending)
    {
        zoomTransformPending = false;

        // Restored at X2 on a screen too small for it: opened at 1x.
        if (isZoomed && ! doubledWindowFits())
        {
            isZoomed = false;
            zoomButton.showToggled (false);
        }

        applyZoomTransform();
    }

    processor.takeOverPendingLimit();

    if (! smallFont.image.isValid())
        loadPixelAssets();

    // What the window shows of the processor, read at once.
    const auto view = processor.getViewState();

    scope.update();
    scope.repaint();

    if (sampleView.isShown() && view.playing)
        sampleView.waveform.repaint();

    sampleView.followVoices();

    followProcessor (view);
    refreshButtons (view);
    infoText = makeInfoText();

    // The rest of the window is repainted where something changed, not every tick.
    repaintIfStripsChanged();

    if (auto* peer = getPeer(); peer != nullptr && paintsWaitForAVerticalBlankThatNeverComes())
        peer->performAnyPendingRepaintsNow();
}

void VexelSamplerAudioProcessorEditor::refreshButtons (const ViewState& view)
{
    const auto recording = view.engine.recording();
    const auto monitoring = view.engine.monitoring();
    const auto playing = view.playing;
    const auto pal = processor.getParameterTree().getRawParameterValue (kParamPalMode)->load() > 0.5f;

    const auto limit = view.recLimit;
    protrackerButton.showToggled (limit == (int) TrackerLimit::Protracker);
    oktalyzerButton.showToggled (limit == (int) TrackerLimit::Oktalyzer);
    octamedButton.showToggled (limit == (int) TrackerLimit::Octamed);

    transport.refresh (recording, monitoring, playing);

    if (monitoring && status.state() == StatusLine::Kind::ready)
        followStatus (StatusLine::Kind::monitoring, "MONITORING ACTIVE");

    saves.refresh (recording, playing);

    palButton.showToggled (pal);
    ntscButton.showToggled (! pal);

    updateActivityStatus (view);
}
