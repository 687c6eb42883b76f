/*
 * Turns button presses into edits of the take's slices and of its tuning. The slice edits go
 * through change, which gives the processor a function to run on the slice points and gets back a
 * refusal text, empty on success; retune does the same with the take itself. Refusals go out
 * through onStatus and results through onReport. SENS and PARTS only step a value that the next
 * HITS or EVEN reads. onStatus, onReport and onSlicesChanged are called without a test, so they
 * have to be set before a button is used; the other callbacks may stay empty.
 */
#include "SliceToolsRow.h"

#include "PixelPalette.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "Take/HitFinder.h"
#include "Take/TakeSlices.h"
#include "Take/TakeTuning.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using namespace PixelPalette;

// The strip's artwork band the buttons sit on, and the first of its rows.
constexpr int bandTop = 27;

// Steps through a list and wraps round: in 25, 50, 75, 100 the value 100 has index 3, and 4 % 4
// leads back to 25. A value that is not in the list goes to the first entry. The list must not be
// empty, since its size is the divisor.
template <typename Choices>
int nextOf (const Choices& choices, int current)
{
    const auto found = std::find (std::begin (choices), std::end (choices), current);
    const auto index = found == std::end (choices) ? 0 : (int) (found - std::begin (choices)) + 1;
    return choices[(size_t) index % std::size (choices)];
}
} // namespace

SliceToolsRow::SliceToolsRow (VexelSamplerAudioProcessor& processorToEdit) : processor (processorToEdit)
{
    for (auto* button : buttons())
        addAndMakeVisible (*button);

    installHandlers();
}

SliceToolsRow::~SliceToolsRow() = default;

// The constructor and resized both take the buttons from here, in this order. A new button needs a
// larger array and also its label in setup.
std::array<PixelButton*, 12> SliceToolsRow::buttons()
{
    return { &hitsButton, &sensitivityButton, &evenButton, &partsButton, &addButton, &removeButton, &clearButton, &gridButton, &saveButton, &saveModButton, &pitchButton, &retuneButton };
}

void SliceToolsRow::setup (PixelFont& small)
{
    // Kept as a pointer, so the font has to outlive this row.
    smallFont = &small;
    const std::pair<PixelButton*, juce::String> edits[] = { { &hitsButton, "HITS" }, { &sensitivityButton, sensitivityLabel() }, { &evenButton, "EVEN" }, { &partsButton, partsLabel() }, { &addButton, "ADD" }, { &removeButton, "REMOVE" }, { &clearButton, "NONE" }, { &saveButton, "SAVE SLICES" }, { &saveModButton, "SAVE MOD" }, { &pitchButton, "PITCH" }, { &retuneButton, "RETUNE" } };

    for (const auto& [button, label] : edits)
        button->setup (&small, label, standardOffText, saveOn);

    // Set up apart from the others because it is a switch, with a colour of its own for being on.
    gridButton.setup (&small, "9XX GRID", standardOffText, standardOn);
    // Laid out again, since the labels and the font's cell width are known only now.
    resized();
}

void SliceToolsRow::installHandlers()
{
    gridButton.isSwitch = true;

    hitsButton.onClick = [this] {
        change (
            [this] (const Take& take, std::vector<int>& points) -> juce::String {
                // The search runs from START to the end the tools would write. Finding nothing
                // counts as a refusal, so the slices already there stay.
                points = HitFinder::find (take.sample, take.playStart, processor.getTools().writtenEndOf (take), take.sampleRateHz, sensitivity);
                return points.empty() ? "NO HITS FOUND" : juce::String();
            },
            "HITS", "SLICED ON HITS");
    };
    sensitivityButton.onClick = [this] {
        // Nothing is cut yet: the slices keep the old sensitivity until HITS is pressed again.
        sensitivity = nextOf (sensitivities, sensitivity);
        sensitivityButton.showLabel (sensitivityLabel());
    };
    evenButton.onClick = [this] {
        change (
            [this] (const Take& take, std::vector<int>& points) {
                points = take_slices::even (take.playStart, processor.getTools().writtenEndOf (take), parts);
                return juce::String();
            },
            "EVEN", "SLICED IN " + juce::String (parts));
    };
    partsButton.onClick = [this] {
        parts = nextOf (take_slices::evenCounts, parts);
        partsButton.showLabel (partsLabel());
    };
    addButton.onClick = [this] {
        change (
            [] (const Take& take, std::vector<int>& points) {
                // The limit counts all slices of the take, also those outside START..END that this
                // edit does not see.
                if ((int) take.slices.size() >= take_slices::maximumSlices)
                    return juce::String ("99 SLICES AT MOST");
                points = take_slices::added (points, take.playStart);
                return juce::String();
            },
            "ADD SLICE", "SLICE ADDED AT START");
    };
    removeButton.onClick = [this] {
        change (
            [] (const Take& take, std::vector<int>& points) {
                points = take_slices::withoutNearest (points, take.playStart);
                return juce::String();
            },
            "REMOVE SLICE", "SLICE REMOVED");
    };
    clearButton.onClick = [this] {
        change ([] (const Take&, std::vector<int>& points) { return points.clear(), juce::String(); }, "NO SLICES", "SLICES REMOVED", true);
    };
    gridButton.onClick = [this] {
        processor.setSliceGrid (! processor.getTools().sliceGrid.load());
        refresh();

        // Turned on, it puts the slices there are on the grid too.
        if (processor.getTools().sliceGrid.load() && ! processor.getTake().slices.empty())
            change ([] (const Take&, std::vector<int>&) { return juce::String(); }, "9XX GRID", "SLICES ON THE 9XX GRID");
    };
    saveButton.onClick = [this] {
        if (onSaveSlices != nullptr)
            onSaveSlices();
    };
    saveModButton.onClick = [this] {
        if (onSaveModule != nullptr)
            onSaveModule();
    };
    pitchButton.onClick = [this] { sayPitch(); };
    retuneButton.onClick = [this] { retune(); };
}

// A change edits the slices shown (inside START..END), placed by SNAP and 9XX GRID; those
// the take keeps outside stay as they are. NONE (wholeTake) removes them all.
void SliceToolsRow::change (const std::function<juce::String (const Take&, std::vector<int>&)>& edit, const juce::String& what,
                            const juce::String& report, bool wholeTake)
{
    if (processor.isRecording())
        return onStatus ("NOT WHILE RECORDING", true);

    if (processor.getTake().sample.empty())
        return;

    // The edit is captured by reference, which holds because changeSlices runs it before returning
    // its refusal.
    const auto refusal = processor.changeSlices (
        [this, &edit, wholeTake] (const Take& take, std::vector<int>& points) -> juce::String {
            if (wholeTake)
                return edit (take, points);

            const auto& tools = processor.getTools();
            const auto end = tools.writtenEndOf (take);
            // The edit works on a copy of the slices in range. With START at 1000, END at 5000 and
            // slices at 500, 2000 and 6000 it sees 2000 alone.
            auto shown = take_slices::inside (points, take.playStart, end);

            // A refusal leaves before points is assigned, so the take's slices stay untouched.
            if (auto why = edit (take, shown); why.isNotEmpty())
                return why;

            points = take_slices::placedChange (take.sample, points, std::move (shown), take.playStart, end,
                                                { tools.snap.load(), tools.sliceGrid.load() });
            return {};
        },
        what);

    if (refusal.isNotEmpty())
        return onStatus (refusal, true);

    // Listeners follow the new slices first, then the report goes out with the count for the whole
    // take, not just for START..END.
    onSlicesChanged();
    onReport (report + " | " + juce::String (processor.getTake().slices.size()) + " SLICES");
}

void SliceToolsRow::playSlice (int index)
{
    // The slice plays to its end by itself: a release now would cut it short.
    processor.playKey (VoiceBank::firstSliceNote + index, true);
    // Slices are counted from 1 for the user, in two digits: index 0 reads SLICE 01.
    onReport ("SLICE " + juce::String (index + 1).paddedLeft ('0', 2));
}

void SliceToolsRow::moveSlice (int from, int to)
{
    change (
        [from, to] (const Take&, std::vector<int>& points) {
            // The value has to match a slice exactly, and one outside START..END is not found,
            // since change passes only those inside.
            const auto found = std::find (points.begin(), points.end(), from);

            if (found == points.end())
                return juce::String ("NO SLICE THERE");

            // The old place is removed before the new one is added, so the slice moves instead of
            // being doubled.
            points.erase (found);
            points = take_slices::added (points, to);
            return juce::String();
        },
        "MOVE SLICE", "SLICE MOVED");
}

void SliceToolsRow::sayPitch()
{
    // Only listens and reports; the take is not changed. The pitch is measured between START and
    // the written end, the same stretch retune uses.
    const auto& take = processor.getTake();
    const auto pitch = PitchFinder::find (take.sample, take.playStart, processor.getTools().writtenEndOf (take), take.sampleRateHz);

    if (! pitch.found)
        return onStatus ("NO PITCH", true);

    onReport (take_tuning::describe (take_tuning::advise (pitch.hz, take.sampleNoteIndex), take.sampleNoteIndex));
}

void SliceToolsRow::retune()
{
    if (processor.isRecording())
        return onStatus ("NOT WHILE RECORDING", true);

    juce::String report;
    // The pitch is found inside the edit, on the very take that is then resampled. The report is
    // filled there too, but is dropped if the edit is refused.
    const auto refusal = processor.editTake (
        [this, &report] (Take& take) -> juce::String {
            const auto pitch = PitchFinder::find (take.sample, take.playStart, processor.getTools().writtenEndOf (take), take.sampleRateHz);

            if (! pitch.found)
                return "NO PITCH";

            // The words after "PITCH " are reused for the found pitch, and the target is the
            // nearest whole note: 60.4 rounds to 60 and 60.6 to 61.
            report = "RETUNED: " + take_tuning::describe (pitch).fromFirstOccurrenceOf ("PITCH ", false, false) + " TO "
                     + take_tuning::nameOf ((int) std::lround (take_tuning::midiOf (pitch.hz)));
            return take_tuning::retune (take, pitch.hz).toUpperCase();
        },
        "RETUNE");

    if (refusal.isNotEmpty())
        return onStatus ("CANNOT RETUNE: " + refusal, true);

    if (onTakeEdited != nullptr)
        onTakeEdited();

    onReport (report);
}

juce::String SliceToolsRow::sensitivityLabel() const
{
    return "SENS " + juce::String (sensitivity);
}

juce::String SliceToolsRow::partsLabel() const
{
    return "PARTS " + juce::String (parts);
}

void SliceToolsRow::refresh()
{
    const auto on = processor.getTools().sliceGrid.load();

    // Repaints only when the switch differs from the tools, so calling this often costs little.
    if (gridButton.toggled != on)
    {
        gridButton.toggled = on;
        gridButton.repaint();
    }
}

void SliceToolsRow::resized()
{
    const auto row = buttons();
    // Until setup has supplied a font, a cell width of 6 is used, so the row can be laid out
    // before then.
    layOutButtonRow ({ row.begin(), row.end() }, smallFont != nullptr ? smallFont->cellWidth : 6, 2);
}

void SliceToolsRow::paint (juce::Graphics& g)
{
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::EditTools_png, BinaryData::EditTools_pngSize);
    // Source and destination have the same size, so rows 27 to 40 of the artwork are copied
    // without scaling.
    g.drawImage (artwork, 0, 0, getWidth(), rowHeight, 0, bandTop, getWidth(), rowHeight);
}
