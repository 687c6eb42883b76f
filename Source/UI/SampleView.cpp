/*
 * Puts a take's waveform, its START and ZOOM sliders and a strip of editing tools together, and
 * builds the line of facts about the take. Data runs two ways: show() copies the take's stored
 * markers into the sliders without firing their callbacks, while a user's move comes back through
 * those callbacks and is written with processor.changeMarkers. The `shown` flag and the tools'
 * open flag together decide whether the strip and the END, loop and slice markers appear.
 * onFactsChanged tells the owner when edited markers have altered the facts.
 */
#include "SampleView.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "Take/TakeChunk.h"
#include "Take/TakeSlices.h"
#include "Take/TakeTuning.h"

namespace
{
const juce::Colour startFill { 0xffffdd00 };
const juce::Colour zoomFill { 0xff00ff77 };
} // namespace

SampleView::SampleView (VexelSamplerAudioProcessor& processorToShow)
    : waveform (processorToShow),
      toolsStrip (processorToShow),
      processor (processorToShow)
{
    // Clicks between its parts go to the window (its right-click menu).
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (waveform);
    addAndMakeVisible (startSlider);
    addAndMakeVisible (zoomSlider);
    // Added hidden: showToolsMarkers() decides when the strip appears.
    addChildComponent (toolsStrip);

    // START is held as a proportion of the take, not as an index, so the range stays 0 to 1
    // whatever the take's length.
    startSlider.configure (0.0, 1.0, 0.0001, 0.0, startFill, false);
    startSlider.onValueChange = [this] { startChanged(); };
    startSlider.setTitle ("START");
    // Lets a key step reach a new value on short takes: with 100 values one interval of 0.0001 is
    // a hundredth of a value, so it takes 100 intervals to get from index 0 to 1.
    startSlider.landsOn = [this] (double value) { return startIndex (value); };
    startSlider.describeValue = [this] (double value) { return describeMarker (processor.getTake(), startIndex (value)); };
    zoomSlider.setTitle ("ZOOM");
    zoomSlider.describeValue = [] (double value) { return juce::String (juce::roundToInt (value)) + " x"; };
    zoomSlider.configure (1.0, 16.0, 1.0, 1.0, zoomFill, false);
    zoomSlider.onValueChange = [this] { zoomChanged(); };
    toolsStrip.onMarkersMoved = [this] { markersMoved(); };
    waveform.onSliceClicked = [this] (int slice) { toolsStrip.sliceRow.playSlice (slice); };
    // `slice` indexes sliceMarkers, which showToolsMarkers() fills in span order; the row is given
    // that slice's present start, not its number.
    waveform.onSliceMoved = [this] (int slice, int position) {
        toolsStrip.sliceRow.moveSlice (waveform.sliceMarkers[(size_t) slice], position);
    };
}

SampleView::~SampleView() = default;

// A rate of zero or less reads as 0.00 s instead of dividing by it. 8000 values at 16000 Hz give
// "8000 values, 0.50 s".
juce::String describeMarker (const Take& take, int values)
{
    const auto seconds = take.sampleRateHz > 0.0f ? (double) values / (double) take.sampleRateHz : 0.0;
    return juce::String (values) + " values, " + juce::String (seconds, 2) + " s";
}

void SampleView::resized()
{
    const auto w = getWidth();
    waveform.setBounds (51, 6, w - 102, 40);
    startSlider.setBounds (96, 53, w - 148, 8);
    zoomSlider.setBounds (96, 65, w - 148, 8);
    toolsStrip.setBounds (0, heightWithoutTools, w, EditToolsStrip::stripHeight);
}

void SampleView::show()
{
    const auto& take = processor.getTake();
    const auto zoom = juce::jlimit (1, 16, take.zoom);
    waveform.zoom = (float) zoom;
    zoomSlider.setValue (zoom);
    waveform.rebuild();

    const auto count = (int) take.sample.size();
    // For an empty take the upper limit would be -1, below the lower one, so it is held at 0.
    const auto marker = juce::jlimit (0, juce::jmax (count - 1, 0), take.playStart);
    // The slider rounds to steps of 0.0001, so on a long take it may sit slightly off the marker;
    // as setValue makes no callback, the take's playStart keeps its exact value.
    startSlider.setValue (count > 0 ? (double) marker / (double) count : 0.0);

    // Must be set before showToolsMarkers(), which keeps the tools closed while it is false.
    shown = true;
    factsText = makeFacts();
    setVisible (true);
    showToolsMarkers();
}

void SampleView::hide()
{
    // The tools' own open flag is left alone, so the next show() brings the strip back if it was
    // open.
    shown = false;
    factsText = {};
    toolsStrip.setVisible (false);
    setVisible (false);
}

void SampleView::markersMoved()
{
    factsText = makeFacts();
    showToolsMarkers();

    if (onFactsChanged != nullptr)
        onFactsChanged();
}

void SampleView::followVoices()
{
    auto moved = false;

    for (int voice = 0; voice < (int) waveform.voiceMarkers.size(); ++voice)
    {
        // While hidden every voice gets -1, so the first call after hide() clears old positions.
        const auto position = shown ? processor.getEngine().voicePosition (voice) : -1;
        moved = moved || position != waveform.voiceMarkers[(size_t) voice];
        waveform.voiceMarkers[(size_t) voice] = position;
    }

    if (moved)
        waveform.repaint();
}

// The strip and the waveform's markers follow the tools' state; closed, both are as the
// window always showed them.
void SampleView::showToolsMarkers()
{
    // Both are needed: the tools can stay open in the processor while this view is hidden.
    const auto open = processor.getTools().open.load() && shown;
    const auto& take = processor.getTake();

    toolsStrip.setVisible (open);
    // -1 stands for no marker.
    waveform.endMarker = open ? processor.getTools().endOf (take) : -1;
    waveform.loopMarker = open ? processor.getTools().loopStartOf (take) : -1;
    waveform.offsetTicks = open && processor.getRecLimit() == (int) TrackerLimit::Protracker;
    waveform.zeroCrossings = open;
    waveform.sliceMarkers.clear();

    if (open)
        for (const auto& span : take_slices::spansOf (take.slices, take.playStart, processor.getTools().writtenEndOf (take)))
            waveform.sliceMarkers.push_back (span.start);

    waveform.repaint();

    if (open)
        toolsStrip.refresh();
}

// The take's facts; with the tools open the count is what a save of START to END holds.
juce::String SampleView::makeFacts() const
{
    const auto& take = processor.getTake();
    const auto size = (int) take.sample.size();
    // With the tools open, START 1000 and a written end of 9000 count 8000 samples, whatever the
    // take's full size; the seconds follow from that count.
    const auto count = processor.getTools().open.load() ? processor.getTools().writtenEndOf (take) - take.playStart : size;
    const auto rate = take.sampleRateHz;
    const auto seconds = rate > 0.0f ? (double) count / (double) rate : 0.0;
    const auto slices = processor.getTools().open.load()
                            ? take_slices::spansOf (take.slices, take.playStart, processor.getTools().writtenEndOf (take)).size()
                            : 0;
    return juce::String (take.samplePal ? "PAL" : "NTSC") + " | " + juce::String ((int) rate) + " Hz | " + juce::String (count)
           + " samples | " + juce::String (seconds, 2) + "s" + (slices > 0 ? " | " + juce::String (slices) + " SLICES" : juce::String())
           + (processor.getTools().open.load() ? " | " + pitchText() : juce::String());
}

// The pitch of what a save holds, found again only when the take or the part changed: a
// tick reads a counter, not the values.
juce::String SampleView::pitchText() const
{
    const auto& take = processor.getTake();
    const auto end = processor.getTools().writtenEndOf (take);
    // Everything the search depends on is in the key; the values themselves are represented only
    // by the generation number, so an edit to them must change it or the old pitch stays.
    const auto key = std::make_tuple (processor.getTakeGeneration(), take.playStart, end, take.sampleRateHz);

    if (key != pitchKey)
    {
        pitchKey = key;
        pitchFacts = take_tuning::describe (PitchFinder::find (take.sample, take.playStart, end, take.sampleRateHz));
    }

    return pitchFacts;
}

int SampleView::startIndex (double proportion) const
{
    // The fraction is cut off: 1000 values at 0.2505 give index 250. A proportion of 1.0 gives the
    // size itself, one past the last index.
    return (int) ((int) processor.getTake().sample.size() * proportion);
}

void SampleView::startChanged()
{
    const auto proportion = startSlider.value;
    processor.changeMarkers ([this, proportion] (const Take& take, Take& markers) {
        const auto count = (int) take.sample.size();
        // Snapped at an even count from an END that is set, so END stays on its crossing.
        const auto end = processor.getTools().open.load() ? take.end : -1;
        // The same truncated product as startIndex(), then placed by the tools, so the stored
        // START can differ from the slider's own position.
        markers.playStart = processor.getTools().placeMarker (take, (int) (count * proportion), 0, count, end);
    });
    waveform.repaint();

    // The facts and the offsets count from START while the tools are open.
    if (processor.getTools().open.load())
        markersMoved();
}

void SampleView::zoomChanged()
{
    // Only the drawing scale changes here, so the waveform is repainted without the rebuild() that
    // show() does.
    waveform.zoom = (float) zoomSlider.value;
    const auto zoom = (int) zoomSlider.value;
    processor.changeMarkers ([zoom] (const Take&, Take& markers) { markers.zoom = zoom; });
    waveform.repaint();
}

void SampleView::loadAssets (PixelFont& smallFont)
{
    startSlider.loadThumb();
    zoomSlider.loadThumb();
    toolsStrip.setup (smallFont);
    // Only the address is kept, so the font must outlive the waveform's use of it.
    waveform.numberFont = &smallFont;
}
