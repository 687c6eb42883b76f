#include "HitFinder.h"

#include "AubioVector.h"
#include "TakeEdits.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// Hops of 64 values: 2 to 15 ms at the notes' rates. The attack search below makes up
// for the rest.
constexpr uint_t hopSize = 64;
constexpr uint_t windowSize = 128;
constexpr double shortestGapMs = 30.0;

struct OnsetDeleter
{
    void operator() (aubio_onset_t* onset) const { del_aubio_onset (onset); }
};

// aubio places a hit on the hop where the spectrum changed most, up to a hop or so from
// where the sound starts. The attack is the value around it after which the level rises
// most over a short span, moved on to the first value of that span reaching halfway up.
int attackNear (const std::vector<int8_t>& values, int hit, int from, int to, int span)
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

    const auto before = take_edits::peak (values, best - span, best);
    const auto after = take_edits::peak (values, best, best + span);

    for (int i = best; i < best + span; ++i)
        if (2 * std::abs ((int) values[(size_t) i]) >= before + after)
            return i;

    return best;
}
} // namespace

double HitFinder::thresholdFor (int sensitivity) noexcept
{
    return 0.3 * std::pow (2.0, (HitFinder::defaultSensitivity - juce::jlimit (0, 100, sensitivity)) / 25.0);
}

std::vector<int> HitFinder::find (const std::vector<int8_t>& values, int start, int end, double rateHz, int sensitivity)
{
    start = juce::jlimit (0, (int) values.size(), start);
    end = juce::jlimit (start, (int) values.size(), end);

    if (end - start < (int) windowSize || ! (rateHz >= 1.0))
        return {};

    const auto rate = (uint_t) std::lround (rateHz);
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset (new_aubio_onset ("hfc", windowSize, hopSize, rate));
    const auto input = makeAubioVector (hopSize);
    const auto found = makeAubioVector (1);

    if (onset == nullptr || input == nullptr || found == nullptr)
        return {};

    aubio_onset_set_threshold (onset.get(), (smpl_t) thresholdFor (sensitivity));
    aubio_onset_set_minioi_ms (onset.get(), (smpl_t) shortestGapMs);
    aubio_onset_set_silence (onset.get(), (smpl_t) -60.0);

    std::vector<int> hits;
    // The span a rise is measured over: 2 ms, at least 4 values.
    const auto span = juce::jmax (4, (int) (rateHz * 0.002));
    const auto loudest = take_edits::peak (values, start, end);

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

        const auto attack = attackNear (values, hit, hits.empty() ? start : hits.back() + span, end - span, span);

        if (hits.empty() || attack > hits.back())
            hits.push_back (attack);
    }

    return hits;
}
