#include "TakeHistory.h"

void TakeHistory::pushBounded (std::deque<Step>& steps, Step step)
{
    steps.push_back (std::move (step));

    while (steps.size() > limit)
        steps.pop_front();
}

// What was undone stays reachable: it goes back onto the history under the take the new
// one replaces, the one undone last nearest, so that UNDO walks back through it.
void TakeHistory::push (Take replaced, const juce::String& what)
{
    for (auto& step : undone)
        pushBounded (done, std::move (step));

    undone.clear();
    pushBounded (done, { std::move (replaced), what });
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
    pushBounded (to, { std::move (current), step.what });
    return step;
}
