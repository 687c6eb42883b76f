// HEAR, measured through the real callback: sines in, the output with HEAR on against the
// same output with it off, at the frequency of interest.

#include "Engine/HeardOutput.h"
#include "Engine/SectionConverter.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using namespace testing_helpers;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr int b3 = 35;
const double b3Rate = 3546895.0 / 113.0; // B3 under PAL: the clock over its period

// Monitors a sine at B3 for `seconds` and gives the first channel's output.
std::vector<float> monitorSine (double deviceRate, int choice, double hz, double seconds)
{
    auto p = makeProcessor();
    setParameter (*p, kParamNoteIdx, (float) b3);
    p->prepareToPlay (deviceRate, 512);
    p->setHear (choice);
    p->startMonitoring();

    const auto total = (int) (seconds * deviceRate);
    std::vector<float> out;
    out.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int done = 0; done < total; done += 512)
    {
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (0.8 * std::sin (2.0 * pi * hz * (done + i) / deviceRate)));

        p->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    return out;
}

// The magnitude at hz over one second from `from` on, Hann-windowed so that the other
// lines of the 8-bit stream do not leak into it.
double magnitudeAt (const std::vector<float>& out, double deviceRate, double hz, int from)
{
    const auto n = (int) deviceRate;
    std::complex<double> sum;

    for (int i = 0; i < n; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
        sum += window * (double) out[(size_t) (from + i)] * std::polar (1.0, -2.0 * pi * hz * i / deviceRate);
    }

    return std::abs (sum);
}

// The circuits' response from their parts, worked out here apart from the model: the
// output low-pass (A500 360 ohm with 0.1 uF, A1200 680 ohm with 6800 pF), the LED filter (a
// unity-gain Sallen-Key low-pass of 10 kohm and 10 kohm with 6800 pF and 3900 pF) and the
// output high-pass (1390 ohm with 22.33 uF on the A500, 22 uF on the A1200).
double circuitMagnitude (int choice, double hz)
{
    const auto a1200 = choice == HearModel::a1200 || choice == HearModel::a1200Led;
    const auto led = choice == HearModel::a500Led || choice == HearModel::a1200Led;
    const auto w = std::complex<double> (0.0, 2.0 * pi * hz);

    const auto lowPass = 1.0 / (1.0 + w * (a1200 ? 680.0 * 6800e-12 : 360.0 * 0.1e-6));
    const auto highPassTime = 1390.0 * (a1200 ? 22e-6 : 22.33e-6);
    const auto highPass = w * highPassTime / (1.0 + w * highPassTime);
    auto response = lowPass * highPass;

    if (led)
    {
        // Sallen-Key, unity gain: 1 / (1 + s C2 (R1 + R2) + s^2 R1 R2 C1 C2), C1 in the
        // feedback path, C2 to ground.
        const auto r1 = 10e3, r2 = 10e3, c1 = 6800e-12, c2 = 3900e-12;
        response /= 1.0 + w * c2 * (r1 + r2) + w * w * r1 * r2 * c1 * c2;
    }

    return std::abs (response);
}

// The sine that puts a line of the stream at `hz`: itself below the note's Nyquist, else
// the image of the sample-and-hold that lands there.
double inputFor (double hz)
{
    if (hz < b3Rate / 2.0)
        return hz;

    return hz < b3Rate ? b3Rate - hz : hz - b3Rate;
}
} // namespace

double sinc (double x)
{
    return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
}

// The line a sine of amplitude `amplitude` puts at `hz` in the staircase of its values held
// at `valueRate`: the held values' line times the hold's sinc.
double staircaseLine (double amplitude, double hz, double valueRate)
{
    return amplitude * std::abs (sinc (hz / valueRate));
}

// Monitoring heard is the held values' staircase through the circuits, each value held
// from its tick: within 0.5 dB of that from 20 Hz to 8 kHz, at 44.1, 48 and 96 kHz. The
// converter takes each value at the first device sample after its tick, up to a sample
// late, evenly spread: that averages each line by the sinc of one device sample. (Higher,
// where that lateness's own pattern sets the lines, PLAY's test measures the circuits.)
TEST (Hear, EachModelMatchesItsAnalogCircuitAtEveryDeviceRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto hz : { 20.0, 100.0, 1000.0, 3000.0, 8000.0 })
        {
            const auto input = inputFor (hz);
            // A Hann window of `rate` samples sums a line of amplitude a to a * rate / 4.
            const auto held = staircaseLine (0.8, hz, b3Rate) * std::abs (sinc (hz / rate)) * rate / 4.0;

            for (int choice = HearModel::a500; choice < HearModel::numChoices; ++choice)
            {
                const auto on = magnitudeAt (monitorSine (rate, choice, input, 1.6), rate, hz, (int) (rate * 0.5));
                const auto errorDb = 20.0 * std::log10 (on / held / circuitMagnitude (choice, hz));
                EXPECT_LT (std::abs (errorDb), 0.5) << HearModel::labelOf (choice) << " at " << hz << " Hz, device " << rate << " Hz: " << errorDb << " dB";
            }
        }
}

// PLAY heard is the take's staircase, each value held for exactly its period, through the
// circuits: a sine of five values a period at C1 has its line at 829 Hz and the images
// the hold leaves around each multiple of 4143 Hz, each the hold's sinc of the values' line.
// Every line up to 0.4 of the device's rate is within 0.5 dB of that through the circuit
// up to 8 kHz and within 1 dB above.
TEST (Hear, PlaybackHeardIsTheTakesStaircaseThroughTheCircuits)
{
    constexpr int period = 5;
    std::vector<int8_t> values (period * 4000);
    for (size_t n = 0; n < values.size(); ++n)
        values[n] = (int8_t) juce::roundToInt (100.0 * std::sin (2.0 * pi * (double) n / period));

    // The values' own line, from one period of them.
    std::complex<double> sum;
    for (int n = 0; n < period; ++n)
        sum += (double) values[(size_t) n] / 127.0 * std::polar (1.0, -2.0 * pi * n / period);
    const auto valuesLine = 2.0 * std::abs (sum) / period;

    const auto valueRate = 3546895.0 / 856.0; // C1 under PAL
    const auto f0 = valueRate / period;

    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto choice : { HearModel::a500, HearModel::a1200Led })
        {
            auto p = makeProcessor();
            p->prepareToPlay (rate, 512);
            setSample (*p, values, (float) valueRate);
            p->setHear (choice);
            p->startPlayback();

            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            while (out.size() < (size_t) (1.6 * rate))
            {
                buffer.clear();
                p->processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            }

            for (int k = 0; k * valueRate < 0.4 * rate; ++k)
                for (const auto hz : { k * valueRate - f0, k * valueRate + f0 })
                {
                    if (hz <= 0.0 || hz > 0.4 * rate)
                        continue;

                    const auto expected = valuesLine * std::abs (sinc (hz / valueRate)) * circuitMagnitude (choice, hz) * rate / 4.0;
                    const auto errorDb = 20.0 * std::log10 (magnitudeAt (out, rate, hz, (int) (rate * 0.5)) / expected);
                    EXPECT_LT (std::abs (errorDb), hz <= 8000.0 ? 0.5 : 1.0)
                        << HearModel::labelOf (choice) << " at " << hz << " Hz, device " << rate << " Hz: " << errorDb << " dB";
                }
        }
}

// A choice changed every few blocks while a loud sine is monitored, OFF included, and a
// device restart: never louder than the signal by more than the LED filter's small
// overshoot, never NaN or a denormal.
TEST (Hear, SwitchingNeverClicksLouderThanTheSignal)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 256);
    p->startMonitoring();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float signalPeak = 0.0f, heardPeak = 0.0f;
    auto denormals = 0;

    for (int block = 0; block < 400; ++block)
    {
        if (block % 7 == 0)
            p->setHear ((block / 7) % HearModel::numChoices);

        if (block == 200)
            p->prepareToPlay (44100.0, 256);

        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, (float) (0.95 * std::sin (2.0 * pi * 220.0 * (block * 256 + i) / 48000.0)));

        p->processBlock (buffer, midi);
        signalPeak = juce::jmax (signalPeak, std::abs (p->getEngine().inputPeak()));

        for (int i = 0; i < 256; ++i)
        {
            const auto v = buffer.getSample (0, i);
            ASSERT_TRUE (std::isfinite (v)) << "block " << block;
            denormals += v != 0.0f && std::abs (v) < std::numeric_limits<float>::min();
            heardPeak = juce::jmax (heardPeak, std::abs (v));
        }
    }

    EXPECT_GT (signalPeak, 0.9f);
    EXPECT_LE (heardPeak, signalPeak * 1.05f);
    EXPECT_EQ (denormals, 0);
}

// Switching on starts from what was heard, not from 0: the first value after the switch
// is the one before it, not a jump to silence.
TEST (Hear, SwitchingOnStartsFromTheCurrentOutput)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 64);
    p->startMonitoring();
    runConstantSamples (*p, 0.5f, 4800, 64);
    const auto before = runConstantBlock (*p, 0.5f, 64).getSample (0, 63);
    p->setHear (HearModel::a500Led);
    const auto after = runConstantBlock (*p, 0.5f, 64);

    EXPECT_NEAR (before, 0.5f, 0.01f);
    EXPECT_NEAR (after.getSample (0, 0), before, 0.01f);
    // From there the high-pass lets a constant sink slowly (by 4 % in 64 samples at 48 kHz).
    EXPECT_NEAR (after.getSample (0, 63), before * std::exp (-2.0 * pi * 5.128 * 64 / 48000.0), 0.005f);
}

// Kept in the state only when on; a state without it is OFF.
TEST (Hear, TheStateKeepsTheChoiceAndAStateWithoutItIsOff)
{
    auto p = makeProcessor();
    const auto plain = saveState (*p);
    p->setHear (HearModel::a1200Led);
    const auto withHear = saveState (*p);

    auto restored = makeProcessor();
    restoreState (*restored, withHear);
    EXPECT_EQ (restored->getHear(), (int) HearModel::a1200Led);

    restoreState (*restored, plain);
    EXPECT_EQ (restored->getHear(), (int) HearModel::off);
    EXPECT_EQ (saveState (*restored), plain) << "OFF writes no attribute, even after a state that had one";

    for (int choice = 0; choice < HearModel::numChoices; ++choice)
        EXPECT_EQ (HearModel::choiceNamed (HearModel::nameOf (choice)), choice);
    EXPECT_EQ (HearModel::choiceNamed ("a600"), -1);
}

namespace
{
// A slow sine with noise, in 8-bit steps: every filter has something to do.
std::vector<float> noisySine()
{
    juce::Random random (27);
    std::vector<float> input (6000);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::round ((float) std::sin (0.01 * (double) i) * 100.0f + random.nextFloat() * 20.0f) / 128.0f;

    return input;
}
} // namespace

// Four samples at a time where the processor has the registers for it, one at a time for
// what is left over: a block cut anywhere, or fed one sample at a time (the per-sample
// path alone), sounds the same, at the lowest and highest device rates as at 48 kHz.
TEST (Hear, ABlockCutAnywhereSoundsTheSame)
{
    const auto input = noisySine();
    const std::vector<size_t> mixed { 1, 2, 3, 5, 7, 64, 13 }, single { 1 };

    for (const auto rate : { 8000.0, 48000.0, 192000.0 })
        for (const auto* sizes : { &mixed, &single })
            for (int choice = HearModel::a500; choice < HearModel::numChoices; ++choice)
            {
                SCOPED_TRACE (juce::String (HearModel::labelOf (choice)) + " at " + juce::String (rate) + " Hz, pieces of " + juce::String ((int) sizes->size()) + " sizes");
                HearModel whole, pieces;
                whole.prepare (rate);
                pieces.prepare (rate);
                std::vector<float> once (input.size()), cut (input.size());
                whole.process (input.data(), 0.7f, once.data(), (int) input.size(), choice);

                for (size_t done = 0, k = 0; done < input.size(); ++k)
                {
                    const auto n = juce::jmin ((*sizes)[k % sizes->size()], input.size() - done);
                    pieces.process (input.data() + done, 0.7f, cut.data() + done, (int) n, choice);
                    done += n;
                }

                auto largest = 0.0f, worst = 0.0f;

                for (size_t i = 0; i < input.size(); ++i)
                {
                    largest = juce::jmax (largest, std::abs (once[i]));
                    worst = juce::jmax (worst, std::abs (once[i] - cut[i]));
                }

                EXPECT_GT (largest, 0.3f);
                // Float rounding, which the slow poles at 192 kHz carry further: still
                // some 50 dB under the 8-bit step (1/128).
                EXPECT_LT (worst, rate > 48000.0 ? 2e-5f : 2e-6f);
            }
}

// The filters eight samples at once with fused multiply-adds, where the processor has them,
// and with the baseline instructions: the same output within float rounding, every model,
// in sections that leave remainders.
TEST (Hear, TheFiltersAreTheSameOnEveryInstructionSet)
{
    const auto input = noisySine();

    for (const auto rate : { 44100.0, 192000.0 })
        for (int choice = HearModel::a500; choice < HearModel::numChoices; ++choice)
        {
            SCOPED_TRACE (juce::String (HearModel::labelOf (choice)) + " at " + juce::String (rate) + " Hz");
            HearModel wide (true), baseline (false);
            wide.prepare (rate);
            baseline.prepare (rate);
            std::vector<float> out[2] { std::vector<float> (input.size()), std::vector<float> (input.size()) };

            for (size_t done = 0, k = 0; done < input.size(); ++k)
            {
                const auto n = juce::jmin ((size_t) (8 + (k * 37) % 300), input.size() - done);
                wide.process (input.data() + done, 0.7f, out[0].data() + done, (int) n, choice);
                baseline.process (input.data() + done, 0.7f, out[1].data() + done, (int) n, choice);
                done += n;
            }

            auto largest = 0.0f, worst = 0.0f;

            for (size_t i = 0; i < input.size(); ++i)
            {
                largest = juce::jmax (largest, std::abs (out[1][i]));
                worst = juce::jmax (worst, std::abs (out[0][i] - out[1][i]));
            }

            EXPECT_GT (largest, 0.3f);
            EXPECT_LT (worst, rate > 48000.0 ? 2e-5f : 2e-6f);
        }
}

// Monitoring and a recording hear the same staircase: each change of the held stream a
// step at the tick that took it, from the same converter. Fed the same input in blocks of
// any length, the two give the same output, bit for bit.
TEST (Hear, ARecordingSoundsAsMonitoringDoes)
{
    auto monitoring = makeProcessor (true), recording = makeProcessor (true);
    std::vector<float> heard[2];
    int side = 0;

    for (auto* p : { monitoring.get(), recording.get() })
    {
        p->prepareToPlay (48000.0, 512);
        p->setHear (HearModel::a500Led);
        p->setRecLimit ((int) TrackerLimit::Octamed);
        if (p == monitoring.get())
            p->startMonitoring();
        else
            p->startRecording();

        long position = 0;
        for (int b = 0; b < 40; ++b)
        {
            const auto length = 1 + (b * 37) % 300;
            juce::AudioBuffer<float> buffer (2, length);
            for (int i = 0; i < length; ++i, ++position)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, 0.9f * (float) std::sin ((double) position * 0.031));

            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
            heard[side].insert (heard[side].end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        }

        ++side;
    }

    EXPECT_GT (recording->getRecordedCount(), 1000);
    ASSERT_EQ (heard[0].size(), heard[1].size());
    EXPECT_GT (*std::max_element (heard[0].begin(), heard[0].end()), 0.5f);
    EXPECT_TRUE (heard[0] == heard[1]);
}

namespace
{
// Monitoring's held values section after section: a sine of `amplitude` (in 8-bit steps)
// advancing `perSample` radians a sample, through the converter at `ticksPerSample`.
struct HeldSections
{
    HeldSections (double ticksPerSample, double amplitudeSteps, double radiansPerSample)
        : converter { 0, 0.0f, converter_phase::fromTicks (ticksPerSample) },
          amplitude (amplitudeSteps),
          perSample (radiansPerSample)
    {
    }

    void next (int length)
    {
        for (int i = 0; i < length; ++i, ++position)
            quantised[(size_t) i] = (int) (amplitude * std::sin ((double) position * perSample));

        phaseBefore = converter.phase;
        levelBefore = converter.held;
        converter.hold (quantised.data(), held.data(), 0, length);
    }

    SectionConverter converter;
    const double amplitude, perSample;
    std::vector<int> quantised = std::vector<int> (1024);
    std::vector<float> held = std::vector<float> (1024);
    long position = 0;
    uint64_t phaseBefore = 0;
    float levelBefore = 0.0f;
};
} // namespace

// Monitoring's staircase finds the held values' changes sixteen at a time where the
// processor has the registers for it: the same steps as a value at a time, over sections of
// any length (across runs of 64 values), values held over several ticks, and a change at a
// section's first value that no tick made.
TEST (Hear, MonitoringsStaircaseIsTheSameOnEveryInstructionSet)
{
    constexpr int block = 300;
    HeardOutput wide (true), baseline (false);
    for (auto* heard : { &wide, &baseline })
        heard->prepare (48000.0, block);

    HeldSections sections (8287.1377 / 48000.0, 90.0, 0.002);
    auto& held = sections.held;
    std::vector<float> left (block, 0.0f), right (block, 0.0f);
    auto largest = 0.0f, loudest = 0.0f;

    for (int section = 0; section < 40; ++section)
    {
        const auto length = 1 + (section * 71) % block;
        sections.next (length);

        if (section == 20)
            held[0] = 0.5f;

        juce::AudioBuffer<float> out[2] { { 2, length }, { 2, length } };

        for (int build = 0; build < 2; ++build)
        {
            auto& heard = build == 0 ? wide : baseline;
            heard.heldAsSteps (held.data(), sections.phaseBefore, sections.levelBefore, length, sections.converter.step);
            heard.setOwned (length);
            out[build].clear();
            heard.mix (out[build], 0, length, left.data(), right.data(), false, false, 1.0f, HearModel::a500);
        }

        for (int i = 0; i < length; ++i)
        {
            const auto a = out[0].getSample (0, i), b = out[1].getSample (0, i);
            largest = juce::jmax (largest, std::abs (a - b));
            loudest = juce::jmax (loudest, std::abs (b));
        }
    }

    EXPECT_GT (loudest, 0.3f);
    EXPECT_LT (largest, 1.0e-5f);
}

// Each change of monitoring's held values is a step at the tick that took it: the time the
// converter's phase says, i less the phase left over after the tick in samples (at most
// 0.999). Heard through the A500, the staircase must be the one a renderer makes of steps
// at exactly those times, section after section.
TEST (Hear, MonitoringsStepsLieAtTheTicksThatTookTheirValues)
{
    constexpr int block = 200;
    HeardOutput heard;
    heard.prepare (48000.0, block);
    BandLimitedSteps steps;
    steps.prepare (block);
    HearModel model;
    model.prepare (48000.0);

    HeldSections sections (28867.0 / 48000.0, 100.0, 0.05);
    const auto& converter = sections.converter;
    const auto& held = sections.held;
    steps.reset (converter.held);
    std::vector<float> left (block, 0.0f), right (block, 0.0f), expected (block);
    auto level = converter.held;
    auto largest = 0.0f, loudest = 0.0f;

    for (int section = 0; section < 30; ++section)
    {
        const auto length = 1 + (section * 53) % block;
        sections.next (length);
        const auto phaseBefore = sections.phaseBefore;

        for (int i = 0; i < length; ++i)
        {
            if (held[(size_t) i] == level)
                continue;

            const auto ahead = ((phaseBefore + (uint64_t) i * converter.step) & converter_phase::fraction) + converter.step;
            const auto leftOver = (double) (ahead & converter_phase::fraction) / (double) converter.step;
            steps.addStep (ahead >= converter_phase::one ? i - std::min (0.999, leftOver) : (double) i, held[(size_t) i] - level);
            level = held[(size_t) i];
        }

        std::fill (expected.begin(), expected.end(), 0.0f);
        steps.renderAdding (expected.data(), length);
        model.process (expected.data(), 1.0f, expected.data(), length, HearModel::a500);

        heard.heldAsSteps (held.data(), phaseBefore, sections.levelBefore, length, converter.step);
        heard.setOwned (length);
        juce::AudioBuffer<float> out (2, length);
        out.clear();
        heard.mix (out, 0, length, left.data(), right.data(), false, false, 1.0f, HearModel::a500);

        for (int i = 0; i < length; ++i)
        {
            largest = juce::jmax (largest, std::abs (out.getSample (0, i) - expected[(size_t) i]));
            loudest = juce::jmax (loudest, std::abs (expected[(size_t) i]));
        }
    }

    EXPECT_GT (loudest, 0.3f);
    EXPECT_LT (largest, 1.0e-5f);
}
