/*
 * Decides which of a take's markers take effect and carries the tools' settings through the
 * plug-in state. While the tools are closed, the queries ignore the take's END and loop and
 * markers are placed without snapping, but the stored values stay as they are. Writing puts the
 * window's settings and one take's markers into the same XML element. Reading is split in two:
 * readFrom fills this object, while the static readMarkers fills whichever take it is given.
 */
#include "TakeTools.h"

#include "StateText.h"
#include "TakeEdits.h"
#include "TakeSlices.h"

#include <algorithm>
#include <iterator>

namespace
{
const juce::Identifier openAttribute ("editTools");
const juce::Identifier endAttribute ("editEnd");
const juce::Identifier loopOnAttribute ("editLoop");
const juce::Identifier loopStartAttribute ("editLoopStart");
const juce::Identifier safeStartAttribute ("editSafeStart");
const juce::Identifier milkyTrackerAttribute ("editMilkyTracker");
const juce::Identifier fadeLengthAttribute ("editFadeMs");
const juce::Identifier snapAttribute ("editSnap");
const juce::Identifier slicesAttribute ("editSlices");
const juce::Identifier sliceGridAttribute ("editSliceGrid");
constexpr int defaultFadeLengthMs = 10;

// A switch is on only as "1", as it is written.
bool switchAttribute (const juce::XmlElement& state, const juce::Identifier& name)
{
    return state_text::intAttribute (state, name, 0, 0, 1) == 1;
}
} // namespace

int TakeTools::endOf (const Take& take) const
{
    const auto size = (int) take.sample.size();
    // A negative end means the whole take. One beyond the last value is cut to the size, so an end
    // of 1200 in a take of 1000 values gives 1000.
    return open.load() && take.end >= 0 ? juce::jmin (take.end, size) : size;
}

int TakeTools::writtenEndOf (const Take& take) const
{
    // Builds on endOf, so closed tools still give an even count, taken from START to the take's
    // own end.
    return take_edits::writtenEnd (take.playStart, endOf (take));
}

int TakeTools::loopStartOf (const Take& take) const
{
    // The stored loop start may be odd. It is made even here, on each read, so moving START later
    // needs no rewrite of the marker.
    return open.load() && take.loopOn ? take_edits::evenLoopStart (take.playStart, take.loopStart) : -1;
}

// Like the tools' other switches, SNAP applies only while they are open.
int TakeTools::placeMarker (const Take& take, int position, int from, int to, int evenFrom) const
{
    return open.load() && snap.load() ? take_edits::nearestZeroCrossing (take.sample, position, from, to, evenFrom) : position;
}

void TakeTools::writeTo (juce::XmlElement& state, const Take& markers) const
{
    // A restored state's attributes live on in the parameter tree: a default one is
    // removed, not only left unwritten.
    const auto setIf = [&state] (const juce::Identifier& name, bool differs, int value) {
        if (differs)
            state.setAttribute (name, value);
        else
            state.removeAttribute (name);
    };

    // The conditions below must agree with the fallbacks in readFrom and readMarkers, since a
    // value equal to its default leaves no attribute behind.
    setIf (openAttribute, open.load(), 1);
    setIf (endAttribute, markers.end >= 0, markers.end);
    setIf (loopOnAttribute, markers.loopOn, 1);
    setIf (loopStartAttribute, markers.loopStart != 0, markers.loopStart);
    setIf (safeStartAttribute, markers.safeStart, 1);
    setIf (milkyTrackerAttribute, markers.milkyTracker, 1);
    // Compared with the same constant that readFrom falls back to. Changing it changes what states
    // without the attribute mean.
    setIf (fadeLengthAttribute, fadeLengthMs.load() != defaultFadeLengthMs, fadeLengthMs.load());
    setIf (snapAttribute, snap.load(), 1);
    setIf (sliceGridAttribute, sliceGrid.load(), 1);

    if (markers.slices.empty())
        state.removeAttribute (slicesAttribute);
    else
        state.setAttribute (slicesAttribute, take_slices::toText (markers.slices));
}

void TakeTools::readFrom (const juce::XmlElement& state)
{
    open.store (switchAttribute (state, openAttribute));
    snap.store (switchAttribute (state, snapAttribute));
    sliceGrid.store (switchAttribute (state, sliceGridAttribute));

    const auto fade = state_text::intAttribute (state, fadeLengthAttribute, defaultFadeLengthMs, 0, 1000);
    // The range check alone is too loose: 15 lies within 0 to 1000 but is not an offered length,
    // so it becomes 10.
    const auto known = std::find (std::begin (fadeLengthsMs), std::end (fadeLengthsMs), fade) != std::end (fadeLengthsMs);
    fadeLengthMs.store (known ? fade : defaultFadeLengthMs);
}

void TakeTools::readMarkers (const juce::XmlElement& state, Take& take)
{
    constexpr auto largest = std::numeric_limits<int>::max();
    // The take's size plays no part here, so END may lie past the last value. endOf cuts it down
    // when it is used.
    take.end = state_text::intAttribute (state, endAttribute, -1, -1, largest);
    take.loopOn = switchAttribute (state, loopOnAttribute);
    take.loopStart = state_text::intAttribute (state, loopStartAttribute, 0, 0, largest);
    take.safeStart = switchAttribute (state, safeStartAttribute);
    take.milkyTracker = switchAttribute (state, milkyTrackerAttribute);
    // A missing attribute gives empty text, which fromText turns into an empty list, as it does
    // with malformed text.
    take.slices = take_slices::fromText (state.getStringAttribute (slicesAttribute));
}
