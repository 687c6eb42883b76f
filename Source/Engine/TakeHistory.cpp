/*
 * Keeps undo and redo as two bounded stacks of whole takes; stepping either way swaps the current
 * take for the newest one on that side.
 */
#include "TakeHistory.h"

void TakeHistory::pushBounded (std::deque<Step>& steps, Step step)
{
    steps.push_back (std::move (step));

    while (steps.size() > limit)
        steps.pop_front();
}

void TakeHistory::push (Take replaced, const juce::String& what)
{
    pushBounded (done, { std::move (replaced), what });
    // Undone steps led on from a state this edit has replaced.
    undone.clear();
}

std::optional<TakeHistory::Step> TakeHistory::undo (Take current)
{
    return move (done, undone, std::move (current));
}

std::optional<TakeHistory::Step> TakeHistory::redo (Take current)
{
    return move (undone, done, std::move (current));
}

// The newest step of `from` comes back; `current` goes onto `to` under the same name.
std::optional<TakeHistory::Step> TakeHistory::move (std::deque<Step>& from, std::deque<Step>& to, Take current)
{
    if (from.empty())
        return std::nullopt;

    auto step = std::move (from.back());
    from.pop_back();
    // The name is copied, not moved, because the returned step still carries it.
    pushBounded (to, { std::move (current), step.what });
    return step;
}
