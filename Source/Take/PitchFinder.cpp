#include "PitchFinder.h"

#include "AubioVector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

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
    const auto longestLag = juce::jmin (length / 2, 8192);
    const auto window = juce::jmin (length - longestLag, 16384);

    if (window < 64 || period < 2.0)
        return period;

    const auto from = start + (length - longestLag - window) / 2;

    for (int count = 1; count * period <= longestLag - 2; count *= 2)
    {
        const auto centre = (int) std::lround (count * period);
        auto best = centre;
        auto bestDifference = differenceAt (values, from, window, centre);

        for (const auto lag : { centre - 2, centre - 1, centre + 1, centre + 2 })
            if (lag > 0 && lag <= longestLag)
                if (const auto d = differenceAt (values, from, window, lag); d < bestDifference)
                    best = lag, bestDifference = d;

        if (best - 1 < 1 || best + 1 > longestLag)
            break;

        const auto before = differenceAt (values, from, window, best - 1);
        const auto after = differenceAt (values, from, window, best + 1);
        const auto curve = before - 2.0 * bestDifference + after;
        const auto shift = curve > 0.0 ? juce::jlimit (-0.5, 0.5, 0.5 * (before - after) / curve) : 0.0;
        period = (best + shift) / count;
    }

    return period;
}
// The squared difference per value at `lag`, over the middle of the part.
double meanDifferenceAt (const std::vector<int8_t>& values, int start, int end, int lag)
{
    const auto window = juce::jmin (end - start - lag, 16384);

    if (window < 8)
        return -1.0;

    const auto from = start + (end - start - lag - window) / 2;
    return differenceAt (values, from, window, lag) / window;
}

// The amplitude of the part's component at `hz`, through a Hann window (of its middle
// 65,536 values at most).
double amplitudeAt (const std::vector<int8_t>& values, int start, int end, double hz, double rateHz)
{
    const auto length = juce::jmin (end - start, 65536);
    const auto from = start + (end - start - length) / 2;
    const auto step = 2.0 * juce::MathConstants<double>::pi * hz / rateHz;
    double re = 0.0, im = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (i + 0.5) / length);
        const auto x = window * values[(size_t) (from + i)];
        re += x * std::cos (step * i);
        im -= x * std::sin (step * i);
    }

    return std::sqrt (re * re + im * im);
}

// The detector may take the second partial for the pitch where it is much stronger than
// the fundamental. Then the part holds a component at half the pitch (up to 20 dB under and
// more), and differs from itself less a double period on than a period on: the wave
// repeats at the double period, which a tracker plays. Aliases of a bright wave stay far
// under that (a sawtooth's nearest is some 45 dB down).
double repeatingPeriod (const std::vector<int8_t>& values, int start, int end, double period, double rateHz)
{
    // Against a component holding all of the part's energy, which through the window
    // would read a quarter of its amplitude times the length.
    const auto length = juce::jmin (end - start, 65536);
    const auto from = start + (end - start - length) / 2;
    double energy = 0.0;

    for (int i = from; i < from + length; ++i)
        energy += (double) values[(size_t) i] * values[(size_t) i];

    const auto wholeComponent = std::sqrt (2.0 * energy / juce::jmax (1, length)) * length / 4.0;
    const auto atHalf = amplitudeAt (values, start, end, rateHz / period / 2.0, rateHz);

    if (! (atHalf > 0.03 * wholeComponent))
        return period;

    const auto atSingle = meanDifferenceAt (values, start, end, (int) std::lround (period));
    const auto atTwice = meanDifferenceAt (values, start, end, (int) std::lround (2.0 * period));
    return atTwice >= 0.0 && atTwice < atSingle ? 2.0 * period : period;
}

// The period measured locally all along the part, each time over a lag of a few periods
// (at least 32 values, for precision) and a window of two: with vibrato each reads the
// pitch of its moment, and their mean in cents is the centre. The lag is searched 6 %
// either side, more than a swing of 50 cents.
double localPeriods (const std::vector<int8_t>& values, int start, int end, double period)
{
    const auto periods = juce::jmax (1, (int) std::ceil (32.0 / period));
    const auto centre = (int) std::lround (periods * period);
    const auto reach = juce::jmax (2, (int) std::ceil (0.06 * centre));
    const auto window = juce::jmax (16, (int) std::lround (2.0 * period));
    // Every half period, or 4000 moments spread evenly over a long part.
    const auto last = end - (window + centre + reach + 1);
    const auto moments = juce::jmin (4000, (last - start) / juce::jmax (1, (int) std::lround (period / 2.0)) + 1);
    double sum = 0.0;
    int count = 0;

    for (int k = 0; k < moments && last >= start; ++k)
    {
        const auto from = start + (int) ((int64_t) k * (last - start) / juce::jmax (1, moments - 1));
        auto best = centre;
        auto bestDifference = differenceAt (values, from, window, centre);

        for (auto lag = juce::jmax (2, centre - reach); lag <= centre + reach; ++lag)
            if (const auto d = differenceAt (values, from, window, lag); d < bestDifference)
                best = lag, bestDifference = d;

        const auto before = differenceAt (values, from, window, best - 1);
        const auto after = differenceAt (values, from, window, best + 1);
        const auto curve = before - 2.0 * bestDifference + after;
        const auto shift = curve > 0.0 ? juce::jlimit (-0.5, 0.5, 0.5 * (before - after) / curve) : 0.0;
        sum += std::log2 ((best + shift) / periods / period);
        ++count;
    }

    return count < 8 ? period : period * std::pow (2.0, sum / count);
}
} // namespace

PitchFinder::Result PitchFinder::find (const std::vector<int8_t>& values, int start, int end, double rateHz)
{
    start = juce::jlimit (0, (int) values.size(), start);
    end = juce::jlimit (start, (int) values.size(), end);
    const auto length = end - start;

    // A short take (a stab, a few cycles) is analysed in shorter frames.
    auto frameSize = maximumFrameSize;

    while (frameSize > length && frameSize > minimumFrameSize)
        frameSize /= 2;

    if (length < frameSize || ! (rateHz >= 1.0))
        return {};

    const auto rate = (uint_t) std::lround (rateHz);
    std::unique_ptr<aubio_pitch_t, PitchDeleter> pitch (new_aubio_pitch ("yinfast", (uint_t) frameSize, (uint_t) frameSize, rate));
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

    // Most frames must be confident and agree within a semitone: a vibrato swings up to half
    // a semitone either side of its centre, noise and clicks by octaves.
    const auto agreeing = std::count_if (pitches.begin(), pitches.end(), [rough] (double hz) {
        return hz > 0.0 && rough > 0.0 && std::abs (std::log2 (hz / rough)) < 1.0 / 12.0;
    });

    if (rough <= 0.0 || result.confidence < minimumConfidence || 2 * agreeing <= frames)
        return result;

    result.found = true;
    const auto period = repeatingPeriod (values, start, end, rateHz / rough, rateHz);

    // A steady pitch is measured best over many periods at once. A swinging one (vibrato)
    // biases that, as a lag of many periods spans its swings; it is measured at every
    // moment and averaged instead, which the two disagreeing shows.
    const auto overMany = refinedPeriod (values, start, end, period);
    const auto atEveryMoment = localPeriods (values, start, end, period);
    const auto apart = std::abs (1200.0 * std::log2 (overMany / atEveryMoment));
    result.hz = rateHz / (apart > vibratoCents ? atEveryMoment : overMany);
    return result;
}
