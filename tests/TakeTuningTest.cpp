#include "Take/TakeTuning.h"
#include "Machine/SamplerTables.h"
#include "Take/PitchFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// A second of a signal as the sampler takes it at a note: its 8-bit values.
std::vector<int8_t> take (double rateHz, const std::function<double (double seconds)>& signal, double seconds = 1.0)
{
    std::vector<int8_t> values;

    for (int i = 0; i < (int) (rateHz * seconds); ++i)
        values.push_back ((int8_t) juce::jlimit (-127, 127, (int) std::lround (127.0 * signal (i / rateHz))));

    return values;
}

double centsBetween (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}
} // namespace

TEST (Pitch, TonesAreFoundWithinFiveCentsAtEveryNote)
{
    struct Tone
    {
        const char* name;
        std::function<double (double, double)> wave; // (frequency, seconds)
    };

    const Tone tones[] = {
        { "sine", [] (double f, double t) { return 0.7 * std::sin (2 * pi * f * t); } },
        { "sawtooth", [] (double f, double t) { return 0.7 * (2.0 * (f * t - std::floor (f * t + 0.5))); } },
        // Partials 2 and 3 alone: the ear, and the detector, hear the missing fundamental.
        { "missing fundamental", [] (double f, double t) { return 0.4 * std::sin (2 * pi * 2 * f * t) + 0.4 * std::sin (2 * pi * 3 * f * t + 1.0); } },
    };

    for (const auto note : { 0, 12, 21, 35 }) // C1, C2, A2, B3 at PAL
    {
        const auto rate = (double) rateForNote (note, true);

        for (const auto& tone : tones)
            for (const auto hz : { 65.41, 110.0, 261.63, 452.0 })
            {
                // A missing fundamental's third partial must lie under the take's Nyquist.
                if (3 * hz > rate / 2.5)
                    continue;

                const auto values = take (rate, [&] (double t) { return tone.wave (hz, t); });
                const auto found = PitchFinder::find (values, 0, (int) values.size(), rate);
                SCOPED_TRACE (juce::String (tone.name) + " at " + juce::String (hz) + " Hz, " + juce::String (rate) + " Hz rate");
                ASSERT_TRUE (found.found) << found.confidence;
                EXPECT_NEAR (centsBetween (found.hz, hz), 0.0, 5.0);
            }
    }
}

// Sung, bowed and synth-lead takes: a sawtooth whose pitch swings round its note, its
// vibrato ±30 and ±50 cents at 4 and 7 Hz, over two seconds.
TEST (Pitch, AToneWithVibratoIsFoundAtItsCentre)
{
    for (const auto hz : { 110.0, 220.0, 440.0 })
        for (const auto depth : { 30.0, 50.0 })
            for (const auto rateOfVibrato : { 4.0, 7.0 })
            {
                const auto rate = (double) rateForNote (hz < 200.0 ? 12 : 24, true);
                double phase = 0.0;
                const auto values = take (
                    rate,
                    [&] (double t) {
                        const auto f = hz * std::pow (2.0, depth * std::sin (2 * pi * rateOfVibrato * t) / 1200.0);
                        phase += f / rate;
                        return 0.7 * (2.0 * (phase - std::floor (phase + 0.5)));
                    },
                    2.0);
                const auto found = PitchFinder::find (values, 0, (int) values.size(), rate);
                SCOPED_TRACE (juce::String (hz) + " Hz, +-" + juce::String (depth) + " cents at " + juce::String (rateOfVibrato) + " Hz");
                EXPECT_TRUE (found.found) << found.confidence;
                EXPECT_NEAR (centsBetween (found.hz, hz), 0.0, 5.0);

                // In tune already: RETUNE leaves its length within 0.1 %.
                Take retuned;
                retuned.sample = values;
                retuned.sampleRateHz = (float) rate;
                ASSERT_TRUE (take_tuning::retune (retuned, found.hz).isEmpty());
                EXPECT_NEAR ((double) retuned.sample.size() / (double) values.size(), 1.0, 0.001);
            }
}

// Short takes (a stab, a few cycles) and a fundamental far under its second partial: the
// period the waveform repeats at is the pitch a tracker plays.
TEST (Pitch, AShortTakeAndAWeakFundamentalHaveThePitchTheWaveRepeatsAt)
{
    struct Case
    {
        int note;
        double hz, seconds, fundamentalDb;
    };

    for (const auto& c : { Case { 0, 110.0, 0.1, 0.0 }, Case { 12, 440.0, 0.1, 0.0 }, Case { 12, 110.0, 0.05, 0.0 },
                           Case { 12, 110.0, 1.0, -20.0 }, Case { 24, 110.0, 1.0, -14.5 } })
    {
        const auto rate = (double) rateForNote (c.note, true);
        const auto weak = std::pow (10.0, c.fundamentalDb / 20.0);
        const auto values = take (
            rate, [&] (double t) { return 0.6 * (weak * std::sin (2 * pi * c.hz * t) + std::sin (2 * pi * 2 * c.hz * t + 0.3)) / (1.0 + weak); },
            c.seconds);
        const auto found = PitchFinder::find (values, 0, (int) values.size(), rate);
        SCOPED_TRACE (juce::String (c.hz) + " Hz for " + juce::String (c.seconds) + " s at note " + juce::String (c.note) + ", fundamental "
                      + juce::String (c.fundamentalDb) + " dB");
        EXPECT_TRUE (found.found) << values.size() << " values, confidence " << found.confidence;
        EXPECT_NEAR (centsBetween (found.hz, c.hz), 0.0, 5.0);
    }
}

TEST (Pitch, NoiseClicksAndSilenceHaveNone)
{
    const auto rate = (double) rateForNote (12, true);
    std::mt19937 random (5);
    std::uniform_real_distribution<double> uniform (-0.8, 0.8);

    const auto noise = take (rate, [&] (double) { return uniform (random); });
    const auto clicks = take (rate, [] (double t) { return std::fmod (t, 0.25) < 0.001 ? 0.9 : 0.0; });
    const std::vector<int8_t> silence ((size_t) rate, 0);

    for (const auto* values : { &noise, &clicks, &silence })
    {
        const auto found = PitchFinder::find (*values, 0, (int) values->size(), rate);
        EXPECT_FALSE (found.found) << found.hz << " Hz, confidence " << found.confidence;
        EXPECT_EQ (take_tuning::describe (found), "NO PITCH");
    }
}

TEST (Pitch, TheAdviceForTonesSharpAndFlatWorkedOutByHand)
{
    // A2 (MIDI 69, 440 Hz) 30 cents sharp, kept at C2: the note to sample at is A1 (A is
    // 9 semitones up from C, 3 down to A1 is nearer than 9 up to A2); finetune -2 takes
    // 25 cents off and leaves +5.
    auto advice = take_tuning::advise (440.0 * std::pow (2.0, 30.0 / 1200.0), 12);
    EXPECT_EQ (advice.nearestMidi, 69);
    EXPECT_NEAR (advice.cents, 30.0, 1e-9);
    EXPECT_EQ (advice.sampleAt, 9);
    EXPECT_EQ (advice.finetune, -2);
    EXPECT_NEAR (advice.centsLeft, 5.0, 1e-9);
    EXPECT_EQ (take_tuning::describe (advice, 12), "C-2 PLAYS A2 +30 CT: FINETUNE -2 (+5.0 CT LEFT), OR SAMPLE AT A1");
    EXPECT_EQ (take_tuning::describe (PitchFinder::Result { true, 440.0 * std::pow (2.0, 30.0 / 1200.0), 1.0 }), "PITCH A2 +30 CT");

    // E1 (MIDI 52, 164.81 Hz) 40 cents flat, kept at B3 (35): E3 (28) is the nearest E;
    // finetune +3 adds 37.5 cents and leaves -2.5.
    advice = take_tuning::advise (164.8138 * std::pow (2.0, -40.0 / 1200.0), 35);
    EXPECT_EQ (advice.nearestMidi, 52);
    EXPECT_NEAR (advice.cents, -40.0, 1e-3);
    EXPECT_EQ (advice.sampleAt, 28);
    EXPECT_EQ (advice.finetune, 3);
    EXPECT_NEAR (advice.centsLeft, -2.5, 1e-3);
    EXPECT_EQ (take_tuning::describe (advice, 35), "B-3 PLAYS E1 -40 CT: FINETUNE +3 (-2.5 CT LEFT), OR SAMPLE AT E3");

    // A whole tone off and no cents: the note's name is not the pitch's, and it says so.
    advice = take_tuning::advise (220.0, 12);
    EXPECT_EQ (take_tuning::describe (advice, 12), "C-2 PLAYS A1 +0 CT: FINETUNE +0 (+0.0 CT LEFT), OR SAMPLE AT A1");

    // Sampled at its own note: nothing else to sample at.
    advice = take_tuning::advise (277.18 * std::pow (2.0, 10.0 / 1200.0), 13);
    EXPECT_EQ (take_tuning::describe (advice, 13), "C#2 PLAYS C#2 +10 CT: FINETUNE -1 (-2.5 CT LEFT)");
}

TEST (Retune, A452HzToneBecomes440WithItsMarkersKeepingTheirTimes)
{
    const auto rate = (double) rateForNote (21, true); // A2 PAL, 13968 Hz
    Take tone;
    tone.sample = take (rate, [] (double t) { return 0.7 * std::sin (2 * pi * 452.0 * t); });
    tone.sampleRateHz = (float) rate;
    tone.playStart = 1000;
    tone.end = 12001;
    tone.loopOn = true;
    tone.loopStart = 6001;
    tone.slices = { 1000, 4000, 9000 };
    const auto before = tone;

    const auto found = PitchFinder::find (tone.sample, 0, (int) tone.sample.size(), rate);
    ASSERT_TRUE (found.found);
    ASSERT_EQ (take_tuning::retune (tone, found.hz), "");

    const auto ratio = found.hz / 440.0;
    EXPECT_NEAR (tone.sample.size(), before.sample.size() * ratio, 1.0);
    const auto again = PitchFinder::find (tone.sample, 0, (int) tone.sample.size(), rate);
    ASSERT_TRUE (again.found);
    EXPECT_NEAR (centsBetween (again.hz, 440.0), 0.0, 2.0);

    // Each marker at the same time (within a value); the loop an even count from START.
    EXPECT_NEAR (tone.playStart, 1000 * ratio, 1.0);
    EXPECT_NEAR (tone.end, 12001 * ratio, 1.0);
    EXPECT_NEAR (tone.loopStart, 6001 * ratio, 2.0);
    EXPECT_EQ ((tone.loopStart - tone.playStart) % 2, 0);
    ASSERT_EQ (tone.slices.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (tone.slices[i], before.slices[i] * ratio, 1.0);
}
