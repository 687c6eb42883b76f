#include "ParameterTree.h"

ParameterTree::ParameterTree (juce::AudioProcessor& owner, const juce::Identifier& type, ParameterLayout layout)
    : AudioProcessorValueTreeState (owner, nullptr, type, std::move (layout))
{
    flushTimer().stopTimer();
}

bool ParameterTree::isFlushing() const { return flushTimer().isTimerRunning(); }

// The tree's timer is a private base of the framework's class: the explicit conversion
// to it is the language's way to reach an inaccessible base.
juce::Timer& ParameterTree::flushTimer() { return (juce::Timer&) *this; }
const juce::Timer& ParameterTree::flushTimer() const { return (const juce::Timer&) *this; }
