/*
 * Estimates a rough pitch from medians over up to 24 detector frames, then sharpens it by
 * comparing the part with itself at ever longer lags. The range is clamped first, and a result
 * without a pitch goes back unless confidence and agreement both suffice. Only then does the rough
 * period go to refinedPeriod, which works on the values themselves and no longer on aubio's
 * output. No state is kept between calls.
 */
#include "PitchFinder.h"

#include "AubioVector.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
struct PitchDeleter
{
    void operator() (aubio_pitch_t* pitch) const { del_aubio_pitch (pitch); }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: of four, the third smallest.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// The summed squared difference of the part's window with itself `lag` values on.
double differenceAt (const std::vector<int8_t>& values, int from, int length, int lag)
{
    // The caller keeps from + length + lag within the values; nothing is checked here.
    double sum = 0.0;

    for (int i = from; i < from + length; ++i)
    {
        const auto d = (double) values[(size_t) i] - (double) values[(size_t) (i + lag)];
        sum += d * d;
    }

    return sum;
}

// The period refined over `count` periods at once: the lag near count x period where the
// part differs least from itself, between whole values by a parabola. Each doubling of
// the count halves what the previous step left uncertain.
double refinedPeriod (const std::vector<int8_t>& values, int start, int end, double period)
{
    const auto length = end - start;
    // A lag of at most half the part leaves at least as much for the window: 2048 values give a
    // lag up to 1024 and a window of 1024.
    const auto longestLag = juce::jmin (length / 2, 8192);
    const auto window = juce::jmin (length - longestLag, 16384);

    if (window < 64 || period < 2.0)
        return period;

    // Centred, so that from + window + longestLag never passes `end`.
    const auto from = start + (length - longestLag - window) / 2;

    // The margin of 2 keeps centre + 2 measurable. A period of 100 with a longest lag of 1024 is
    // refined at counts 1, 2, 4 and 8.
    for (int count = 1; count * period <= longestLag - 2; count *= 2)
    {
        const auto centre = (int) std::lround (count * period);
        auto best = centre;
        auto bestDifference = differenceAt (values, from, window, centre);

        for (const auto lag : { centre - 2, centre - 1, centre + 1, centre + 2 })
            if (lag > 0 && lag <= longestLag)
                if (const auto d = differenceAt (values, from, window, lag); d < bestDifference)
                    best = lag, bestDifference = d;

        // The parabola needs a lag on both sides; without one the previous count's period stands.
        if (best - 1 < 1 || best + 1 > longestLag)
            break;

        const auto before = differenceAt (values, from, window, best - 1);
        const auto after = differenceAt (values, from, window, best + 1);
        const auto curve = before - 2.0 * bestDifference + after;
        // Differences of 30, 10 and 20 give a curve of 30 and a shift of 0.17, towards the smaller
        // neighbour. A curve of 0 would divide by zero.
        const auto shift = curve > 0.0 ? juce::jlimit (-0.5, 0.5, 0.5 * (before - after) / curve) : 0.0;
        period = (best + shift) / count;
    }

    return period;
}
} // namespace

PitchFinder::Result PitchFinder::find (const std::vector<int8_t>& values, int start, int end, double rateHz)
{
    start = juce::jlimit (0, (int) values.size(), start);
    end = juce::jlimit (start, (int) values.size(), end);
    const auto length = end - start;

    // Written as a negation so that a NaN rate is refused too.
    if (length < frameSize || ! (rateHz >= 1.0))
        return {};

    const auto rate = (uint_t) std::lround (rateHz);
    std::unique_ptr<aubio_pitch_t, PitchDeleter> pitch (new_aubio_pitch ("yinfast", frameSize, frameSize, rate));
    const auto input = makeAubioVector (frameSize);
    const auto output = makeAubioVector (1);

    if (pitch == nullptr || input == nullptr || output == nullptr)
        return {};

    aubio_pitch_set_unit (pitch.get(), "Hz");
    aubio_pitch_set_silence (pitch.get(), (smpl_t) -50.0);

    // Frames spread evenly over the part, each whole.
    const auto frames = juce::jlimit (1, maximumFrames, length / frameSize);
    std::vector<double> pitches, confidences;

    for (int k = 0; k < frames; ++k)
    {
        // The first frame begins at START and the last ends at END: 5000 values give two frames,
        // at 0 and 2952. The product is 64-bit because a long part could overflow an int.
        const auto from = start + (int) ((int64_t) k * (length - frameSize) / juce::jmax (1, frames - 1));

        for (int i = 0; i < frameSize; ++i)
            input->data[i] = (smpl_t) values[(size_t) (from + i)] / (smpl_t) 128;

        aubio_pitch_do (pitch.get(), input.get(), output.get());
        pitches.push_back ((double) output->data[0]);
        confidences.push_back ((double) aubio_pitch_get_confidence (pitch.get()));
    }

    Result result;
    result.confidence = median (confidences);
    const auto rough = median (pitches);

    // Most frames must be confident and agree within half a semitone.
    const auto agreeing = std::count_if (pitches.begin(), pitches.end(), [rough] (double hz) {
        return hz > 0.0 && rough > 0.0 && std::abs (std::log2 (hz / rough)) < 1.0 / 24.0;
    });

    // A strict majority: 13 of 24 frames pass, 12 do not. The confidence is returned even without
    // a pitch.
    if (rough <= 0.0 || result.confidence < minimumConfidence || 2 * agreeing <= frames)
        return result;

    result.found = true;
    result.hz = rateHz / refinedPeriod (values, start, end, rateHz / rough);
    return result;
}
