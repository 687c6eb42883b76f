// The four voices: each note's rate, the band-limited staircase against the exact one,
// stealing, velocity, note-off and loops. Driven directly, a section at a time, as the
// engine drives them.

#include "Engine/VoiceBank.h"
#include "Engine/StepRun.h"
#include "EngineTestHelpers.h"
#include "Files/SliceFiles.h"
#include "Machine/SamplerTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int block = 512;

// Renders `numSamples` of both sides, a block at a time.
std::pair<std::vector<float>, std::vector<float>> renderSides (VoiceBank& bank, int numSamples)
{
    std::vector<float> left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f);

    for (int done = 0; done < numSamples; done += block)
        bank.renderAdding (left.data() + done, right.data() + done, juce::jmin (block, numSamples - done));

    return { left, right };
}

// Both sides, as every voice on one output.
std::vector<float> render (VoiceBank& bank, int numSamples)
{
    std::vector<float> out ((size_t) numSamples, 0.0f), right ((size_t) block);

    for (int done = 0; done < numSamples; done += block)
    {
        const auto size = juce::jmin (block, numSamples - done);
        std::fill (right.begin(), right.end(), 0.0f);
        bank.renderAdding (out.data() + done, right.data(), size);
        juce::FloatVectorOperations::add (out.data() + done, right.data(), size);
    }

    return out;
}

// A square of full-scale values, `half` values up then `half` down.
std::vector<float> square (int size, int half)
{
    std::vector<float> values ((size_t) size);
    for (int i = 0; i < size; ++i)
        values[(size_t) i] = (i / half) % 2 == 0 ? 1.0f : -1.0f;
    return values;
}

// In place, radix 2.
void fft (std::vector<std::complex<double>>& x)
{
    const auto n = x.size();

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto w = std::polar (1.0, -2.0 * pi / (double) length);
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> wk (1.0);
            for (size_t k = 0; k < length / 2; ++k, wk *= w)
            {
                const auto a = x[i + k], b = x[i + k + length / 2] * wk;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
            }
        }
    }
}

// The amplitude of the sine at `hz` in `signal` (Hann window, evaluated at hz itself).
double amplitudeAt (const std::vector<float>& signal, double hz, double rate)
{
    std::complex<double> sum;
    double windowSum = 0.0;

    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) signal.size());
        sum += w * (double) signal[i] * std::polar (1.0, -2.0 * pi * hz * (double) i / rate);
        windowSum += w;
    }

    return 2.0 * std::abs (sum) / windowSum;
}

struct Spectrum
{
    double fundamental = 0.0;
    double loudestAlias = 0.0;
};

// A 4-term Blackman-Harris spectrum of 65536 samples: the fundamental's peak, and the
// loudest bin below 0.45 of the rate that lies away from every partial of the square.
Spectrum spectrumOf (const std::vector<float>& signal, double f0, double rate)
{
    const size_t n = 65536;
    std::vector<std::complex<double>> x (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto t = 2.0 * pi * (double) i / (double) n;
        const auto w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
        x[i] = w * (double) signal[i];
    }

    fft (x);
    Spectrum s;
    const auto binHz = rate / (double) n;

    for (size_t bin = 1; bin < n / 2; ++bin)
    {
        const auto hz = (double) bin * binHz;
        const auto magnitude = std::abs (x[bin]);
        const auto harmonic = std::round ((hz / f0 - 1.0) / 2.0) * 2.0 + 1.0;

        if (std::abs (hz - f0) < 12 * binHz)
            s.fundamental = std::max (s.fundamental, magnitude);
        else if (hz < 0.45 * rate && std::abs (hz - harmonic * f0) > 12 * binHz && hz > 20.0)
            s.loudestAlias = std::max (s.loudestAlias, magnitude);
    }

    return s;
}
} // namespace

TEST (Voices, MidiNotesAndVelocitiesMapToTheMachines)
{
    const std::pair<int, int> notes[] = { { 48, 0 }, { 60, 12 }, { 83, 35 }, { 47, 11 }, { 36, 0 }, { 0, 0 }, { 84, 24 }, { 127, 31 } };
    for (const auto& [midi, index] : notes)
        EXPECT_EQ (VoiceBank::noteIndexForMidi (midi), index) << midi;

    const std::pair<int, int> velocities[] = { { 127, 64 }, { 1, 1 }, { 64, 32 }, { 100, 50 }, { 0, 0 } };
    for (const auto& [velocity, volume] : velocities)
        EXPECT_EQ (VoiceBank::volumeForVelocity (velocity), volume) << velocity;
}

// Every note on both clocks, over a minute at 44.1 kHz: the value a voice plays is the
// count of whole periods since its start, worked out exactly in integers (no drift).
TEST (Voices, EachNoteAdvancesAtClockOverPeriod)
{
    const int size = 4'000'000;
    std::vector<float> silent ((size_t) size, 0.0f);
    const int64_t samples = 60 * 44100;

    for (const auto pal : { true, false })
        for (int note = 0; note < kNumNotes; ++note)
        {
            VoiceBank bank;
            bank.prepare (44100.0, block);
            bank.setSource ({ silent.data(), 0, size, -1 });
            bank.noteOn (48 + note, 127, pal, 0.0);
            render (bank, (int) samples);

            // The machine's period table and clocks are the specification itself (checked
            // value by value in RateTables): each value lasts period / clock seconds.
            const auto clock = (int64_t) (pal ? kPalClock : kNtscClock);
            const auto expected = samples * clock / (44100 * (int64_t) kPeriodTable[(size_t) note]);
            EXPECT_EQ (bank.positionOf (0), expected) << kNoteNames[(size_t) note] << (pal ? " PAL" : " NTSC");
        }
}

// A full-scale square of 32 values up and 32 down is, held value by value, a square wave
// at rate / 64: partials k at 4 / (pi k) for odd k. Rendered with band-limited steps, the
// partials below 0.45 of the device's rate are within 0.2 dB of that, and nothing else
// reaches within 70 dB of the fundamental; held naively, the folded partials do.
TEST (Voices, TheStaircaseIsBandLimited)
{
    const auto values = square (64 * 2048, 32);

    for (const auto deviceRate : { 44100.0, 48000.0 })
        for (const auto note : { 0, 12, 35 })
        {
            SCOPED_TRACE (juce::String (kNoteNames[(size_t) note]) + " at " + juce::String (deviceRate) + " Hz");
            VoiceBank bank;
            bank.prepare (deviceRate, block);
            bank.setSource ({ values.data(), 0, (int) values.size(), 0 });
            bank.noteOn (48 + note, 127, true, 0.0);
            auto out = render (bank, 70000);
            out.erase (out.begin(), out.begin() + 2000);

            const auto rate = (double) kPalClock / kPeriodTable[(size_t) note];
            const auto f0 = rate / 64.0;

            for (int k = 1; k * f0 < 0.45 * deviceRate; k += 2)
            {
                const auto errorDb = 20.0 * std::log10 (amplitudeAt (out, k * f0, deviceRate) / (4.0 / (pi * k)));
                ASSERT_LT (std::abs (errorDb), 0.2) << "partial " << k << " at " << k * f0 << " Hz";
            }

            const auto banded = spectrumOf (out, f0, deviceRate);
            EXPECT_LT (20.0 * std::log10 (banded.loudestAlias / banded.fundamental), -70.0);

            std::vector<float> naive (out.size());
            for (size_t i = 0; i < naive.size(); ++i)
                naive[i] = values[(size_t) ((double) (i + 2000) * rate / deviceRate) % values.size()];
            const auto held = spectrumOf (naive, f0, deviceRate);
            EXPECT_GT (20.0 * std::log10 (held.loudestAlias / held.fundamental), -70.0) << "the naive staircase aliases";
        }
}

// A sine, not only a square: its images beyond Nyquist leave the hold only some 13 to 18
// dB down (at B3, for a sine of 3 to 9 kHz), where the square's high partials are weak
// already, so here the steps alone put them down, by their stop band and by how exactly
// each lands in time (the nearest of the table's phases, which sets the floor here, some
// 74 dB at 9 kHz): every folded image at least 70 dB under the sine, at the top note on
// both rates. A naive hold leaves them within 20 dB.
TEST (Voices, ASinesImagesAreBandLimitedToo)
{
    const auto rate = (double) kPalClock / kPeriodTable[35];

    for (const auto deviceRate : { 44100.0, 48000.0 })
        for (const auto hz : { 3000.0, 6000.0, 9000.0 })
        {
            SCOPED_TRACE (juce::String (hz) + " Hz at " + juce::String (deviceRate) + " Hz");
            std::vector<float> values (64 * 2048);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = (float) std::sin (2.0 * pi * hz * (double) i / rate);

            VoiceBank bank;
            bank.prepare (deviceRate, block);
            bank.setSource ({ values.data(), 0, (int) values.size(), 0 });
            bank.noteOn (48 + 35, 127, true, 0.0);
            auto out = render (bank, 70000);
            out.erase (out.begin(), out.begin() + 2000);

            const auto banded = spectrumOf (out, hz, deviceRate);
            EXPECT_LT (20.0 * std::log10 (banded.loudestAlias / banded.fundamental), -70.0);

            std::vector<float> naive (out.size());
            for (size_t i = 0; i < naive.size(); ++i)
                naive[i] = values[(size_t) ((double) (i + 2000) * rate / deviceRate)];
            const auto held = spectrumOf (naive, hz, deviceRate);
            EXPECT_GT (20.0 * std::log10 (held.loudestAlias / held.fundamental), -20.0) << "the naive staircase aliases";
        }
}

// Four voices; a fifth note takes the one that started first. Note-off silences its
// voice (after the kernel's tail), velocity scales it, a loop plays on, a one-shot ends.
TEST (Voices, FourVoicesStealingVelocityNoteOffAndLoops)
{
    std::vector<float> values (1000, 0.5f);
    VoiceBank bank;
    bank.prepare (44100.0, block);
    bank.setSource ({ values.data(), 100, 1000, -1 });
    EXPECT_TRUE (bank.isQuiet()) << "nothing to render before a note";

    for (int i = 0; i < 5; ++i)
        bank.noteOn (60 + i, 127, true, (double) i);
    EXPECT_FALSE (bank.isQuiet());

    EXPECT_EQ (bank.midiNoteOf (0), 64) << "the first voice's note was taken by the fifth";
    for (int v = 1; v < 4; ++v)
        EXPECT_EQ (bank.midiNoteOf (v), 60 + v);
    EXPECT_EQ (bank.positionOf (0), 100) << "a voice starts at START";

    const auto [left, right] = renderSides (bank, 512);
    EXPECT_NEAR (left[200], 2 * 0.5f, 1e-3f) << "voices 1 and 4 on the left, at full volume";
    EXPECT_NEAR (right[200], 2 * 0.5f, 1e-3f) << "voices 2 and 3 on the right";

    bank.noteOff (61, 0.0);
    bank.noteOff (62, 0.0);
    auto out = renderSides (bank, 512).second;
    EXPECT_NEAR (out[200], 0.0f, 1e-6f) << "the right side is voices 2 and 3 alone";
    bank.noteOn (61, 127, true, 0.0);
    bank.noteOn (62, 127, true, 0.0);
    ASSERT_EQ (bank.midiNoteOf (1) + bank.midiNoteOf (2), 61 + 62);

    bank.noteOff (60, 0.0);
    EXPECT_EQ (bank.midiNoteOf (0), 64) << "the stolen note's off leaves the voice that took it";
    for (int note = 61; note < 65; ++note)
        bank.noteOff (note, 0.0);
    out = render (bank, 512);
    EXPECT_FALSE (bank.anyActive());
    EXPECT_NEAR (out[100], 0.0f, 1e-6f) << "silence once the kernel's tail has passed";
    EXPECT_TRUE (bank.isQuiet()) << "quiet again: the steps' heights summed back to 0";

    bank.noteOn (60, 64, true, 0.0);
    out = render (bank, 512);
    EXPECT_NEAR (out[200], 0.5f * 32 / 64, 1e-3f) << "velocity 64 is volume 32 of 64";

    // C2 holds a value 5.3 samples at 44.1 kHz: 900 values end the one-shot within a second.
    render (bank, 44100);
    EXPECT_FALSE (bank.anyActive()) << "a one-shot ends after its last value";

    bank.setSource ({ values.data(), 100, 1000, 500 });
    bank.noteOn (60, 127, true, 0.0);
    render (bank, 44100);
    EXPECT_TRUE (bank.anyActive()) << "a loop plays on until note-off";
    EXPECT_GE (bank.positionOf (0), 500);
}

// Through the processor: a MIDI note plays the take as the file has it, here with SAFE
// START's two zeros first, on both outputs, in the standalone app's silence.
TEST (Voices, AMidiNotePlaysTheTakeAsTheFileHasIt)
{
    auto p = testing_helpers::makeProcessor (true);
    p->prepareToPlay (44100.0, 512);
    testing_helpers::setSample (*p, std::vector<int8_t> (400, 100), 8287.0f);
    p->setToolsOpen (true);
    testing_helpers::changeMarkers (*p, [] (Take& t) { t.safeStart = true; });

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 10); // C1, an octave in: C1
    p->processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty()) << "the notes are ours; nothing goes out";

    // C1 holds a value 10.6 samples: two zeros, then 100 / 127, after the kernel's delay.
    const auto at = [&] (double values) { return buffer.getSample (0, 10 + BandLimitedSteps::latency + (int) (values * 44100.0 * 856 / 3546895.0)); };
    EXPECT_NEAR (at (0.5), 0.0f, 0.02f);
    EXPECT_NEAR (at (1.5), 0.0f, 0.02f);
    EXPECT_NEAR (at (3.5), 100.0f / 127.0f, 0.02f);
    EXPECT_EQ (buffer.getSample (1, 200), buffer.getSample (0, 200));
}

// With slices the notes play the take as a kit: MIDI 60 the first slice, each note up the
// next, at the take's own rate (8000 values a second: 6 device samples a value at 48 kHz),
// each slice once and no further; a note past the last slice is silent.
TEST (Voices, WithSlicesTheNotesPlayEachSliceOnceAtTheTakesRate)
{
    auto p = testing_helpers::makeProcessor (true);
    p->prepareToPlay (48000.0, 512);
    std::vector<int8_t> values (3000, 20);
    std::fill (values.begin() + 1000, values.begin() + 2000, (int8_t) 60);
    std::fill (values.begin() + 2000, values.end(), (int8_t) 100);
    testing_helpers::setSample (*p, values, 8000.0f);
    ASSERT_EQ (p->changeSlices ([] (const Take&, std::vector<int>& points) { return (points = { 0, 1000, 2000 }), juce::String(); }, "EVEN"), "");

    const auto play = [&] (int midiNote) {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 512);

        for (int done = 0; done < 7168; done += 512)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, midiNote, (juce::uint8) 127), 0);
            p->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        return out;
    };

    const auto latency = BandLimitedSteps::latency;
    auto out = play (61);
    EXPECT_NEAR (out[(size_t) latency + 100], 60.0f / 127.0f, 0.02f) << "the second slice";
    EXPECT_NEAR (out[(size_t) latency + 5900], 60.0f / 127.0f, 0.02f) << "its last values, 1000 x 6 samples on";
    EXPECT_NEAR (out[(size_t) latency + 6100], 0.0f, 0.02f) << "and no further: not the third slice";

    out = play (60);
    EXPECT_NEAR (out[(size_t) latency + 100], 20.0f / 127.0f, 0.02f) << "MIDI 60, the first slice";
    out = play (63);
    EXPECT_NEAR (out[(size_t) latency + 100], 0.0f, 1e-6f) << "past the last slice";
}

// STEREO puts voices 1 and 4 on the left and 2 and 3 on the right, through the processor,
// and the state keeps it; without it, every voice is on both outputs. Keys play as notes
// of full velocity from the next block's start, and their release silences them.
TEST (Voices, StereoSidesAndTheComputersKeys)
{
    auto p = testing_helpers::makeProcessor (true);
    p->prepareToPlay (44100.0, 512);
    testing_helpers::setSample (*p, std::vector<int8_t> (20000, 127), 8287.0f);
    p->setToolsOpen (true);

    const auto play = [&] (std::initializer_list<int> notes) {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        for (auto note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        p->processBlock (buffer, midi);
        return std::make_pair (buffer.getSample (0, 400), buffer.getSample (1, 400));
    };

    p->setStereoVoices (true);
    auto [left, right] = play ({ 60 }); // voice 1
    EXPECT_NEAR (left, 1.0f, 1e-3f);
    EXPECT_NEAR (right, 0.0f, 1e-6f);
    std::tie (left, right) = play ({ 62 }); // voice 2
    EXPECT_NEAR (left, 1.0f, 1e-3f);
    EXPECT_NEAR (right, 1.0f, 1e-3f);
    std::tie (left, right) = play ({ 64, 65 }); // voices 3 and 4
    EXPECT_NEAR (left, 2.0f, 1e-3f);
    EXPECT_NEAR (right, 2.0f, 1e-3f);

    const auto stereoState = testing_helpers::saveState (*p);
    p->setStereoVoices (false);
    std::tie (left, right) = play ({});
    EXPECT_NEAR (left, 4.0f, 1e-3f) << "every voice on both outputs";
    EXPECT_NEAR (right, 4.0f, 1e-3f);

    auto restored = testing_helpers::makeProcessor (true);
    testing_helpers::restoreState (*restored, stereoState);
    EXPECT_TRUE (restored->getStereoVoices());
    testing_helpers::restoreState (*restored, testing_helpers::saveState (*p));
    EXPECT_FALSE (restored->getStereoVoices());

    // The keys: all four voices end, then a key plays one at full velocity, and its release
    // silences it.
    for (auto note : { 60, 62, 64, 65 })
        p->playKey (note, false);
    std::tie (left, right) = play ({});
    EXPECT_NEAR (left, 0.0f, 1e-6f);
    const auto before = p->getEngine().lastNotePlayed() >> 8;
    p->playKey (61, true);
    std::tie (left, right) = play ({});
    EXPECT_NEAR (left, 1.0f, 1e-3f);
    EXPECT_EQ (p->getEngine().lastNotePlayed(), (before + 1) << 8 | 61u) << "C#2 (MIDI 61), counted as a note played";
    p->playKey (61, false);
    std::tie (left, right) = play ({});
    EXPECT_NEAR (left, 0.0f, 1e-6f);
}

// With HEAR on the voices go through the machine's filters too, a side each with STEREO;
// in a host the idle input still passes untouched beneath them.
TEST (Voices, HeardThroughTheFiltersOnTheirSides)
{
    auto p = testing_helpers::makeProcessor (false);
    p->prepareToPlay (44100.0, 512);
    testing_helpers::setSample (*p, std::vector<int8_t> (20000, 127), 8287.0f);
    p->setStereoVoices (true);
    p->setHear (HearModel::a500);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    p->processBlock (buffer, midi);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (1, i), 0.25f) << "the right side is the input alone, at " << i;

    // The step (after the kernel's delay) sinks through the 5.1 Hz high-pass; the 4.4 kHz
    // low-pass has long settled. Without HEAR it would stand at exactly 1.25.
    const auto sunk = std::exp (-2.0 * pi * 5.128 * (400 - BandLimitedSteps::latency) / 44100.0);
    EXPECT_NEAR (buffer.getSample (0, 400), 0.25 + sunk, 0.01);
}

// The widest instructions the processor has and the baseline ones render the same steps:
// steps of every phase, overlapping, across section boundaries.
TEST (Voices, StepsRenderTheSameOnEveryInstructionSet)
{
    BandLimitedSteps wide (true), baseline (false);
    wide.prepare (block);
    baseline.prepare (block);
    juce::Random random (38);
    auto largest = 0.0f;

    for (int section = 0; section < 40; ++section)
    {
        for (int step = 0; step < 300; ++step)
        {
            const auto time = random.nextDouble() * (block - 1);
            const auto height = random.nextFloat() * 2.0f - 1.0f;
            wide.addStep (time, height);
            baseline.addStep (time, height);
        }

        std::vector<float> a (block, 0.0f), b (block, 0.0f);
        wide.renderAdding (a.data(), block);
        baseline.renderAdding (b.data(), block);

        for (size_t i = 0; i < a.size(); ++i)
            largest = juce::jmax (largest, std::abs (a[i] - b[i]) / juce::jmax (1.0f, std::abs (b[i])));
    }

    EXPECT_LT (largest, 1.0e-5f);

    // And the voices, whose loop is built for each instruction set: four notes looping.
    VoiceBank wideVoices (true), baselineVoices (false);
    const auto values = square (4096, 32);

    for (auto* bank : { &wideVoices, &baselineVoices })
    {
        bank->prepare (48000.0, block);
        bank->setSource ({ values.data(), 0, (int) values.size(), 100 });

        for (int note = 0; note < 4; ++note)
            bank->noteOn (48 + 11 * note, 127 - 20 * note, note % 2 == 0, 3.5 * note);
    }

    const auto wideOut = render (wideVoices, 20 * block);
    const auto baselineOut = render (baselineVoices, 20 * block);
    ASSERT_EQ (wideOut.size(), baselineOut.size());
    largest = 0.0f;

    for (size_t i = 0; i < wideOut.size(); ++i)
        largest = juce::jmax (largest, std::abs (wideOut[i] - baselineOut[i]));

    EXPECT_LT (largest, 1.0e-5f);
    EXPECT_GT (*std::max_element (wideOut.begin(), wideOut.end()), 0.5f) << "the voices sound";
}

// The voices' runs take their steps' times in fixed point: each lands on the sample and
// the row the time in samples gives, at whole samples, half rows and just either side of
// them, before the first sample and where the section's last steps fit.
TEST (Voices, StepsInFixedPointLandWhereTheirTimesDo)
{
    using Run = StepRun<4>;
    const auto one = Run::oneSample;
    const auto halfRow = one / 2048;
    const std::vector<int64_t> times { 0, 1, one - 1, one, one + 1, 3 * one + halfRow, 3 * one + halfRow - 1, 3 * one + halfRow + 1,
                                       -one / 4, -1, 7 * one + one / 3, (block - 1) * one + one / 2, (int64_t) block * one };

    for (const auto time : times)
    {
        BandLimitedSteps fixed (false), samples (false);
        fixed.prepare (block);
        samples.prepare (block);

        {
            Run run (fixed);
            run.addFixed (time, 0.75f);
            run.finish();
        }

        samples.addStep ((double) time / (double) one, 0.75f);
        std::vector<float> a (2 * block, 0.0f), b (2 * block, 0.0f);

        for (int section = 0; section < 2; ++section)
        {
            fixed.renderAdding (a.data() + section * block, block);
            samples.renderAdding (b.data() + section * block, block);
        }

        EXPECT_EQ (a, b) << "a step at " << (double) time / (double) one << " samples";
    }
}

// One rule for a kit: each key of a sliced take plays exactly the values of its slice file
// (RAW, so the file's bytes are the values), SAFE START's two zeros and the even cut
// included, the last slice up to END, and then nothing.
TEST (Voices, EachKeyOfAKitPlaysTheBytesOfItsSliceFile)
{
    auto p = testing_helpers::makeProcessor (true);
    p->prepareToPlay (48000.0, 512);
    std::vector<int8_t> values (400);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int8_t) ((int) (i * 37 % 201) - 100);
    // 1000 values a second: 48 device samples a value, time for every step to settle.
    testing_helpers::setSample (*p, values, 1000.0f);
    p->setToolsOpen (true);
    testing_helpers::changeMarkers (*p, [] (Take& t) {
        t.safeStart = true;
        t.end = 301; // the last slice, from 200, up to END: an even 100 values
    });
    ASSERT_EQ (p->changeSlices ([] (const Take&, std::vector<int>& points) { return (points = { 0, 101, 200 }), juce::String(); }, "HAND"), "");

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexel-kit-keys");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const auto kit = slice_files::write (p->getTake(), exportOptionsFor (p->getTake(), p->getTools()), SampleFileFormat::raw, folder, "KIT", true);
    ASSERT_TRUE (kit.error.isEmpty()) << kit.error;
    ASSERT_EQ (kit.written.size(), 4);

    for (int slice = 0; slice < 3; ++slice)
    {
        SCOPED_TRACE ("slice " + juce::String (slice + 1));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (kit.written[slice].loadFileAsData (bytes));
        const auto* file = static_cast<const int8_t*> (bytes.getData());
        const auto length = (int) bytes.getSize();

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int done = 0; done < (length + 4) * 48 + 512; done += 512)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, VoiceBank::firstSliceNote + slice, (juce::uint8) 127), 0);
            p->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        // Each value read in the middle of its hold, after the steps' delay.
        const auto valueAt = [&] (int index) { return out[(size_t) (BandLimitedSteps::latency + index * 48 + 24)]; };
        int wrong = 0;
        for (int i = 0; i < length; ++i)
            wrong += std::abs (valueAt (i) - streamValue (file[i])) < 0.004f ? 0 : 1;

        EXPECT_EQ (wrong, 0) << "of " << length << " values";
        EXPECT_EQ (file[0], 0) << "SAFE START";
        EXPECT_NEAR (valueAt (length + 1), 0.0f, 0.004f) << "nothing after the file's last value";
    }

    folder.deleteRecursively();
}
