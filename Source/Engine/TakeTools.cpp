/*
 * Works out which edit markers apply to a take and carries the settings through XML attributes.
 * The end and loop markers count only while the tools are open; closed, the whole take is used
 * without a loop, though the markers stay stored. Writing omits defaults, and reading fills the
 * same defaults in for absent attributes.
 */
#include "TakeTools.h"

namespace
{
const juce::Identifier openAttribute ("editTools");
const juce::Identifier endAttribute ("editEnd");
const juce::Identifier loopOnAttribute ("editLoop");
const juce::Identifier loopStartAttribute ("editLoopStart");
const juce::Identifier safeStartAttribute ("editSafeStart");
const juce::Identifier milkyTrackerAttribute ("editMilkyTracker");
} // namespace

int TakeTools::endFor (int size) const
{
    const auto marker = end.load();
    // For a size of 1000, a marker at 600 gives 600, one at 1200 gives 1000, and -1 gives 1000.
    return open.load() && marker >= 0 ? juce::jmin (marker, size) : size;
}

int TakeTools::activeLoopStart() const
{
    return open.load() && loopOn.load() ? loopStart.load() : -1;
}

void TakeTools::writeTo (juce::XmlElement& state) const
{
    // A restored state's attributes live on in the parameter tree: a default one is
    // removed, not only left unwritten.
    const auto setIf = [&state] (const juce::Identifier& name, bool differs, int value) {
        if (differs)
            state.setAttribute (name, value);
        else
            state.removeAttribute (name);
    };

    setIf (openAttribute, open.load(), 1);
    // An end of 0 is a set marker and is written; only a negative one counts as unset.
    setIf (endAttribute, end.load() >= 0, end.load());
    setIf (loopOnAttribute, loopOn.load(), 1);
    setIf (loopStartAttribute, loopStart.load() != 0, loopStart.load());
    setIf (safeStartAttribute, safeStart.load(), 1);
    setIf (milkyTrackerAttribute, milkyTracker.load(), 1);
}

void TakeTools::readFrom (const juce::XmlElement& state)
{
    open.store (state.getIntAttribute (openAttribute, 0) == 1);
    // Every negative value becomes -1.
    end.store (juce::jmax (-1, state.getIntAttribute (endAttribute, -1)));
    loopOn.store (state.getIntAttribute (loopOnAttribute, 0) == 1);
    loopStart.store (juce::jmax (0, state.getIntAttribute (loopStartAttribute, 0)));
    safeStart.store (state.getIntAttribute (safeStartAttribute, 0) == 1);
    milkyTracker.store (state.getIntAttribute (milkyTrackerAttribute, 0) == 1);
}
