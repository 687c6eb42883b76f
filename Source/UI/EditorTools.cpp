// The edit tools in the window: opened with E or from the right-click menu, a strip
// below the sample view; closed, the window is exactly as it always was.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

bool VexelSamplerAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // The letters are the notes' now; the window's own commands wait (the host's keys
    // still go on to the host).
    if (noteKeys.isOn())
    {
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
            return setKeysOn (false), true;

        // With slices the lower row's first key is the kit's first slice, whatever the
        // grid's octave; otherwise the rows start at the selected note's octave.
        const auto octaveStart = processor.getKitSize() > 0 ? VoiceBank::firstSliceNote : 48 + 12 * (clampNoteIndex (selectedNoteIndex()) / 12);
        return noteKeys.press (key, octaveStart) || key.getKeyCode() == juce::KeyPress::tabKey;
    }

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (key.getKeyCode() == juce::KeyPress::tabKey && ! mods.isCommandDown() && ! mods.isAltDown())
        return moveFocus (! mods.isShiftDown()), true;

    if (code == 'E' && ! mods.isAnyModifierKeyDown())
        return setToolsOpen (! processor.getTools().open.load()), true;

    // Ctrl+O (Cmd+O on a Mac): LOAD.
    if (code == 'O' && mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown())
        return showLoadDialog(), true;

    // The history is the processor's: a take CLEAR or RECORD replaced comes back with the
    // tools closed too.
    if (code == 'Z' && mods.isCommandDown())
        return mods.isShiftDown() ? sampleView.toolsStrip.redo() : sampleView.toolsStrip.undo(), true;

    return false;
}

bool VexelSamplerAudioProcessorEditor::keyStateChanged (bool)
{
    noteKeys.releaseThoseUp();
    return false;
}

void VexelSamplerAudioProcessorEditor::setKeysOn (bool on)
{
    if (on != noteKeys.isOn())
    {
        noteKeys.setOn (on);

        if (on)
            showNotice ("KEYS: Z TO M AND Q TO U PLAY, ESC ENDS");
    }

    if (auto& button = sampleView.toolsStrip.keysButton; button.toggled != on)
    {
        button.toggled = on;
        button.repaint();
    }
}

// A key's release can go elsewhere (the window lost the keys while it was held): each
// tick looks again. KEYS ends with the strip that holds it.
void VexelSamplerAudioProcessorEditor::followNoteKeys()
{
    if (noteKeys.isOn() && ! (sampleView.isShown() && sampleView.toolsStrip.isVisible()))
        setKeysOn (false);

    noteKeys.releaseThoseUp();
}

void VexelSamplerAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu VexelSamplerAudioProcessorEditor::buildMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    menu.addItem ("LOAD (CTRL+O)", true, false, [safeThis = juce::Component::SafePointer<VexelSamplerAudioProcessorEditor> (this)] {
        if (safeThis != nullptr)
            safeThis->showLoadDialog();
    });
    menu.addItem ("EDIT TOOLS (E)", true, processor.getTools().open.load(), [safeThis = juce::Component::SafePointer<VexelSamplerAudioProcessorEditor> (this)] {
        if (safeThis != nullptr)
            safeThis->setToolsOpen (! safeThis->processor.getTools().open.load());
    });

    // HEAR: what the machine's output would make of the sound, for monitoring and PLAY.
    juce::PopupMenu hear;
    hear.setLookAndFeel (&menuLook);
    for (int choice = HearModel::off; choice < HearModel::numChoices; ++choice)
        hear.addItem (HearModel::labelOf (choice), true, processor.getHear() == choice, [safeThis = juce::Component::SafePointer<VexelSamplerAudioProcessorEditor> (this), choice] {
            if (safeThis != nullptr)
                safeThis->setHearChoice (choice);
        });
    menu.addSubMenu ("HEAR", hear);
    return menu;
}

void VexelSamplerAudioProcessorEditor::setHearChoice (int choice)
{
    processor.setHear (choice);
    sampleView.toolsStrip.refresh();
}

void VexelSamplerAudioProcessorEditor::setToolsOpen (bool open)
{
    processor.setToolsOpen (open);

    if (sampleView.isShown())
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
    else if (sampleView.isShown())
        hideSampleView();

    return sampleView.isShown();
}

// The overview stays: only the markers, the strip and the facts change.
void VexelSamplerAudioProcessorEditor::markersMoved()
{
    sampleView.markersMoved();
}
