#pragma once

#include "PixelControls.h"
#include "PixelFont.h"
#include "SliceToolsRow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class VexelSamplerAudioProcessor;
struct Take;

/** The colours of the END and loop markers, on their sliders and on the waveform. */
namespace EditToolsColours
{
constexpr juce::uint32 end = 0xffff4466;
constexpr juce::uint32 loop = 0xff33ccff;
constexpr juce::uint32 slice = 0xffffaa33;
} // namespace EditToolsColours

/** The edit tools, a strip below the sample view that the user opens (E, or the
    window's right-click menu): the END and LOOP markers, NORMALISE, FADE IN and FADE OUT
    over a length picked from a short list, UNDO and REDO, and the LOOP, SAFE START and
    MILKYTRACKER switches; with PROTRACKER chosen, the markers' 9xx sample offsets.

    Edits change the processor's take through the same functions vexel-sample uses; the
    processor keeps the history, so UNDO outlives this window. */
class EditToolsStrip final : public juce::Component
{
public:
    explicit EditToolsStrip (VexelSamplerAudioProcessor& processorToEdit);
    ~EditToolsStrip() override;

    /** The font is the editor's; labels the buttons and loads the artwork. */
    void setup (PixelFont& small);

    /** Brings the markers and switches in line with the processor's take and tools. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Each returns false, with a status text, when there is nothing to undo or redo. */
    bool undo();
    bool redo();

    /** A status text for the editor's strip; alert texts are red. */
    std::function<void (const juce::String&, bool)> onStatus;
    /** What an edit, UNDO or REDO did, for the editor's strip. */
    std::function<void (const juce::String&)> onReport;
    /** The take changed (an edit, or UNDO and REDO, which may bring back another take
        whole): the sample view follows. */
    std::function<void()> onTakeEdited;
    /** A marker or a switch moved, the values did not: the markers and the facts follow. */
    std::function<void()> onMarkersMoved;
    /** SAVE WAV was pressed: the window's save, which knows the dialog and the strip. */
    std::function<void()> onSaveWav;
    /** KEYS was pressed: the window turns the keys' notes on or off and lights it. */
    std::function<void()> onKeys;

    /** The slices' row lies between the buttons and the offsets. */
    static constexpr int sliceRowTop = 42;
    /** The strip's pixel height, added to the window's while the tools are open. */
    static constexpr int stripHeight = 56 + SliceToolsRow::rowHeight;

    PixelSlider endSlider;
    PixelSlider loopSlider;
    PixelButton normaliseButton;
    PixelButton fadeInButton;
    PixelButton fadeOutButton;
    PixelButton crossfadeButton;
    PixelButton fadeLengthButton;
    PixelButton undoButton;
    PixelButton redoButton;
    PixelButton loopButton;
    PixelButton snapButton;
    PixelButton safeStartButton;
    PixelButton milkyButton;
    PixelButton saveWavButton;
    /** HEAR: cycles OFF, A500, A500 LED, A1200, A1200 LED; at the right of the offsets. */
    PixelButton hearButton;
    /** KEYS: the computer's keys play the take (the window's, which owns the keys). */
    PixelButton keysButton;
    /** STEREO: voices 1 and 4 left, 2 and 3 right. */
    PixelButton stereoButton;
    SliceToolsRow sliceRow;

    /** A text of the offsets row and its colour. */
    struct OffsetItem
    {
        juce::String text;
        juce::Colour colour;
    };

    /** What the offsets row under the tools shows, left to right. */
    std::vector<OffsetItem> offsetItems() const;

private:
    using Edit = std::function<juce::String (std::vector<int8_t>&, int, int)>;

    std::array<PixelButton*, 12> buttonRow();
    void installHandlers();
    void applyEdit (const Edit& edit, const juce::String& what, const juce::String& report);
    bool step (bool forward);
    void nextFadeLength();
    juce::String hearLabel() const;
    juce::String fadeLengthLabel (const char* gap = "") const;
    /** The value END or the loop start lands on at a proportion of the take. */
    static int valueAt (const Take& take, double proportion);
    void endChanged();
    void loopChanged();
    void toggle (bool Take::*flag);
    void changeMarkers (const std::function<void (const Take&, Take&)>& change);
    int fadeLengthValues() const;
    void paintOffsets (juce::Graphics& g) const;

    VexelSamplerAudioProcessor& processor;
    PixelFont* smallFont = nullptr;
    juce::Image artwork;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditToolsStrip)
};
