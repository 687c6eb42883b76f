#pragma once

#include "PixelControls.h"
#include "PixelFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class VexelSamplerAudioProcessor;
struct Take;

/** The edit tools' second row: the take's slices. HITS cuts on the hits found at the
    sensitivity SENS shows, EVEN into the count PARTS shows, ADD puts a slice at START and
    REMOVE takes away the one nearest to it; with SNAP on each slice lands on a zero
    crossing, with 9XX GRID on a multiple of 256 values from START, where a 9xx command
    starts playback. SAVE SLICES writes each slice as its own file. Every change is one
    step of the take's undo history. PITCH says what makes the take play true in a tracker
    (the note to sample at, or the finetune); RETUNE resamples it onto its nearest note. */
class SliceToolsRow final : public juce::Component
{
public:
    explicit SliceToolsRow (VexelSamplerAudioProcessor& processorToEdit);
    ~SliceToolsRow() override;

    void setup (PixelFont& small);
    /** The 9XX GRID switch follows the processor's tools. */
    void refresh();
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Plays slice `index` (from 0) once, as its key does. */
    void playSlice (int index);
    /** Moves the slice at value `from` to `to` (where SNAP and 9XX GRID put it). */
    void moveSlice (int from, int to);

    /** A status text for the editor's strip; alert texts are red. */
    std::function<void (const juce::String&, bool)> onStatus;
    /** What a change did, for the editor's strip. */
    std::function<void (const juce::String&)> onReport;
    /** The slices changed: the waveform and the facts follow. */
    std::function<void()> onSlicesChanged;
    /** SAVE SLICES was pressed: the window's save, which knows the dialog. */
    std::function<void()> onSaveSlices;
    /** SAVE MOD: the take and its slices as a module that plays them. */
    std::function<void()> onSaveModule;
    /** RETUNE changed the values: the sample view follows. */
    std::function<void()> onTakeEdited;

    static constexpr int rowHeight = 14;
    static constexpr int sensitivities[] = { 25, 50, 75, 100 };

    PixelButton hitsButton;
    PixelButton sensitivityButton;
    PixelButton evenButton;
    PixelButton partsButton;
    PixelButton addButton;
    PixelButton removeButton;
    PixelButton clearButton;
    PixelButton gridButton;
    PixelButton saveButton;
    PixelButton saveModButton;
    PixelButton pitchButton;
    PixelButton retuneButton;

    int sensitivity = 50;
    int parts = 8;

private:
    std::array<PixelButton*, 12> buttons();
    void installHandlers();
    /** Sets the slices through the processor (one undo step) and says what it did: `edit`
        changes the slices inside START..END (all of them with wholeTake). */
    void change (const std::function<juce::String (const Take&, std::vector<int>&)>& edit, const juce::String& what,
                 const juce::String& report, bool wholeTake = false);
    void sayPitch();
    void retune();
    juce::String sensitivityLabel() const;
    juce::String partsLabel() const;

    VexelSamplerAudioProcessor& processor;
    PixelFont* smallFont = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceToolsRow)
};
