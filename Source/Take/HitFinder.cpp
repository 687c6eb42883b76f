#include "HitFinder.h"

#include "AubioVector.h"
#include "TakeEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Hops of 64 values: 2 to 15 ms at the notes' rates. The attack search below makes up
// for the rest.
constexpr uint_t hopSize = 64;
constexpr uint_t windowSize = 128;

struct OnsetDeleter
{
    void operator() (aubio_onset_t* onset) const { del_aubio_onset (onset); }
};

// aubio places a hit on the hop where the spectrum changed most, up to a hop or so from
// where the sound starts. The rise is where, around it, the level rises most over a short
// span; the attack is the first value of it louder than what came before.
int attackNear (const std::vector<int8_t>& values, int hit, int from, int to, int span, double rateHz)
{
    from = juce::jmax (from, hit - 2 * (int) hopSize);
    to = juce::jmin (to, hit + 2 * (int) hopSize);
    auto best = hit;
    auto bestRise = 0;

    for (int i = from; i < to; ++i)
    {
        const auto rise = take_edits::peak (values, i, juce::jmin (to + span, i + span)) - take_edits::peak (values, i - span, i);

        if (rise > bestRise)
            best = i, bestRise = rise;
    }

    // The sound starts at the first value of the rise louder than what came before it (the
    // floor, or the tail of the hit before): 10 ms before the span the rise was seen over.
    const auto background = take_edits::peak (values, best - span - juce::jmax (span, (int) (rateHz * 0.01)), best - span);

    for (int i = juce::jmax (from, best - span); i < best + span; ++i)
        if (std::abs ((int) values[(size_t) i]) > background)
            return i;

    return best;
}
} // namespace

std::vector<int> HitFinder::find (const std::vector<int8_t>& values, int start, int end, double rateHz, int sensitivity)
{
    return findWith (defaultSettings(), values, start, end, rateHz, sensitivity);
}

std::vector<int> HitFinder::findWith (const Settings& settings, const std::vector<int8_t>& values, int start, int end, double rateHz,
                                      int sensitivity)
{
    start = juce::jlimit (0, (int) values.size(), start);
    end = juce::jlimit (start, (int) values.size(), end);

    if (end - start < (int) windowSize || ! (rateHz >= 1.0))
        return {};

    const auto rate = (uint_t) std::lround (rateHz);
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset (new_aubio_onset (settings.method, windowSize, hopSize, rate));
    const auto input = makeAubioVector (hopSize);
    const auto found = makeAubioVector (1);

    if (onset == nullptr || input == nullptr || found == nullptr)
        return {};

    // Higher sensitivities lower the threshold and the gate together, so that they never
    // find fewer hits.
    const auto steps = (juce::jlimit (0, 100, sensitivity) - defaultSensitivity) / 25.0;
    aubio_onset_set_threshold (onset.get(), (smpl_t) (settings.threshold * std::pow (2.0, -steps)));
    aubio_onset_set_minioi_ms (onset.get(), (smpl_t) settings.shortestGapMs);
    aubio_onset_set_silence (onset.get(), (smpl_t) -90.0);

    // The span a rise is measured over: 2 ms, at least 4 values.
    const auto span = juce::jmax (4, (int) (rateHz * 0.002));
    const auto loudest = take_edits::peak (values, start, end);
    // A hit's level: the loudest value of its first 20 ms, against the gate (of the take's
    // loudest): a quiet floor's lone steps are no hits.
    const auto gate = loudest * std::pow (10.0, (settings.gateDb - 5.0 * steps) / 20.0);
    const auto levelSpan = juce::jmax (4, (int) (rateHz * 0.02));
    const auto shortestGap = juce::jmax (1, (int) (rateHz * settings.shortestGapMs / 1000.0));
    std::vector<int> candidates;

    // aubio's onsets see a hit where the spectrum changes: a hat over a kick's tail.
    for (int at = start; at < end; at += (int) hopSize)
    {
        for (uint_t i = 0; i < hopSize; ++i)
        {
            const auto index = at + (int) i;
            input->data[i] = index < end ? (smpl_t) values[(size_t) index] / (smpl_t) 128 : (smpl_t) 0;
        }

        aubio_onset_do (onset.get(), input.get(), found.get());

        if (found->data[0] == 0)
            continue;

        const auto hit = juce::jlimit (start, end - 1, start + (int) aubio_onset_get_last (onset.get()));

        // aubio takes any sound at the very start for a hit; it is one only when it is
        // as loud as the take's hits.
        if (hit < start + (int) hopSize && 2 * take_edits::peak (values, start, hit + (int) hopSize) < loudest)
            continue;

        candidates.push_back (hit);
    }

    // A rise of the level sees a hit the spectrum hides: a kick over a snare's noisy tail.
    // Every millisecond, the next 2 ms against the 25 to 3 ms before.
    const auto rise = settings.riseRatio * std::pow (2.0, -0.5 * steps);
    const auto behindFar = (int) (rateHz * 0.025), behindNear = juce::jmax (1, (int) (rateHz * 0.003));

    for (int at = start + behindNear; at + span <= end; at += juce::jmax (1, (int) (rateHz * 0.001)))
    {
        const auto level = take_edits::peak (values, at, at + span);
        const auto before = take_edits::peak (values, juce::jmax (start, at - behindFar), at - behindNear);

        if (level >= gate && level >= rise * juce::jmax (1, before))
        {
            candidates.push_back (at);
            at += shortestGap;
        }
    }

    std::sort (candidates.begin(), candidates.end());
    std::vector<int> hits;

    // A hat over a kick's tail rises in its edges (the difference of neighbouring values)
    // well before its level rises over the tail's: the earlier of the two is its attack.
    std::vector<int8_t> edges (values.size(), 0);

    for (size_t i = (size_t) start + 1; i < (size_t) end; ++i)
        edges[i] = (int8_t) (((int) values[i] - (int) values[i - 1]) / 2);

    for (const auto candidate : candidates)
    {
        const auto from = hits.empty() ? start : hits.back() + span;
        const auto attack = juce::jmin (attackNear (values, candidate, from, end - span, span, rateHz),
                                        attackNear (edges, candidate, from, end - span, span, rateHz));

        if (take_edits::peak (values, attack, juce::jmin (end, attack + levelSpan)) < gate)
            continue;

        // Both may see one hit: its attack once.
        if (hits.empty() || attack >= hits.back() + shortestGap)
            hits.push_back (attack);
    }

    return hits;
}
