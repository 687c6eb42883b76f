#include "HearModel.h"

#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Component values as measured on the boards (some published schematics differ):
//  A500 output low-pass: 360 ohm with 0.1 uF, one pole at 4421 Hz;
//  A1200 output low-pass: 680 ohm with 6800 pF, one pole at 34.4 kHz;
//  the LED filter: a unity-gain Sallen-Key low-pass, R1 = R2 = 10 kohm, C1 = 6800 pF,
//  C2 = 3900 pF: 3090.5 Hz, Q 0.660;
//  the output high-pass: 1390 ohm with 22.33 uF (A500) or 22 uF (A1200), about 5.1 and
//  5.2 Hz.
double rcCorner (double ohms, double farads)
{
    return 1.0 / (twoPi * ohms * farads);
}

const double a500LowPassHz = rcCorner (360.0, 0.1e-6);
const double a1200LowPassHz = rcCorner (680.0, 6800e-12);
const double ledHz = 1.0 / (twoPi * 10e3 * std::sqrt (6800e-12 * 3900e-12));
const double ledQ = std::sqrt (6800e-12 * 3900e-12) / (2.0 * 3900e-12);
const double a500HighPassHz = rcCorner (1390.0, 22.33e-6);
const double a1200HighPassHz = rcCorner (1390.0, 22e-6);

bool isA1200 (int choice)
{
    return choice == HearModel::a1200 || choice == HearModel::a1200Led;
}

bool hasLed (int choice)
{
    return choice == HearModel::a500Led || choice == HearModel::a1200Led;
}

// sin^2 (w / 2) of a frequency at the rate: the magnitude-squared of a section is a ratio
// of lines in it and its complement.
double halfAngleSineSquared (double hz, double rate)
{
    const auto s = std::sin (juce::MathConstants<double>::pi * hz / rate);
    return s * s;
}

// A one-pole low-pass with a zero, its magnitude matched to the analog one at 0, at the
// device's Nyquist frequency and at the corner (or at a quarter of the rate when the
// corner lies above that). A bilinear transform would be several dB off near Nyquist.
void designLowPass (double cornerHz, double rate, double& b0, double& b1, double& a1)
{
    const auto analogSquared = [cornerHz] (double hz) { return 1.0 / (1.0 + (hz / cornerHz) * (hz / cornerHz)); };
    const auto atNyquist = analogSquared (rate / 2.0);
    const auto matchHz = juce::jmin (cornerHz, rate / 4.0);
    const auto target = analogSquared (matchHz);
    const auto s = halfAngleSineSquared (matchHz, rate);
    // ((1 + a1) / (1 - a1))^2 from |H|^2 = ((1 + a1)^2 c + G^2 (1 - a1)^2 s) / ((1 + a1)^2 c + (1 - a1)^2 s).
    const auto ratio = std::sqrt (s * (target - atNyquist) / ((1.0 - s) * (1.0 - target)));
    a1 = (ratio - 1.0) / (ratio + 1.0);
    const auto g = std::sqrt (atNyquist);
    b0 = ((1.0 + a1) + g * (1.0 - a1)) / 2.0;
    b1 = ((1.0 + a1) - g * (1.0 - a1)) / 2.0;
}

// A one-pole high-pass: the analog pole mapped by exp (impulse invariance; at 5 Hz it
// is exact to far below any audible difference), the gain matched at Nyquist.
void designHighPass (double cornerHz, double rate, double& b0, double& b1, double& a1)
{
    const auto pole = std::exp (-twoPi * cornerHz / rate);
    const auto nyquistRatio = rate / 2.0 / cornerHz;
    const auto atNyquist = nyquistRatio / std::sqrt (1.0 + nyquistRatio * nyquistRatio);
    b0 = atNyquist * (1.0 + pole) / 2.0;
    b1 = -b0;
    a1 = -pole;
}

// A second-order low-pass with its poles mapped by exp and its zeros chosen so that the
// magnitude matches the analog one at 0 and at the resonance (M. Vicanek, "Matched
// Second Order Digital Filters", 2016).
void designResonantLowPass (double hz, double q, double rate, double& b0, double& b1, double& a1, double& a2)
{
    const auto w0 = twoPi * hz / rate;
    const auto zeta = 1.0 / (2.0 * q);
    const auto decay = std::exp (-zeta * w0);
    a1 = zeta <= 1.0 ? -2.0 * decay * std::cos (std::sqrt (1.0 - zeta * zeta) * w0)
                     : -2.0 * decay * std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
    a2 = std::exp (-2.0 * zeta * w0);

    const auto poleAtDc = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const auto poleAtNyquist = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    const auto cross = -4.0 * a2;
    const auto phi1 = halfAngleSineSquared (hz, rate);
    const auto phi0 = 1.0 - phi1;
    const auto phi2 = 4.0 * phi0 * phi1;
    const auto atResonance = (poleAtDc * phi0 + poleAtNyquist * phi1 + cross * phi2) * q * q;
    const auto zeroAtDc = poleAtDc;
    const auto zeroAtNyquist = (atResonance - zeroAtDc * phi0) / phi1;
    b0 = 0.5 * (std::sqrt (zeroAtDc) + std::sqrt (juce::jmax (0.0, zeroAtNyquist)));
    b1 = std::sqrt (zeroAtDc) - b0;
}
} // namespace

void HearModel::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    designed = false;
}

void HearModel::design (int choice) noexcept
{
    designLowPass (isA1200 (choice) ? a1200LowPassHz : a500LowPassHz, rate, lowPass.b0, lowPass.b1, lowPass.a1);
    designResonantLowPass (ledHz, ledQ, rate, ledFilter.b0, ledFilter.b1, ledFilter.a1, ledFilter.a2);
    designHighPass (isA1200 (choice) ? a1200HighPassHz : a500HighPassHz, rate, highPass.b0, highPass.b1, highPass.a1);
    designedChoice = choice;
    designed = true;

    for (auto* section : { &lowPass, &ledFilter, &highPass })
        section->startFrom (lastHeard);
}

void HearModel::process (const float* values, float gain, float* heard, int numSamples, int choice) noexcept
{
    if (numSamples <= 0)
        return;

    if (choice <= off || choice >= numChoices)
        return heardWithoutModel (values[numSamples - 1] * gain);

    if (! designed || choice != designedChoice)
        design (choice);

    if (hasLed (designedChoice))
        run<true> (values, gain, heard, numSamples);
    else
        run<false> (values, gain, heard, numSamples);

    lastHeard = heard[numSamples - 1];
}

// The stages written out in locals, each with only the terms its order has: the three
// recursions then overlap from one sample to the next.
template <bool withLed>
void HearModel::run (const float* values, float gain, float* heard, int numSamples) noexcept
{
    // In floats: designed in doubles, the filters' rounding noise lies some 100 dB down,
    // far below the 8-bit stream's, even for the high-pass, whose pole lies within 2e-4
    // of 1.
    const auto lb0 = (float) lowPass.b0, lb1 = (float) lowPass.b1, la1 = (float) lowPass.a1;
    const auto eb0 = (float) ledFilter.b0, eb1 = (float) ledFilter.b1, ea1 = (float) ledFilter.a1, ea2 = (float) ledFilter.a2;
    const auto hb0 = (float) highPass.b0, ha1 = (float) highPass.a1;
    auto lx1 = (float) lowPass.x1, ly1 = (float) lowPass.y1;
    auto ex1 = (float) ledFilter.x1, ey1 = (float) ledFilter.y1, ey2 = (float) ledFilter.y2;
    auto hx1 = (float) highPass.x1, hy1 = (float) highPass.y1;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = values[i] * gain;
        auto y = lb0 * x + lb1 * lx1 - la1 * ly1;
        lx1 = x;
        ly1 = y;

        if constexpr (withLed)
        {
            // The previous output's term last: the loop carries one multiply and one
            // subtraction, not two subtractions.
            const auto e = (eb0 * y + eb1 * ex1 - ea2 * ey2) - ea1 * ey1;
            ex1 = y;
            ey2 = ey1;
            ey1 = e;
            y = e;
        }

        // The high-pass's b1 is -b0.
        const auto h = hb0 * (y - hx1) - ha1 * hy1;
        hx1 = y;
        hy1 = h;
        heard[i] = h;
    }

    lowPass.x1 = lx1;
    lowPass.y1 = ly1;
    ledFilter.x1 = ex1;
    ledFilter.y1 = ey1;
    ledFilter.y2 = ey2;
    highPass.x1 = hx1;
    highPass.y1 = hy1;
}

void HearModel::heardWithoutModel (float lastValue) noexcept
{
    lastHeard = lastValue;
    designed = false;
}

void HearModel::silence() noexcept
{
    lastHeard = 0.0;
    designed = false;
}

const char* HearModel::labelOf (int choice) noexcept
{
    static const char* const labels[] = { "OFF", "A500", "A500 LED", "A1200", "A1200 LED" };
    return labels[juce::jlimit (0, (int) numChoices - 1, choice)];
}

const char* HearModel::nameOf (int choice) noexcept
{
    static const char* const names[] = { "off", "a500", "a500-led", "a1200", "a1200-led" };
    return names[juce::jlimit (0, (int) numChoices - 1, choice)];
}

int HearModel::choiceNamed (const juce::String& name) noexcept
{
    for (int choice = 0; choice < numChoices; ++choice)
        if (name.equalsIgnoreCase (nameOf (choice)))
            return choice;

    return -1;
}

double HearModel::analogMagnitude (int choice, double hz) noexcept
{
    if (choice <= off || choice >= numChoices)
        return 1.0;

    const auto lowPassRatio = hz / (isA1200 (choice) ? a1200LowPassHz : a500LowPassHz);
    const auto highPassRatio = hz / (isA1200 (choice) ? a1200HighPassHz : a500HighPassHz);
    auto magnitude = 1.0 / std::sqrt (1.0 + lowPassRatio * lowPassRatio) * highPassRatio / std::sqrt (1.0 + highPassRatio * highPassRatio);

    if (hasLed (choice))
    {
        const auto x = hz / ledHz;
        magnitude /= std::sqrt ((1.0 - x * x) * (1.0 - x * x) + (x / ledQ) * (x / ledQ));
    }

    return magnitude;
}
