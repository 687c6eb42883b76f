#pragma once

#include "Take.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>

/** The takes the current one replaced, newest last, and the ones undone since, so that
    nothing a user made is destroyed without a way back (within the bound): an edit, a new recording, a
    dropped file, a restored state and CLEAR all leave the take they replace here.

    Each step carries what was done, so that UNDO can say what it took back. Bounded to
    `limit` takes a side; the oldest go first. Message thread only. */
class TakeHistory final
{
public:
    TakeHistory() = default;

    struct Step
    {
        Take take;
        juce::String what;
    };

    /** The take `what` replaced. Whatever had been undone can no longer be redone, but
        goes back onto the history behind it, so UNDO still reaches it. */
    void push (Take replaced, const juce::String& what);

    /** The take before `current`, which is kept for redo; none when there is nothing to undo. */
    std::optional<Step> undo (Take current);
    /** The take undone last, `current` kept for undo; none when there is nothing to redo. */
    std::optional<Step> redo (Take current);

    static constexpr size_t limit = 32;

private:
    static void pushBounded (std::deque<Step>& steps, Step step);
    static std::optional<Step> move (std::deque<Step>& from, std::deque<Step>& to, Take current);

    std::deque<Step> done, undone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeHistory)
};
