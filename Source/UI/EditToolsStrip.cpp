#include "EditToolsStrip.h"

#include "PixelPalette.h"

#include "Engine/VexelSamplerAudioProcessor.h"
#include "Export/TakeEdits.h"

#include <BinaryData.h>

#include <iterator>

namespace
{
using namespace PixelPalette;

const juce::Colour& offText = standardOffText;
const juce::Colour& switchOn = standardOn;
const juce::Colour& editOn = saveOn;
const juce::Colour& hintText = unsavedText;

void configureMarkerSlider (PixelSlider& slider, juce::Colour fill)
{
    slider.minimum = 0.0;
    slider.maximum = 1.0;
    slider.interval = 0.0001;
    slider.fillColour = fill;
    slider.trackColour = sliderTrack;
}
} // namespace

EditToolsStrip::EditToolsStrip (VexelSamplerAudioProcessor& processorToEdit) : processor (processorToEdit)
{
    configureMarkerSlider (endSlider, juce::Colour (EditToolsColours::end));
    configureMarkerSlider (loopSlider, juce::Colour (EditToolsColours::loop));
    addAndMakeVisible (endSlider);
    addAndMakeVisible (loopSlider);

    for (auto* button : buttonRow())
        addAndMakeVisible (*button);

    installHandlers();
}

EditToolsStrip::~EditToolsStrip() = default;

std::array<PixelButton*, 9> EditToolsStrip::buttonRow()
{
    return { &normaliseButton, &fadeInButton, &fadeOutButton, &fadeLengthButton, &undoButton, &redoButton, &loopButton, &safeStartButton, &milkyButton };
}

void EditToolsStrip::setup (PixelFont& small)
{
    smallFont = &small;
    artwork = juce::ImageCache::getFromMemory (BinaryData::EditTools_png, BinaryData::EditTools_pngSize).convertedToFormat (juce::Image::RGB);

    for (auto* slider : { &endSlider, &loopSlider })
        slider->loadThumb();

    const std::pair<PixelButton*, const char*> edits[] = { { &normaliseButton, "NORMALISE" }, { &fadeInButton, "FADE IN" }, { &fadeOutButton, "FADE OUT" }, { &undoButton, "UNDO" }, { &redoButton, "REDO" } };

    for (const auto& [button, label] : edits)
        button->setup (&small, label, offText, editOn);

    fadeLengthButton.setup (&small, juce::String (fadeLengthsMs[fadeLengthIndex]) + "MS", offText, editOn);
    loopButton.setup (&small, "LOOP", offText, switchOn);
    safeStartButton.setup (&small, "SAFE START", offText, switchOn);
    milkyButton.setup (&small, "MILKY", offText, switchOn);
    resized();
}

void EditToolsStrip::installHandlers()
{
    normaliseButton.onClick = [this] { applyEdit (take_edits::normalise, "NORMALISED"); };
    fadeInButton.onClick = [this] {
        applyEdit ([this] (auto& v, int s, int e) { return take_edits::fadeIn (v, s, e, fadeLengthValues()); }, "FADED IN");
    };
    fadeOutButton.onClick = [this] {
        applyEdit ([this] (auto& v, int s, int e) { return take_edits::fadeOut (v, s, e, fadeLengthValues()); }, "FADED OUT");
    };
    fadeLengthButton.onClick = [this] {
        fadeLengthIndex = (fadeLengthIndex + 1) % (int) std::size (fadeLengthsMs);
        fadeLengthButton.text = juce::String (fadeLengthsMs[fadeLengthIndex]) + "MS";
        fadeLengthButton.repaint();
    };
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    loopButton.onClick = [this] { toggle (processor.tools.loopOn); };
    safeStartButton.onClick = [this] { toggle (processor.tools.safeStart); };
    milkyButton.onClick = [this] { toggle (processor.tools.milkyTracker); };
    endSlider.onValueChange = [this] { endChanged(); };
    loopSlider.onValueChange = [this] { loopChanged(); };
}

void EditToolsStrip::resized()
{
    endSlider.setBounds (96, 5, 452, 8);
    loopSlider.setBounds (96, 17, 452, 8);

    // The buttons share the band, each as wide as its label and an even share of the rest.
    const auto row = buttonRow();
    const auto cell = smallFont != nullptr ? smallFont->cellWidth : 6;
    auto labels = 0;

    for (auto* button : row)
        labels += juce::jmax (4, button->text.length()) * cell;

    const auto spare = (500 - labels - (int) std::size (row) + 1) / (int) std::size (row);
    auto x = 50;

    for (auto* button : row)
    {
        const auto width = juce::jmax (4, button->text.length()) * cell + spare;
        button->setBounds (x, 29, width, 10);
        x += width + 1;
    }
}

int EditToolsStrip::fadeLengthValues() const
{
    return juce::roundToInt (fadeLengthsMs[fadeLengthIndex] / 1000.0 * (double) processor.sampleRateHz);
}

// A take that came since the last edit (a recording, a drop, CLEAR, a restore) has no
// history.
void EditToolsStrip::forgetOtherTakes()
{
    if (historyGeneration == processor.takeGeneration.load())
        return;

    undoHistory.clear();
    redoHistory.clear();
    historyGeneration = processor.takeGeneration.load();
}

void EditToolsStrip::applyEdit (const Edit& edit, const juce::String& done)
{
    forgetOtherTakes();

    if (processor.mode.load() == (int) EngineMode::Recording)
        return onStatus ("NOT WHILE RECORDING", true);

    auto values = processor.sample;
    const auto start = processor.playStart.load();
    const auto end = processor.tools.endFor ((int) values.size());

    if (start > end)
        return onStatus ("CANNOT EDIT: START IS AFTER END", true);

    if (const auto why = edit (values, start, take_edits::writtenEnd (start, end)); why.isNotEmpty())
        return onStatus ("CANNOT EDIT: " + why.toUpperCase(), true);

    undoHistory.push_back (processor.sample);
    if (undoHistory.size() > historySize)
        undoHistory.erase (undoHistory.begin());
    redoHistory.clear();
    replaceTake (std::move (values));
    onStatus (done, false);
}

bool EditToolsStrip::undo()
{
    return step (undoHistory, redoHistory, "NOTHING TO UNDO", "UNDONE");
}

bool EditToolsStrip::redo()
{
    return step (redoHistory, undoHistory, "NOTHING TO REDO", "REDONE");
}

// Takes the take from one history, keeping the current one in the other.
bool EditToolsStrip::step (std::vector<std::vector<int8_t>>& from, std::vector<std::vector<int8_t>>& to, const char* empty, const char* done)
{
    forgetOtherTakes();

    if (from.empty() || processor.mode.load() == (int) EngineMode::Recording)
        return onStatus (empty, true), false;

    to.push_back (processor.sample);
    auto values = std::move (from.back());
    from.pop_back();
    replaceTake (std::move (values));
    onStatus (done, false);
    return true;
}

// Same length, new values: the markers stay, the take is unsaved and the state keeps it.
void EditToolsStrip::replaceTake (std::vector<int8_t> values)
{
    if (processor.playing.load())
        processor.stopPlayback();

    processor.sample = std::move (values);
    processor.takeSaved.store (false);
    processor.takeChanged();
    historyGeneration = processor.takeGeneration.load();
    onTakeEdited();
}

void EditToolsStrip::endChanged()
{
    const auto size = (int) processor.sample.size();
    const auto end = juce::jlimit (0, size, juce::roundToInt (endSlider.value * size));
    processor.tools.end.store (end >= size ? -1 : end);
    onMarkersMoved();
}

void EditToolsStrip::loopChanged()
{
    const auto size = (int) processor.sample.size();
    processor.tools.loopStart.store (juce::jlimit (0, juce::jmax (0, size - 1), juce::roundToInt (loopSlider.value * size)));
    onMarkersMoved();
}

void EditToolsStrip::toggle (std::atomic<bool>& flag)
{
    flag.store (! flag.load());
    onMarkersMoved();
}

void EditToolsStrip::refresh()
{
    const auto size = (int) processor.sample.size();
    const auto& tools = processor.tools;

    if (size > 0)
    {
        endSlider.setValue ((double) tools.endFor (size) / size);
        loopSlider.setValue ((double) tools.loopStart.load() / size);
    }

    const std::pair<PixelButton*, bool> switches[] = { { &loopButton, tools.loopOn.load() }, { &safeStartButton, tools.safeStart.load() }, { &milkyButton, tools.milkyTracker.load() } };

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
    if (artwork.isValid())
        g.drawImageAt (artwork, 0, 0);

    g.setColour (stripFill);
    g.fillRect (50, 42, 500, 10);

    if (smallFont != nullptr)
        paintOffsets (g);
}

// With PROTRACKER chosen: START, the loop start and END as offsets from START and as the
// 9xx command that reaches them. Otherwise the part's length.
void EditToolsStrip::paintOffsets (juce::Graphics& g) const
{
    const auto size = (int) processor.sample.size();
    const auto start = processor.playStart.load();
    const auto end = processor.tools.endFor (size);
    const auto& tools = processor.tools;
    auto x = 54;
    const auto item = [&] (const juce::String& text, juce::Colour colour) {
        smallFont->drawText (g, text, x, 43, colour);
        x += (text.length() + 1) * smallFont->cellWidth;
    };

    if (processor.recLimit.load() != (int) TrackerLimit::Protracker)
    {
        item ("LENGTH " + juce::String (juce::jmax (0, end - start)), greenText);
        return;
    }

    const auto marker = [&] (const char* name, int position) {
        const auto offset = position - start;
        const auto command = take_edits::sampleOffsetCommand (offset);
        item (juce::String (name) + " " + juce::String (offset), greenText);
        item (command, command.startsWith (">") ? alertText : greenText);
    };

    marker ("START", start);
    if (tools.loopOn.load())
        marker ("LOOP", tools.loopStart.load());
    marker ("END", end);

    // ProTracker-style players repeat a one-shot sample's first word after it ends.
    if (! tools.safeStart.load() && ! tools.loopOn.load())
        smallFont->drawText (g, "SAFE START?", 546 - 11 * smallFont->cellWidth, 43, hintText);
}
