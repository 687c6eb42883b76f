// The edit tools in the window: opened with E or from the right-click menu, a strip
// below the sample view; closed, the window is exactly as it always was.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Engine/VexelSamplerAudioProcessor.h"
#include "Export/TakeEdits.h"

bool VexelSamplerAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (code == 'E' && ! mods.isAnyModifierKeyDown())
        return setToolsOpen (! processor.tools.open.load()), true;

    // The history is the processor's: a take CLEAR or RECORD replaced comes back with the
    // tools closed too.
    if (code == 'Z' && mods.isCommandDown())
        return mods.isShiftDown() ? toolsStrip.redo() : toolsStrip.undo(), true;

    return false;
}

void VexelSamplerAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem ("EDIT TOOLS (E)", true, processor.tools.open.load(), [safeThis = juce::Component::SafePointer<VexelSamplerAudioProcessorEditor> (this)] {
        if (safeThis != nullptr)
            safeThis->setToolsOpen (! safeThis->processor.tools.open.load());
    });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void VexelSamplerAudioProcessorEditor::setToolsOpen (bool open)
{
    processor.tools.open.store (open);

    if (sampleViewShown)
        showSampleView();
}

void VexelSamplerAudioProcessorEditor::takeEdited()
{
    showCurrentTake();
}

// UNDO may bring back another take whole, or the empty take CLEAR left.
bool VexelSamplerAudioProcessorEditor::showCurrentTake()
{
    if (processor.getTake().sample.size() >= 2)
        showSampleView();
    else if (sampleViewShown)
        hideSampleView();

    return sampleViewShown;
}

// The overview stays: only the markers, the strip and the facts change.
void VexelSamplerAudioProcessorEditor::markersMoved()
{
    sampleInfoText = sampleFactsText();
    showToolsMarkers();
    repaintStrips();
}

// The strip and the waveform's markers follow the tools' state; closed, both are as the
// window always showed them.
void VexelSamplerAudioProcessorEditor::showToolsMarkers()
{
    const auto open = processor.tools.open.load() && sampleViewShown;
    const auto& take = processor.getTake();

    toolsStrip.setVisible (open);
    waveform.endMarker = open ? processor.tools.endOf (take) : -1;
    waveform.loopMarker = open ? processor.tools.loopStartOf (take) : -1;
    waveform.offsetTicks = open && processor.recLimit.load() == (int) TrackerLimit::Protracker;
    waveform.repaint();

    if (open)
        toolsStrip.refresh();
}

// The take's facts; with the tools open the count is what a save of START to END holds.
juce::String VexelSamplerAudioProcessorEditor::sampleFactsText() const
{
    const auto& take = processor.getTake();
    const auto size = (int) take.sample.size();
    const auto count = processor.tools.open.load() ? take_edits::writtenEnd (take.playStart, processor.tools.endOf (take)) - take.playStart : size;
    const auto rate = take.sampleRateHz;
    const auto seconds = rate > 0.0f ? (double) count / (double) rate : 0.0;
    return juce::String (take.samplePal ? "PAL" : "NTSC") + " | " + juce::String ((int) rate) + " Hz | " + juce::String (count)
           + " samples | " + juce::String (seconds, 2) + "s";
}
