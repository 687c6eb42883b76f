/*
 * Turns button presses and slider moves into changes of the processor's take, and shows the result
 * as marker positions, lit switches and a row of sample offsets. Edits of the values pass through
 * applyEdit, markers and the take's own flags through changeMarkers, and the remaining choices go
 * straight to the processor's setters. The take and the tools stay with the processor; refresh
 * copies them back into the controls. setup must supply the font before labels and offsets can
 * show. The owner must set onStatus, onReport, onTakeEdited and onMarkersMoved before a control is
 * used, because they are called without a null check.
 */
#include "EditToolsStrip.h"
#include "SampleView.h"

#include "PixelPalette.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "Take/TakeEdits.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using namespace PixelPalette;

// Buttons that act on a press light in editOn, those that show a lasting state in switchOn.
const juce::Colour& offText = standardOffText;
const juce::Colour& switchOn = standardOn;
const juce::Colour& editOn = saveOn;
const juce::Colour& hintText = unsavedText;

// What NORMALISE did to a part of this peak: the gain in dB, as the faders show gains.
juce::String normalisedText (int peak)
{
    // A silent part has no gain to state, and the division below would be by zero.
    if (peak == 0)
        return "NORMALISED";

    // Decibels are 20 * log10 of the ratio, so 200 gives tenths: a peak of 64 gives 59.5, rounded
    // to 60 and shown as "+6.0 DB". A peak of 127 gives "0.0 DB" without a plus sign.
    const auto tenths = juce::roundToInt (200.0 * std::log10 (127.0 / peak));
    return "NORMALISED: " + juce::String (tenths > 0 ? "+" : "") + juce::String (tenths / 10.0, 1) + " DB";
}

// Both markers work in proportions of the take, so their range stays the same when a take of
// another length arrives. One interval is 2 values in a take of 20000.
void configureMarkerSlider (PixelSlider& slider, juce::Colour fill)
{
    slider.minimum = 0.0;
    slider.maximum = 1.0;
    slider.interval = 0.0001;
    slider.fillColour = fill;
    slider.trackColour = sliderTrack;
}
} // namespace

// The header declares sliceRow before processor, so sliceRow is built first. It must get the
// constructor's argument, as the processor member is not bound yet.
EditToolsStrip::EditToolsStrip (VexelSamplerAudioProcessor& processorToEdit) : sliceRow (processorToEdit),
                                                                               processor (processorToEdit)
{
    addAndMakeVisible (sliceRow);
    configureMarkerSlider (endSlider, juce::Colour (EditToolsColours::end));
    configureMarkerSlider (loopSlider, juce::Colour (EditToolsColours::loop));
    addAndMakeVisible (endSlider);
    addAndMakeVisible (loopSlider);

    for (auto* button : buttonRow())
        addAndMakeVisible (*button);

    for (auto* button : { &keysButton, &stereoButton, &hearButton })
        addAndMakeVisible (*button);

    installHandlers();
}

EditToolsStrip::~EditToolsStrip() = default;

// The constructor and resized share this list. The array's size must match it: an entry too few
// would leave a null pointer, which the constructor dereferences.
std::array<PixelButton*, 12> EditToolsStrip::buttonRow()
{
    return { &normaliseButton, &fadeInButton, &fadeOutButton, &crossfadeButton, &fadeLengthButton, &undoButton, &redoButton, &loopButton, &snapButton, &safeStartButton, &milkyButton, &saveWavButton };
}

// Keeps a pointer to the font, not a copy, so the font must outlive the strip's use of it.
void EditToolsStrip::setup (PixelFont& small)
{
    smallFont = &small;
    artwork = juce::ImageCache::getFromMemory (BinaryData::EditTools_png, BinaryData::EditTools_pngSize).convertedToFormat (juce::Image::RGB);

    for (auto* slider : { &endSlider, &loopSlider })
        slider->loadThumb();

    const std::pair<PixelButton*, const char*> edits[] = { { &normaliseButton, "NORMALISE" }, { &fadeInButton, "FADE IN" }, { &fadeOutButton, "FADE OUT" }, { &crossfadeButton, "X-FADE" }, { &undoButton, "UNDO" }, { &redoButton, "REDO" }, { &saveWavButton, "SAVE WAV" } };

    for (const auto& [button, label] : edits)
        button->setup (&small, label, offText, editOn);

    fadeLengthButton.setup (&small, fadeLengthLabel(), offText, editOn);
    loopButton.setup (&small, "LOOP", offText, switchOn);
    safeStartButton.setup (&small, "SAFE START", offText, switchOn);
    milkyButton.setup (&small, "MILKY", offText, switchOn);
    snapButton.setup (&small, "SNAP", offText, switchOn);
    keysButton.setup (&small, "KEYS", offText, switchOn);
    stereoButton.setup (&small, "STEREO", offText, switchOn);
    hearButton.setup (&small, hearLabel(), offText, switchOn);
    sliceRow.setup (small);
    // The first layout may have used the fallback cell width, so the buttons are placed again with
    // the font's own.
    resized();
}

void EditToolsStrip::installHandlers()
{
    // applyEdit takes the report by reference. It is still empty at the call and has its text by
    // the time onReport gets it.
    normaliseButton.onClick = [this] {
        // Filled by the edit, which knows the part, before applyEdit reports it.
        juce::String report;
        applyEdit ([&report] (auto& v, int s, int e) {
            // The peak is read before normalise changes the values; afterwards it would no longer
            // tell the gain.
            report = normalisedText (take_edits::peak (v, s, e));
            return take_edits::normalise (v, s, e);
        },
                   "NORMALISE", report);
    };
    // The length in values is worked out while the edit runs, from the take's own rate.
    fadeInButton.onClick = [this] {
        applyEdit ([this] (auto& v, int s, int e) { return take_edits::fadeIn (v, s, e, fadeLengthValues()); }, "FADE IN", "FADE IN " + fadeLengthLabel (" "));
    };
    fadeOutButton.onClick = [this] {
        applyEdit ([this] (auto& v, int s, int e) { return take_edits::fadeOut (v, s, e, fadeLengthValues()); }, "FADE OUT", "FADE OUT " + fadeLengthLabel (" "));
    };
    crossfadeButton.onClick = [this] {
        const auto loopStart = processor.getTools().loopStartOf (processor.getTake());
        applyEdit ([this, loopStart] (auto& v, int s, int e) { return take_edits::crossfadeLoop (v, s, e, loopStart, fadeLengthValues()); }, "X-FADE",
                   "X-FADE " + fadeLengthLabel (" "));
    };
    fadeLengthButton.onClick = [this] { nextFadeLength(); };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    // hearButton is not among these because it steps through several choices instead of flipping
    // between two.
    for (auto* button : { &loopButton, &safeStartButton, &milkyButton, &snapButton, &keysButton, &stereoButton })
        button->isSwitch = true;

    loopButton.onClick = [this] { toggle (&Take::loopOn); };
    safeStartButton.onClick = [this] { toggle (&Take::safeStart); };
    milkyButton.onClick = [this] { toggle (&Take::milkyTracker); };
    snapButton.onClick = [this] {
        processor.setSnap (! processor.getTools().snap.load());
        refresh();
    };
    hearButton.onClick = [this] {
        // The remainder brings the choice after the last back to 0.
        processor.setHear ((processor.getHear() + 1) % HearModel::numChoices);
        refresh();
    };
    keysButton.onClick = [this] {
        if (onKeys != nullptr)
            onKeys();
    };
    stereoButton.onClick = [this] {
        processor.setStereoVoices (! processor.getStereoVoices());
        refresh();
    };
    saveWavButton.onClick = [this] {
        if (onSaveWav != nullptr)
            onSaveWav();
    };
    endSlider.onValueChange = [this] { endChanged(); };
    loopSlider.onValueChange = [this] { loopChanged(); };
    endSlider.setTitle ("END");
    loopSlider.setTitle ("LOOP START");
    for (auto* marker : { &endSlider, &loopSlider })
    {
        // Both texts use the position before SNAP moves it, with the same rounding that endChanged
        // and loopChanged start from.
        marker->landsOn = [this] (double value) { return valueAt (processor.getTake(), value); };
        marker->describeValue = [this] (double value) { return describeMarker (processor.getTake(), valueAt (processor.getTake(), value)); };
    }
}

void EditToolsStrip::resized()
{
    endSlider.setBounds (96, 5, 452, 8);
    loopSlider.setBounds (96, 17, 452, 8);

    const auto row = buttonRow();
    // Before setup there is no font, and 6 pixels stand in for its cell.
    const auto cell = smallFont != nullptr ? smallFont->cellWidth : 6;
    layOutButtonRow ({ row.begin(), row.end() }, cell, 29);

    // The offsets take the band's left (45 cells at most); "HEAR A1200 LED" is the longest
    // label, and KEYS and STEREO stand before it.
    sliceRow.setBounds (0, sliceRowTop, getWidth(), SliceToolsRow::rowHeight);
    auto right = 550;

    // Placed from the right edge leftwards, each one cell wider than its longest label, with a
    // pixel between. With 6-pixel cells HEAR starts at 460, STEREO at 417 and KEYS at 386.
    for (auto [button, cells] : { std::pair (&hearButton, 15), std::pair (&stereoButton, 7), std::pair (&keysButton, 5) })
    {
        right -= cells * cell;
        button->setBounds (right, 42 + SliceToolsRow::rowHeight, cells * cell, 10);
        right -= 1;
    }
}

// A length of 10 ms at 8287 Hz gives 82.87, rounded to 83 values.
int EditToolsStrip::fadeLengthValues() const
{
    return juce::roundToInt (processor.getTools().fadeLengthMs.load() / 1000.0 * (double) processor.getTake().sampleRateHz);
}

juce::String EditToolsStrip::fadeLengthLabel (const char* gap) const
{
    return juce::String (processor.getTools().fadeLengthMs.load()) + gap + "MS";
}

juce::String EditToolsStrip::hearLabel() const
{
    return juce::String ("HEAR ") + HearModel::labelOf (processor.getHear());
}

// The choice is the processor's, so that the state and a reopened window keep it.
void EditToolsStrip::nextFadeLength()
{
    const auto& lengths = TakeTools::fadeLengthsMs;
    const auto current = std::find (std::begin (lengths), std::end (lengths), processor.getTools().fadeLengthMs.load());
    // A length that is not in the list leads to the first entry. The last entry's index plus one
    // equals the list's size, which the remainder below turns into 0.
    const auto index = current == std::end (lengths) ? 0 : (int) (current - std::begin (lengths)) + 1;
    processor.setFadeLengthMs (lengths[index % (int) std::size (lengths)]);
    fadeLengthButton.text = fadeLengthLabel();
    fadeLengthButton.repaint();
}

// Runs one edit on the part from START to END. An edit answers with an empty text when it worked
// and with the reason when it refused, and a refusal reaches only onStatus. The lambda holds edit
// by reference, so it must not be kept beyond this call.
void EditToolsStrip::applyEdit (const Edit& edit, const juce::String& what, const juce::String& report)
{
    if (processor.isRecording())
        return onStatus ("NOT WHILE RECORDING", true);

    // The edit is applied to the take the processor holds now, never to a copy read
    // before a restore replaced it.
    const auto refusal = processor.editTake (
        [this, &edit] (Take& take) -> juce::String {
            const auto start = take.playStart;
            const auto end = processor.getTools().endOf (take);

            // START equal to END passes this test, so an edit must cope with an empty part.
            if (start > end)
                return "START IS AFTER END";

            // The edit gets the end as a save would write it, which can differ from the marker.
            return edit (take.sample, start, take_edits::writtenEnd (start, end));
        },
        what);

    if (refusal.isNotEmpty())
        return onStatus ("CANNOT EDIT: " + refusal.toUpperCase(), true);

    onTakeEdited();
    onReport (report);
}

bool EditToolsStrip::undo()
{
    return step (false);
}

bool EditToolsStrip::redo()
{
    return step (true);
}

// UNDO and REDO bring back a whole take, which may be another take than this one.
bool EditToolsStrip::step (bool forward)
{
    // The comma operator sends the status first and then returns false.
    if (processor.isRecording())
        return onStatus (forward ? "NOTHING TO REDO" : "NOTHING TO UNDO", true), false;

    const auto what = forward ? processor.redoTake() : processor.undoTake();

    // An empty name means no take was brought back, so the sample view is not told to follow.
    if (what.isEmpty())
        return onStatus (forward ? "NOTHING TO REDO" : "NOTHING TO UNDO", true), false;

    onTakeEdited();
    onReport ((forward ? "REDONE: " : "UNDONE: ") + what);
    return true;
}

// Markers belong to the take: each change is applied by the processor to the take it
// holds at that moment, which may be one a host has just restored.
void EditToolsStrip::changeMarkers (const std::function<void (const Take&, Take&)>& change)
{
    // The change reads the first take and writes to the second. onMarkersMoved comes after it, so
    // listeners find the new positions.
    processor.changeMarkers (change);
    onMarkersMoved();
}

// Proportion 0.333 of 1000 values gives 333, and 1.0 gives 1000, one past the last value. That
// suits END, but loopChanged has to limit it.
int EditToolsStrip::valueAt (const Take& take, double proportion)
{
    return juce::roundToInt (proportion * (double) take.sample.size());
}

void EditToolsStrip::endChanged()
{
    const auto proportion = endSlider.value;
    changeMarkers ([this, proportion] (const Take& take, Take& t) {
        const auto size = (int) take.sample.size();
        // Snapped at an even count from START, so the part written ends on the crossing.
        const auto end = processor.getTools().placeMarker (take, juce::jlimit (0, size, valueAt (take, proportion)), 0, size, take.playStart);
        // An END at or past the last value is stored as -1 instead of a number, so read it through
        // endOf and not from the field.
        t.end = end >= size ? -1 : end;
    });
}

// The loop start must lie on a value, so its limit is size - 1. For an empty take jmax keeps that
// limit at 0, not -1.
void EditToolsStrip::loopChanged()
{
    const auto proportion = loopSlider.value;
    changeMarkers ([this, proportion] (const Take& take, Take& t) {
        const auto size = (int) take.sample.size();
        // Snapped at an even count from START, where the file's loop starts.
        t.loopStart = processor.getTools().placeMarker (take, juce::jlimit (0, juce::jmax (0, size - 1), valueAt (take, proportion)), 0, size, take.playStart);
    });
}

// Takes a pointer to the member, so one method serves each on/off flag of the take. It flips the
// take's flag and not the button's light, which refresh sets later.
void EditToolsStrip::toggle (bool Take::*flag)
{
    changeMarkers ([flag] (const Take&, Take& t) { t.*flag = ! (t.*flag); });
}

void EditToolsStrip::refresh()
{
    const auto& take = processor.getTake();
    const auto size = (int) take.sample.size();
    const auto& tools = processor.getTools();

    if (smallFont != nullptr && fadeLengthButton.text != fadeLengthLabel())
    {
        fadeLengthButton.text = fadeLengthLabel();
        fadeLengthButton.repaint();
    }

    if (smallFont != nullptr && hearButton.text != hearLabel())
        hearButton.showLabel (hearLabel());

    // An empty take would divide by zero, so the sliders then stay where they were.
    if (size > 0)
    {
        endSlider.setValue ((double) tools.endOf (take) / size);
        loopSlider.setValue ((double) take.loopStart / size);
    }

    sliceRow.refresh();

    // keysButton is missing here because whoever handles onKeys lights it.
    const std::pair<PixelButton*, bool> switches[] = { { &hearButton, processor.getHear() != HearModel::off }, { &loopButton, take.loopOn }, { &snapButton, tools.snap.load() }, { &safeStartButton, take.safeStart }, { &milkyButton, take.milkyTracker }, { &stereoButton, processor.getStereoVoices() } };

    for (const auto& [button, on] : switches)
        if (button->toggled != on)
        {
            button->toggled = on;
            button->repaint();
        }

    repaint();
}

void EditToolsStrip::paint (juce::Graphics& g)
{
    // The artwork's bottom rows (the offsets' band) go below the slices' row.
    const auto below = artwork.getHeight() - sliceRowTop;

    if (artwork.isValid())
    {
        g.drawImage (artwork, 0, 0, artwork.getWidth(), sliceRowTop, 0, 0, artwork.getWidth(), sliceRowTop);
        // Only the target moves down by the slices' row; the source still starts at sliceRowTop,
        // so no artwork row is lost. The gap between is left to sliceRow.
        g.drawImage (artwork, 0, sliceRowTop + SliceToolsRow::rowHeight, artwork.getWidth(), below, 0, sliceRowTop, artwork.getWidth(), below);
    }

    g.setColour (stripFill);
    // Clears the band that the offsets are written on. Child components paint after this, so HEAR,
    // STEREO and KEYS stay visible over its right end.
    g.fillRect (50, 42 + SliceToolsRow::rowHeight, 500, 10);

    if (smallFont != nullptr)
        paintOffsets (g);
}

// With PROTRACKER chosen: START, the loop start and END as offsets from START and as the
// 9xx command that reaches them. Otherwise the part's length.
std::vector<EditToolsStrip::OffsetItem> EditToolsStrip::offsetItems() const
{
    const auto& take = processor.getTake();
    const auto start = take.playStart;
    std::vector<OffsetItem> items;

    if (processor.getRecLimit() != (int) TrackerLimit::Protracker)
    {
        items.push_back ({ "LENGTH " + juce::String (processor.getTools().writtenEndOf (take) - start), greenText });
        return items;
    }

    const auto marker = [&] (const char* name, int position) {
        // Offsets count from START: with START at 100, a loop start at 612 shows as 512.
        const auto offset = position - start;
        const auto command = take_edits::sampleOffsetCommand (offset);
        items.push_back ({ juce::String (name) + " " + juce::String (offset), greenText });
        // The command is an item of its own so that it alone can turn to the alert colour.
        items.push_back ({ command, command.startsWith (">") ? alertText : greenText });
    };

    // The loop start and END as the save writes them (an even count from START), so the
    // strip, the facts and the file agree on an odd take.
    marker ("START", start);
    if (take.loopOn)
        marker ("LOOP", processor.getTools().loopStartOf (take));
    marker ("END", processor.getTools().writtenEndOf (take));

    // ProTracker-style players repeat a one-shot sample's first word after it ends.
    if (! take.safeStart && ! take.loopOn)
        items.push_back ({ "SAFE START?", hintText });

    return items;
}

// Needs the font, which paint checks before calling.
void EditToolsStrip::paintOffsets (juce::Graphics& g) const
{
    auto x = 54;

    for (const auto& item : offsetItems())
    {
        smallFont->drawText (g, item.text, x, 43 + SliceToolsRow::rowHeight, item.colour);
        // Leaves one empty cell after each text: "START 0" has 7 characters, so with 6-pixel cells
        // the next item starts 48 pixels on, at 102.
        x += (item.text.length() + 1) * smallFont->cellWidth;
    }
}
