// A saved module played by a real player (libopenmpt, with its nearest-neighbour
// resampler so that the values are compared, not a filter) against PLAY of the same take:
// every slice starts where PLAY starts it, at the same pitch, and nothing sounds where
// PLAY is silent.

#include "Engine/HearModel.h"
#include "Files/ModuleFile.h"
#include "Machine/SamplerTables.h"
#include "Plugin/PlaybackPreview.h"
#include "Take/Take.h"
#include "Take/TakeSlices.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>

namespace
{
constexpr double deviceRate = 48000.0;

struct Burst
{
    double seconds, hz, length;
};

// Tone bursts, each a slice, at uneven times, with silence between them.
const Burst bursts[] = { { 0.0, 220.0, 0.15 }, { 0.23, 330.0, 0.12 }, { 0.41, 277.2, 0.2 }, { 0.77, 415.3, 0.15 }, { 1.05, 185.0, 0.18 }, { 1.32, 523.3, 0.12 }, { 1.61, 246.9, 0.25 } };

Take burstTake (bool grid)
{
    Take take;
    take.sampleNoteIndex = 12;
    take.samplePal = true;
    take.sampleRateHz = rateForNote (12, true);
    take.sample.assign ((size_t) (2.0 * take.sampleRateHz), 0);

    for (const auto& burst : bursts)
    {
        // On the grid the slice lies on the line before its burst; off it, two values before.
        auto point = (int) (burst.seconds * take.sampleRateHz);
        if (grid)
            point -= point % take_slices::sampleOffsetStep;
        take.slices.push_back (point);
        const auto first = (int) (burst.seconds * take.sampleRateHz) + 2;

        for (int i = 0; i < (int) (burst.length * take.sampleRateHz); ++i)
            take.sample[(size_t) (first + i)] = (int8_t) std::lround (100.0 * std::sin (2.0 * juce::MathConstants<double>::pi * burst.hz * i / take.sampleRateHz));
    }

    take.slices = take_slices::tidied (take.slices);
    return take;
}

// Played `times` times round: the song loops back to its start.
std::vector<float> renderModule (const std::vector<uint8_t>& bytes, int times = 1)
{
    openmpt::module module (bytes);
    module.set_repeat_count (times - 1);
    module.set_render_param (openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    module.set_render_param (openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
    module.ctl_set_boolean ("render.resampler.emulate_amiga", false);
    module.ctl_set_text ("play.at_end", "stop");
    std::vector<float> heard, block (1024);

    while (const auto count = module.read ((std::int32_t) deviceRate, block.size(), block.data()))
        heard.insert (heard.end(), block.begin(), block.begin() + (long) count);

    return heard;
}

double peakIn (const std::vector<float>& x, int from, int to)
{
    auto peak = 0.0;
    for (int i = juce::jmax (0, from); i < juce::jmin ((int) x.size(), to); ++i)
        peak = juce::jmax (peak, (double) std::abs (x[(size_t) i]));
    return peak;
}

// Where a burst expected near `around` starts: its first sample over a third of its peak.
int attackNear (const std::vector<float>& x, int around)
{
    const auto ms = (int) (deviceRate / 1000.0);
    const auto threshold = peakIn (x, around, around + 50 * ms) / 3.0;

    for (int i = juce::jmax (0, around - 10 * ms); i < juce::jmin ((int) x.size(), around + 20 * ms); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;

    return -1;
}

// The frequency over [from, to) from its rising zero crossings, interpolated between samples.
double frequencyIn (const std::vector<float>& x, int from, int to)
{
    double first = -1.0, last = -1.0;
    auto crossings = 0;

    for (int i = juce::jmax (1, from); i < juce::jmin ((int) x.size(), to); ++i)
    {
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
        {
            const auto at = i - 1 + x[(size_t) i - 1] / (double) (x[(size_t) i - 1] - x[(size_t) i]);
            first = first < 0.0 ? at : first;
            last = at;
            ++crossings;
        }
    }

    return crossings > 2 ? deviceRate * (crossings - 1) / (last - first) : 0.0;
}

void expectModuleSoundsLikePlay (const Take& take, bool grid)
{
    juce::String error;
    const auto bytes = module_file::encode (take, {}, grid, "bursts.mod", error);
    ASSERT_FALSE (bytes.empty()) << error;

    const auto played = playback_preview::render (take, -1, HearModel::off, deviceRate);
    const auto ms = deviceRate / 1000.0;
    // Once round as long as the take, to the tick it ends on; the second time round, which
    // is compared, the same as the first.
    const auto once = renderModule (bytes).size();
    EXPECT_NEAR ((double) once, (double) played.size(), 10.0 * ms);
    const auto twice = renderModule (bytes, 2);
    ASSERT_EQ (twice.size(), 2 * once);
    const auto module = std::vector<float> (twice.begin() + (long) once, twice.end());
    EXPECT_TRUE (std::equal (module.begin(), module.end(), twice.begin())) << "the second time round differs from the first";

    for (const auto& burst : bursts)
    {
        SCOPED_TRACE (juce::String (burst.seconds) + " s");
        const auto expected = (int) (burst.seconds * deviceRate);
        const auto inPlay = attackNear (played, expected);
        const auto inModule = attackNear (module, expected);
        ASSERT_GE (inPlay, 0);
        ASSERT_GE (inModule, 0);
        EXPECT_LE (std::abs (inModule - inPlay), 5.0 * ms) << (inModule - inPlay) / ms << " ms";

        const auto steady = (int) (20.0 * ms), span = (int) ((burst.length * 1000.0 - 40.0) * ms);
        const auto playHz = frequencyIn (played, inPlay + steady, inPlay + steady + span);
        const auto moduleHz = frequencyIn (module, inModule + steady, inModule + steady + span);
        EXPECT_NEAR (moduleHz / playHz, 1.0, 0.001) << moduleHz << " Hz against " << playHz << " Hz";
    }

    // Silent wherever PLAY is silent for 5 ms around.
    const auto window = (int) (5.0 * ms);
    auto silentWindows = 0;

    for (int at = window; at + 2 * window < (int) juce::jmin (played.size(), module.size()); at += window)
    {
        if (peakIn (played, at - window, at + 2 * window) > 0.0)
            continue;

        ++silentWindows;
        EXPECT_EQ (peakIn (module, at, at + window), 0.0) << "sound at " << at / ms << " ms";
    }

    EXPECT_GT (silentWindows, 100);
}
} // namespace

TEST (ModuleRender, SlicesPlayAtTheirTimesAndPitchesAsPlayHasThem)
{
    expectModuleSoundsLikePlay (burstTake (false), false);
}

TEST (ModuleRender, OnTheGridTheWholeTakePlaysFromEachSlicesOffset)
{
    expectModuleSoundsLikePlay (burstTake (true), true);
}

TEST (ModuleRender, AWholeTakeWithoutSlicesPlaysOnceAsLongAsItIs)
{
    auto take = burstTake (false);
    take.slices.clear();
    expectModuleSoundsLikePlay (take, false);
}
