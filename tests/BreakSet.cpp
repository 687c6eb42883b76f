/*
 * Makes synthetic drum breaks as signed 8-bit samples whose hit positions are known, and scores a
 * list of found positions against them. make() chooses the hits and the noise floor by kind, then
 * render() mixes the drums in floating point, scales the mix to its peak and rounds it. all() runs
 * this over the kinds, several notes, both pal settings and two seeds. score() pairs found
 * positions with the true ones, and the results of several breaks can be added up. The random
 * numbers come from the seed alone, so a break can be made again.
 */
#include "BreakSet.h"

#include "Machine/SamplerTables.h"

#include <cmath>
#include <random>

namespace break_set
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

enum class Drum
{
    kick,
    snare,
    hat,
    rim
};

struct Hit
{
    double seconds;
    Drum drum;
    /** Of the break's peak, in dB. */
    double levelDb;
};

// One drum `t` seconds after its start, at full level; `noise` is fresh white noise.
double drumAt (Drum drum, double t, double noise, double& phase, double& previousNoise, double rateHz)
{
    switch (drum)
    {
        case Drum::kick:
        {
            // The pitch falls from 160 Hz at the start towards 50 Hz. Because it moves, phase is
            // summed in cycles sample by sample instead of being worked out from t.
            const auto hz = 50.0 + 110.0 * std::exp (-t / 0.03);
            phase += hz / rateHz;
            return std::sin (2.0 * pi * phase) * std::exp (-t / 0.15) + 0.5 * noise * std::exp (-t / 0.002);
        }
        case Drum::snare:
            phase += 190.0 / rateHz;
            return 0.7 * noise * std::exp (-t / 0.08) + 0.5 * std::sin (2.0 * pi * phase) * std::exp (-t / 0.05);
        case Drum::hat:
        {
            // Differenced noise: its energy lies high, up to the rate's Nyquist.
            const auto high = 0.5 * (noise - previousNoise);
            // Kept by the caller between samples, so calls for one hit must run in time order.
            previousNoise = noise;
            return high * std::exp (-t / 0.025);
        }
        case Drum::rim:
            phase += 900.0 / rateHz;
            return std::sin (2.0 * pi * phase) * std::exp (-t / 0.015) + 0.6 * noise * std::exp (-t / 0.001);
    }

    return 0.0;
}

// Hits from `first` on, each `gap` seconds plus up to `spread` more after the one before.
std::vector<Hit> pattern (std::mt19937& random, int count, double gap, double spread, const std::vector<Drum>& drums, double lowestDb)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<Hit> hits;
    auto at = 0.05 + 0.05 * unit (random);

    for (int i = 0; i < count; ++i)
    {
        const auto drum = drums[(size_t) (random() % drums.size())];
        // The first hit is the loudest: the break's peak is a hit's.
        hits.push_back ({ at, drum, i == 0 ? 0.0 : lowestDb * unit (random) });
        // With a gap of 0.07 and a spread of 0.23, hits lie 70 to 300 ms apart. Times only grow,
        // which render() relies on for the length.
        at += gap + spread * unit (random);
    }

    return hits;
}

Break render (const juce::String& kind, double rateHz, const std::vector<Hit>& hits, double floorDbfs, int seed)
{
    // Seed 1 becomes 7936 here, so the noise does not repeat the sequence make() drew the hits
    // from.
    std::mt19937 random ((unsigned) seed * 7919u + 17u);
    std::normal_distribution<double> gauss (0.0, 1.0);
    // Needs at least one hit, with the latest one last; 0.4 s is left for it to ring out.
    const auto seconds = hits.back().seconds + 0.4;
    std::vector<double> signal ((size_t) (seconds * rateHz), 0.0);

    for (const auto& hit : hits)
    {
        const auto first = (int) std::lround (hit.seconds * rateHz);
        const auto gain = std::pow (10.0, hit.levelDb / 20.0);
        // Reset for each hit, so every drum starts from the same phase.
        double phase = 0.0, previousNoise = 0.0;

        // A drum is cut after half a second or at the end of the signal. Overlapping hits add up.
        for (auto i = first; i < (int) signal.size() && i < first + (int) (0.5 * rateHz); ++i)
            signal[(size_t) i] += gain * drumAt (hit.drum, (i - first) / rateHz, gauss (random) * 0.5, phase, previousNoise, rateHz);
    }

    double peak = 0.0;
    for (const auto x : signal)
        peak = std::max (peak, std::abs (x));

    Break made;
    made.kind = kind;
    made.rateHz = rateHz;
    // A floor of -200 or lower means none. At -50 the noise has a deviation of about 0.4 of a
    // sample step.
    const auto floorLevel = floorDbfs > -200.0 ? 127.0 * std::pow (10.0, floorDbfs / 20.0) : 0.0;

    // The peak lands at about 121 of 127, which leaves room for the floor; the limit catches rare
    // larger noise values before the cast.
    for (const auto x : signal)
        made.values.push_back ((int8_t) juce::jlimit (-128, 127, (int) std::lround (0.95 * 127.0 * x / peak + floorLevel * gauss (random))));

    // Rounded just as in the mixing loop, so each position is the exact sample where its drum
    // begins.
    for (const auto& hit : hits)
        made.hits.push_back ((int) std::lround (hit.seconds * rateHz));

    return made;
}
} // namespace

juce::StringArray kinds()
{
    return { "kick snare hat", "kick after snare", "fast hats", "quiet hits", "over noise", "rim shots" };
}

// A kind matched by none of the tests below gets the mixed pattern at the end, as "kick snare hat"
// does, but keeps its own name.
Break make (const juce::String& kind, double rateHz, int seed)
{
    std::mt19937 random ((unsigned) seed);
    const std::vector<Drum> kit { Drum::kick, Drum::snare, Drum::hat };

    if (kind == "kick after snare")
    {
        // A snare, then a kick 135 ms on, over and over.
        std::vector<Hit> hits;
        // These hits are the same for every seed; only the drums' noise differs.
        for (int bar = 0; bar < 6; ++bar)
        {
            hits.push_back ({ 0.05 + 0.5 * bar, Drum::snare, bar == 0 ? 0.0 : -3.0 });
            hits.push_back ({ 0.185 + 0.5 * bar, Drum::kick, -1.0 });
        }
        return render (kind, rateHz, hits, -200.0, seed);
    }

    if (kind == "fast hats")
        return render (kind, rateHz, pattern (random, 16, 0.07, 0.02, { Drum::hat }, -20.0), -60.0, seed);

    if (kind == "quiet hits")
        return render (kind, rateHz, pattern (random, 10, 0.12, 0.2, kit, -30.0), -200.0, seed);

    if (kind == "over noise")
        return render (kind, rateHz, pattern (random, 8, 0.15, 0.2, kit, -6.0), -50.0, seed);

    if (kind == "rim shots")
        return render (kind, rateHz, pattern (random, 10, 0.1, 0.1, { Drum::rim }, -10.0), -200.0, seed);

    return render (kind, rateHz, pattern (random, 16, 0.07, 0.23, kit, -12.0), -200.0, seed);
}

std::vector<Break> all()
{
    std::vector<Break> set;

    // Six kinds, four notes, two pal settings and two seeds give 96 breaks.
    for (const auto& kind : kinds())
        for (const auto note : { 0, 12, 24, 35 })
            for (const auto pal : { true, false })
                for (int seed = 1; seed <= 2; ++seed)
                    set.push_back (make (kind, (double) rateForNote (note, pal), seed));

    return set;
}

Score& Score::operator+= (const Score& other)
{
    hits += other.hits;
    found += other.found;
    falseHits += other.falseHits;
    missed += other.missed;
    // The worst offset is a maximum; the other fields are sums.
    worstMs = std::max (worstMs, other.worstMs);
    over2Ms += other.over2Ms;
    early += other.early;
    return *this;
}

Score score (const Break& made, const std::vector<int>& found)
{
    Score result;
    result.hits = (int) made.hits.size();
    result.found = (int) found.size();
    std::vector<bool> used (found.size(), false);
    // Ten milliseconds in samples, so 80 at a rate of 8000 Hz.
    const auto window = 0.01 * made.rateHz;

    for (const auto hit : made.hits)
    {
        auto best = -1;

        // Takes the nearest unused position; on a tie the earlier index stays.
        for (size_t i = 0; i < found.size(); ++i)
            if (! used[i] && std::abs (found[i] - hit) <= window && (best < 0 || std::abs (found[i] - hit) < std::abs (found[(size_t) best] - hit)))
                best = (int) i;

        if (best < 0)
        {
            ++result.missed;
            continue;
        }

        // A position serves one hit only, so a second one near the same hit ends up as false.
        used[(size_t) best] = true;
        const auto offsetMs = 1000.0 * (found[(size_t) best] - hit) / made.rateHz;
        result.worstMs = std::max (result.worstMs, std::abs (offsetMs));
        result.over2Ms += std::abs (offsetMs) > 2.0 ? 1 : 0;
        // Negative means found before the hit. One found 3 ms early counts both here and in
        // over2Ms.
        result.early += offsetMs < -2.0 ? 1 : 0;
    }

    for (const auto wasUsed : used)
        result.falseHits += wasUsed ? 0 : 1;

    return result;
}
} // namespace break_set
