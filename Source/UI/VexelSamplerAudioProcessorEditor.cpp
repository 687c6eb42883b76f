/*
 * Builds the sampler's window, lays out its controls at a fixed width and keeps its two text
 * strips current. The controls report through callbacks that write parameters, call the processor
 * or put a text on the status line; a new editor reads the processor's values back in the other
 * direction. After a status text changes, a snapshot of what the strips would show is compared
 * with the last one painted, and only a difference repaints them. The window has one permitted
 * size at a time, and its height grows when the sample view opens. Fonts, artwork and labels come
 * in a separate step after construction.
 */
#include "VexelSamplerAudioProcessorEditor.h"

#include "PixelPalette.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
using namespace PixelPalette;

const juce::Colour gainFill { 0xff639fab };
const juce::Colour playOn { 0xff007722 };
const juce::Colour zoomOffText { 0xffffffff };
const juce::Colour recordOff { 0xff7f7444 };
const juce::Colour recordOffText { 0xffefe4c8 };
const juce::Colour recordOn { 0xffbb2200 };
const juce::Colour recordOnText { 0xffffffff };

} // namespace

VexelSamplerAudioProcessorEditor::VexelSamplerAudioProcessorEditor (VexelSamplerAudioProcessor& processorToControl)
    : AudioProcessorEditor (processorToControl),
      processor (processorToControl),
      scope (processorToControl),
      sampleView (processorToControl)
{
    // Limits first: the editor counts as resizable when its constrainer allows a range.
    fixedSize.setSizeLimits (editorWidth, collapsedHeight, editorWidth, collapsedHeight);
    setConstrainer (&fixedSize);
    setEditorSize (collapsedHeight);
    // paint fills every pixel: nothing behind the editor needs painting, and the X2
    // doubling can copy its picture without alpha.
    setOpaque (true);
    addAndMakeVisible (scope);
    // Added without being made visible: showSampleView opens it once there is a take to show.
    addChildComponent (sampleView);
    auto& tools = sampleView.toolsStrip;
    // The flag that comes with the text is ignored here and for the slice row: whatever arrives
    // through onStatus is shown as an alert, and whatever arrives through onReport as a notice.
    tools.onStatus = [this] (const juce::String& text, bool) { showAlert (text); };
    tools.onTakeEdited = [this] { takeEdited(); };
    tools.onReport = [this] (const juce::String& text) { showNotice (text); };
    tools.onSaveWav = [this] { saves.saveWav(); };
    tools.onKeys = [this] { setKeysOn (! noteKeys.isOn()); };
    tools.sliceRow.onStatus = [this] (const juce::String& text, bool) { showAlert (text); };
    tools.sliceRow.onReport = [this] (const juce::String& text) { showNotice (text); };
    tools.sliceRow.onSlicesChanged = [this] { sampleView.markersMoved(); };
    tools.sliceRow.onSaveSlices = [this] { saves.saveSlices(); };
    tools.sliceRow.onSaveModule = [this] { saves.saveModule(); };
    tools.sliceRow.onTakeEdited = [this] { takeEdited(); };
    noteKeys.play = [this] (int midiNote, bool down) { processor.playKey (midiNote, down); };
    sampleView.onFactsChanged = [this] { repaintStrips(); };
    // E and the undo keys reach the window once it has been clicked; the keys it does not
    // use go on to the host.
    setWantsKeyboardFocus (true);
    pointerWatch.onDown = [this] (const juce::MouseEvent&) { pointerPressed(); };
    pointerWatch.onEnter = [this] (const juce::MouseEvent&) { pointerEntered(); };
    pointerWatch.onExit = [this] (const juce::MouseEvent& event) { pointerLeft (event); };
    // With true, the watch also hears the events of nested children, so a press on a button or
    // inside the sample view counts as a press in the window.
    addMouseListener (&pointerWatch, true);
    getProperties().set (PixelButton::keyboardInUseProperty, false);
    addAndMakeVisible (statusReadout);
    addAndMakeVisible (infoReadout);

    addAndMakeVisible (inputGainSlider);
    configureSliders();
    addAndMakeVisible (outputGainSlider);

    installButtonHandlers();
    // 25 ms make 40 ticks a second; the tick counts elsewhere rest on this, such as 120 ticks for
    // CLEAR's 3 s and 20 ticks for the 0.5 s without audio.
    startTimer (25);
    // Both baselines are taken before the processor's values are read, so a change that comes in
    // during the restore still differs from them.
    seenStateGeneration = processor.getStateGeneration();
    lastBlockCount = processor.getProcessedBlockCount();
    restoreFromProcessor();
    // Last, so that a finished recording is not reported to an editor whose controls and callbacks
    // are still being set up.
    processor.addTakeListener (this);
}

VexelSamplerAudioProcessorEditor::~VexelSamplerAudioProcessorEditor()
{
    // The listener goes first, so no finished recording reaches a window being taken down. All of
    // this happens in the body, where the members still exist: noteKeys plays through a callback
    // that uses this editor.
    processor.removeTakeListener (this);
    stopTimer();
    noteKeys.setOn (false);
}

void VexelSamplerAudioProcessorEditor::configureSliders()
{
    inputGainSlider.configure (0.0, 4.0, 0.01, 1.0, gainFill, true);
    // Parameters take values from 0 to 1, so the fader's 0 to 4 is multiplied by 0.25: a gain of
    // 3.0 is sent as 0.75. The output fader's 0 to 2 needs 0.5 instead.
    inputGainSlider.onValueChange = [this] { parameter (kParamMicGain).setValueNotifyingHost ((float) inputGainSlider.value * 0.25f); };

    outputGainSlider.configure (0.0, 2.0, 0.01, 1.0, gainFill, true);
    outputGainSlider.onValueChange = [this] { parameter (kParamOutGain).setValueNotifyingHost ((float) outputGainSlider.value * 0.5f); };

    // Screen readers say the faders' values as a host shows the parameters.
    const std::tuple<PixelSlider*, const char*, juce::String, float> faders[] = {
        { &inputGainSlider, "Input Gain", kParamMicGain, 0.25f },
        { &outputGainSlider, "Output Gain", kParamOutGain, 0.5f },
    };

    for (const auto& [slider, title, id, scale] : faders)
    {
        slider->setTitle (title);
        // The id and the scale are copied into the callback because the table of faders is gone
        // when this method returns. getText expects the 0 to 1 value, so an output gain of 1.5 is
        // passed as 0.75.
        slider->describeValue = [this, id = id, scale = scale] (double value) {
            auto& p = parameter (id);
            return p.getText ((float) value * scale, 32);
        };

        // A press lands on the groove and the cap, 4 pixels either side; while the pointer
        // is on a fader, or moves it, the first strip says its gain.
        slider->grabMargin = 4;
        slider->onValueShown = [this, slider = slider] (bool shown) {
            if (shown)
                status.peek ((slider == &inputGainSlider ? "IN " : "OUT ") + slider->describeValue (slider->value));
            else
                status.endPeek();
        };
    }
}

void VexelSamplerAudioProcessorEditor::installButtonHandlers()
{
    // PAL and NTSC are two ends of one parameter, so they cannot both be chosen; makeInfoText
    // reads it back with 0.5 as the border.
    palButton.onClick = [this] { parameter (kParamPalMode).setValueNotifyingHost (1.0f); };
    ntscButton.onClick = [this] { parameter (kParamPalMode).setValueNotifyingHost (0.0f); };
    for (auto* button : { &palButton, &ntscButton, &protrackerButton, &oktalyzerButton, &octamedButton, &zoomButton })
        button->isSwitch = true;

    for (auto* button : { &palButton, &ntscButton })
        addAndMakeVisible (*button);

    addAndMakeVisible (saves);
    saves.onStatusChanged = [this] { repaintIfStripsChanged(); };

    // Above the save commands, which sit between its buttons.
    addAndMakeVisible (transport);
    transport.onStatusChanged = [this] { repaintIfStripsChanged(); };
    transport.onTakeHidden = [this] { hideSampleView(); };

    // The tools' 9xx offsets and ticks show with PROTRACKER only.
    const std::pair<PixelButton*, TrackerLimit> limits[] = { { &protrackerButton, TrackerLimit::Protracker }, { &oktalyzerButton, TrackerLimit::Oktalyzer }, { &octamedButton, TrackerLimit::Octamed } };

    for (const auto& [button, limit] : limits)
        button->onClick = [this, limit = limit] {
            processor.setRecLimit ((int) limit);
            sampleView.markersMoved();
        };

    for (auto* button : { &protrackerButton, &oktalyzerButton, &octamedButton })
        addAndMakeVisible (*button);

    zoomButton.onClick = [this] { zoomClicked(); };
    // Worked out at each call, so a window moved to another screen is measured against that one.
    // Without a peer the editor has no place on a screen yet and the primary display stands in.
    workArea = [this]() -> juce::Rectangle<int> {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
        return display != nullptr ? display->userArea : juce::Rectangle<int>();
    };
    addAndMakeVisible (zoomButton);
}

// A new editor shows what the processor already holds: gains, note, recording, zoom.
void VexelSamplerAudioProcessorEditor::restoreFromProcessor()
{
    // setValue fires no callback, so nothing is written back to the parameters.
    inputGainSlider.setValue (4.0 * parameter (kParamMicGain).getValue());
    // These factors undo those in configureSliders and must stay their inverse: a parameter at 0.5
    // puts the input fader at 2.0 and the output fader at 1.0.
    outputGainSlider.setValue (2.0 * parameter (kParamOutGain).getValue());

    buildNoteButtons();
    // The constructor's first layout ran before the note buttons existed and left the grid out.
    // The size has not changed since, so the layout has to be asked for again.
    resized();

    // Read once, so that the recording and monitoring checks below judge the same moment.
    const auto state = processor.getEngineState();

    // A take of no samples or one leaves the window collapsed. So does a recording in progress,
    // even if an earlier take is still held.
    if (processor.getTake().sample.size() >= 2 && ! state.recording())
    {
        followStatus (StatusLine::Kind::recorded, recordedStatus());
        showSampleView();
    }

    if (processor.isZoomed())
    {
        isZoomed = true;
        zoomButton.toggled = true;
        zoomButton.repaint();
        // During construction the editor is in no window yet, so the flag and the button are set
        // now and the transform is only marked as due.
        zoomTransformPending = true;
    }

    if (state.monitoring())
    {
        // Comes after the take's text and replaces it: with a take held and monitoring on, the
        // strip says MONITORING ACTIVE while the sample view stays open.
        followStatus (StatusLine::Kind::monitoring, "MONITORING ACTIVE");
        repaint();
    }
}

void VexelSamplerAudioProcessorEditor::buildNoteButtons()
{
    // The array owns its buttons, so this deletes the old ones. The new ones still need resized
    // for their places and labelButtons for their font and text.
    noteButtons.clear();
    const auto selected = selectedNoteIndex();

    for (int i = 0; i < kNumNotes; ++i)
    {
        auto* button = noteButtons.add (new PixelButton());
        button->isSwitch = true;
        // An index of -1 or kNumNotes, which selectedNoteIndex returns for values outside the
        // grid, matches no button, so none is lit.
        button->toggled = selected == i;
        button->repaint();
        button->onClick = [this, i] { selectNote (i); };
    }

    for (auto* button : noteButtons)
        addAndMakeVisible (button);
}

//==============================================================================
// The one size the editor wants, told to every wrapper through the constrainer: a host
// that offers another (a stale window size, a user's drag) gets this one back, and the
// layout never follows a size it did not ask for.
void VexelSamplerAudioProcessorEditor::setEditorSize (int height)
{
    // The limits move before the size, so a host that asks the constrainer while the editor
    // resizes already finds the new height.
    fixedSize.setSizeLimits (editorWidth, height, editorWidth, height);
    setSize (editorWidth, height);
}

void VexelSamplerAudioProcessorEditor::resized()
{
    // Laid out at the fixed width whatever size a host forced on the component.
    const auto w = editorWidth;
    // The width between the 50 pixel margins: 500.
    const auto b = w - 100;

    scope.setBounds (50, 40, b, 70);

    const auto third = b / 3;
    protrackerButton.setBounds (50, 111, third, 10);
    oktalyzerButton.setBounds (third + 50, 111, third, 10);
    // Takes what the division leaves over: the first two are 166 wide and this one 168, so the row
    // ends at 550, level with the scope.
    octamedButton.setBounds (2 * third + 50, 111, b - 2 * third, 10);

    statusY = 122;
    infoY = 133;
    statusReadout.setBounds (50, statusY, statusTextEndX - 50, 10);
    infoReadout.setBounds (50, infoY, b, 10);
    palButton.setBounds (w - 126, 122, 38, 10);
    ntscButton.setBounds (w - 88, statusY, 38, 10);

    // The first layout runs from the constructor before the buttons are made; a partly filled grid
    // is not placed either.
    if (noteButtons.size() == kNumNotes)
    {
        // Twelve notes to a row: 500 / 12 gives columns of 41, and the 8 pixels left over are
        // split into a margin of 4 on each side. Index 13 lands at x = 41 + 4 + 50 = 95 and y =
        // 146 + 17 = 163, 40 wide with a pixel's gap.
        const auto column = b / 12;
        const auto margin = (b - 12 * column) / 2;

        for (int i = 0; i < kNumNotes; ++i)
            noteButtons[i]->setBounds (column * (i % 12) + margin + 50, 146 + 17 * (i / 12), column - 1, 16);
    }

    const auto e = (w - 580) / 2;
    // e is 10, so the transport spans 60 to 540 and its PLAY ends at 299 while CLEAR starts at
    // 460. The save commands, 300 to 459, fill exactly that gap; moving a button in
    // Transport::resized means moving them too.
    transport.setBounds (e + 50, 200, 480, 14);
    saves.setBounds (e + 290, 200, 159, 14);

    inputGainSlider.setBounds (18, 40, 50, 175);
    outputGainSlider.setBounds (w - 68, 40, 50, 175);
    // Both defaults are the middle of their parameter: 2.0 * 0.25 and 1.0 * 0.5 each give 0.5.
    inputGainSlider.defaultValue = 2.0;
    outputGainSlider.defaultValue = 1.0;
    zoomButton.setBounds (w - 68, 215, 18, 10);

    // Given room for the tools whether they are open or not; the editor's own height cuts off what
    // should not show.
    sampleView.setBounds (0, SampleView::top, w, SampleView::heightWithoutTools + EditToolsStrip::stripHeight);
}

void VexelSamplerAudioProcessorEditor::act (StatusLine::Kind kind, const juce::String& text)
{
    status.act (kind, text);
    repaintIfStripsChanged();
}

// A state that changes beneath a notice or an alert leaves the shown text as it was, so nothing is
// repainted until the layer above it goes.
void VexelSamplerAudioProcessorEditor::followStatus (StatusLine::Kind kind, const juce::String& text)
{
    status.follow (kind, text);
    repaintIfStripsChanged();
}

void VexelSamplerAudioProcessorEditor::showNotice (const juce::String& text)
{
    status.notice (text);
    repaintIfStripsChanged();
}

void VexelSamplerAudioProcessorEditor::showAlert (const juce::String& text)
{
    status.alert (text);
    repaintIfStripsChanged();
}

bool VexelSamplerAudioProcessorEditor::StripContents::operator== (const StripContents& other) const
{
    // A value the strips show must be compared here, or a change in it alone would not be painted.
    return status == other.status && info == other.info && sampleInfo == other.sampleInfo && alert == other.alert
           && notice == other.notice && takeSaved == other.takeSaved && sampleView == other.sampleView;
}

VexelSamplerAudioProcessorEditor::StripContents VexelSamplerAudioProcessorEditor::stripContents() const
{
    // Filled in by position, in the order the struct declares its fields; two flags swapped would
    // still compile. The notice flag stands for any layer, so peeks, warnings and alerts set it
    // too.
    return { status.text(), infoText, sampleView.facts(), status.isAlert(), status.isLayered(), processor.getTake().saved, sampleView.isShown() };
}

// Only the strips: the rest of the window repaints where it changes.
void VexelSamplerAudioProcessorEditor::repaintStrips()
{
    repaint (50, statusY, editorWidth - 100, 10);
    repaint (50, infoY, editorWidth - 100, 10);
    // Remembered with each repaint, also one made without a comparison, so the next check measures
    // against what was last asked for.
    shownStrips = stripContents();
    announceStatus();
}

void VexelSamplerAudioProcessorEditor::repaintIfStripsChanged()
{
    if (stripContents() != shownStrips)
        repaintStrips();
}

//==============================================================================
void VexelSamplerAudioProcessorEditor::showSampleView()
{
    sampleView.show();
    // 311 pixels, plus the strip's height if the tools were left open; the processor holds that
    // choice, so it outlives the window.
    setEditorSize (expandedHeight + (processor.getTools().open.load() ? EditToolsStrip::stripHeight : 0));
    // A size that stays the same triggers no layout, as when one take replaces another, so it is
    // called directly.
    resized();
}

void VexelSamplerAudioProcessorEditor::hideSampleView()
{
    sampleView.hide();
    setEditorSize (collapsedHeight);
    resized();
}

//==============================================================================
void VexelSamplerAudioProcessorEditor::loadPixelAssets()
{
    loadPixelFonts (smallFont, largeFont);
    // With cells 6 wide, (470 - 54) / 6 gives 69 characters. The same 6 is used if the font has no
    // width, which also avoids a division by zero.
    status.widthInCharacters = (statusTextEndX - 54) / (smallFont.cellWidth > 0 ? smallFont.cellWidth : 6);

    for (auto* slider : { &inputGainSlider, &outputGainSlider })
        slider->loadThumb();

    // Opaque artwork without an alpha channel is copied, not blended, where it is drawn.
    background = juce::ImageCache::getFromMemory (BinaryData::Korvane_png, BinaryData::Korvane_pngSize).convertedToFormat (juce::Image::RGB);
    sampleView.loadAssets (smallFont);
    labelButtons();

    // The window may already show the editor without its artwork and labels.
    repaint();
}

void VexelSamplerAudioProcessorEditor::labelButtons()
{
    zoomButton.setup (&largeFont, "X2", zoomOffText, standardOn);

    const std::pair<PixelButton*, const char*> standard[] = {
        { &palButton, "PAL" }, { &ntscButton, "NTSC" }, { &protrackerButton, "PROTRACKER" }, { &oktalyzerButton, "OKTALYZER" }, { &octamedButton, "OCTAMED" }
    };

    for (const auto& [button, label] : standard)
        button->setup (&largeFont, label, standardOffText, standardOn);

    // MONITOR, RECORD and PLAY get their resting labels here; Transport::refresh changes them with
    // the mode.
    transport.monitorButton.setup (&smallFont, "MONITOR", standardOffText, standardOn);
    transport.recordButton.setup (&smallFont, "RECORD", recordOffText, recordOn);
    transport.recordButton.offColour = recordOff;
    transport.recordButton.onTextColour = recordOnText;
    transport.playButton.setup (&largeFont, "PLAY", standardOffText, playOn);
    saves.saveIffButton.setup (&largeFont, "SAVE IFF", standardOffText, saveOn);
    saves.saveRawButton.setup (&largeFont, "SAVE RAW", standardOffText, saveOn);
    transport.clearButton.setup (&largeFont, "CLEAR", standardOffText, saveOn);

    // Counts the buttons that exist, so an empty grid is simply passed over.
    for (int i = 0; i < noteButtons.size(); ++i)
        noteButtons[i]->setup (&largeFont, noteNameFor (i), standardOffText, standardOn);
}

//==============================================================================
juce::String VexelSamplerAudioProcessorEditor::recordedStatus() const
{
    const auto& take = processor.getTake();
    // The rate loses its fraction here, 8287.14 reading as 8287; the info strip gives it with two
    // decimals.
    return "RECORDED: " + juce::String ((int) take.sample.size()) + " SAMPLES @ " + juce::String ((int) take.sampleRateHz) + " Hz";
}

juce::String VexelSamplerAudioProcessorEditor::makeInfoText() const
{
    const auto pal = processor.getParameterTree().getRawParameterValue (kParamPalMode)->load() > 0.5f;
    // The selected index may be -1 or kNumNotes, neither of which names a note, so it is clamped
    // before the name is looked up.
    return juce::String (pal ? "PAL" : "NTSC") + " | " + juce::String (processor.getCurrentRateHz(), 2) + " Hz | "
           + noteNameFor (clampNoteIndex (selectedNoteIndex()));
}

int VexelSamplerAudioProcessorEditor::selectedNoteIndex() const
{
    // A restored state is outside input: a NaN or huge value must not reach the int cast.
    const auto note = processor.getParameterTree().getRawParameterValue (kParamNoteIdx)->load();
    // NaN is sorted out first because it passes through a limit's comparisons unchanged. The
    // limits reach one step beyond the grid on both sides, so a value far outside stays
    // recognisable as no note: -7 becomes -1, not note 0. Fractions are cut, so 3.9 is note 3.
    return std::isnan (note) ? -1 : (int) juce::jlimit (-1.0f, (float) kNumNotes, note);
}

juce::RangedAudioParameter& VexelSamplerAudioProcessorEditor::parameter (const juce::String& id) const
{
    // The id must be one the parameter tree holds: an unknown one yields a null pointer, and it is
    // dereferenced here unchecked.
    return *processor.getParameterTree().getParameter (id);
}
