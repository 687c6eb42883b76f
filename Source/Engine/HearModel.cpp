#include "HearModel.h"

#include "BandLimitedSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>
#endif

#if VEXEL_WIDE_STEPS
#include <immintrin.h>
#endif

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
// is exact to far below any audible difference), the gain matched at Nyquist; b1 is -b0.
void designHighPass (double cornerHz, double rate, double& b0, double& a1)
{
    const auto pole = std::exp (-twoPi * cornerHz / rate);
    const auto nyquistRatio = rate / 2.0 / cornerHz;
    const auto atNyquist = nyquistRatio / std::sqrt (1.0 + nyquistRatio * nyquistRatio);
    b0 = atNyquist * (1.0 + pole) / 2.0;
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

HearModel::HearModel (bool useWideInstructions) noexcept
    : fusedBlocks (useWideInstructions && processorHasAvx2AndFma())
{
}

void HearModel::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    designed = false;
}

void HearModel::design (int choice) noexcept
{
    Coefficients<double> c;
    designLowPass (isA1200 (choice) ? a1200LowPassHz : a500LowPassHz, rate, c.lb0, c.lb1, c.la1);

    if (hasLed (choice))
        designResonantLowPass (ledHz, ledQ, rate, c.eb0, c.eb1, c.ea1, c.ea2);

    designHighPass (isA1200 (choice) ? a1200HighPassHz : a500HighPassHz, rate, c.hb0, c.ha1);

    // In floats: designed in doubles, the filters' rounding noise lies some 100 dB down,
    // far below the 8-bit stream's, even for the high-pass, whose pole lies within 2e-4
    // of 1.
    coefficients = { (float) c.lb0, (float) c.lb1, (float) c.la1, (float) c.eb0, (float) c.eb1,
                     (float) c.ea1, (float) c.ea2, (float) c.hb0, (float) c.ha1 };
    designBlock (c);
    startFrom (c, lastHeard);
    designedChoice = choice;
    designed = true;
}

template <typename T>
T HearModel::step (const Coefficients<T>& c, T* s, T x) noexcept
{
    const auto y = c.lb0 * x + s[0];
    s[0] = c.lb1 * x - c.la1 * y;
    const auto e = c.eb0 * y + s[1];
    s[1] = (c.eb1 * y - c.ea1 * e) + s[2];
    s[2] = -c.ea2 * e;
    const auto h = c.hb0 * e + s[3];
    s[3] = -c.hb0 * e - c.ha1 * h;
    return h;
}

// One sample at a time, each stage waits on its own last output: a multiply and an
// addition a sample on the longest path. Eight samples at once are a product with a
// matrix, worked out here by running the cascade in doubles over each state and each
// input alone; the states then wait on themselves once every eight samples, half as
// often as with four, for about as many multiplications.
void HearModel::designBlock (const Coefficients<double>& c) noexcept
{
    for (int term = 0; term < blockTerms; ++term)
    {
        double s[numStates] {};
        double x[blockSize] {};
        (term < numStates ? s[term] : x[term - numStates]) = 1.0;

        for (int k = 0; k < blockSize; ++k)
            block[term][k] = (float) step (c, s, x[k]);

        for (int j = 0; j < numStates; ++j)
            block[term][blockSize + j] = (float) s[j];
    }
}

// The states of a cascade that has long been fed `value`, except the high-pass's, which
// is as if `value` had just arrived: the output goes on from `value`.
void HearModel::startFrom (const Coefficients<double>& c, double value) noexcept
{
    state[0] = (float) (value * (1.0 - c.lb0));
    state[1] = (float) (value * (1.0 - c.eb0));
    state[2] = (float) (-c.ea2 * value);
    state[3] = (float) (value * (-c.hb0 - c.ha1));
}

#if VEXEL_WIDE_STEPS
namespace
{
// GCC 12's AVX headers start some results from an undefined register, which its own
// -Wuninitialized then reports at every inlined use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

constexpr int fusedRows = 12, fusedStates = 4, fusedInputs = 8;

// A term's column of the block matrix: its eight outputs, and the four states after them.
VEXEL_BUILT_FOR ("avx2,fma")
inline __m256 outputsOf (const float* matrix, int term) noexcept
{
    return _mm256_loadu_ps (matrix + term * fusedRows);
}

VEXEL_BUILT_FOR ("avx2,fma")
inline __m128 statesOf (const float* matrix, int term) noexcept
{
    return _mm_loadu_ps (matrix + term * fusedRows + fusedInputs);
}

// runBlocks with AVX2's fused multiply-adds: each term's eight outputs in one register and
// its four states in another, the inputs broadcast from memory. The states' product is
// summed as two pairs, so that the path from one block's states to the next is two
// multiply-adds and an addition. `matrix` is the block matrix, 12 rows (8 outputs and 4
// states) for each of its 12 terms (4 states and 8 inputs).
VEXEL_BUILT_FOR ("avx2,fma")
void runFusedBlocks (const float* matrix, float* state, const float* values, float gain, float* heard, int numBlocks) noexcept
{
    constexpr int states = fusedStates, inputs = fusedInputs;
    const auto gains = _mm256_set1_ps (gain);
    auto s = _mm_loadu_ps (state);

    for (int b = 0; b < numBlocks; ++b, values += inputs, heard += inputs)
    {
        // The inputs' part, which does not wait on the states: two sums each, for the
        // multiply-adds' latency.
        __m256 outputs[2] = { _mm256_setzero_ps(), _mm256_setzero_ps() };
        __m128 next[2] = { _mm_setzero_ps(), _mm_setzero_ps() };

        for (int k = 0; k < inputs; ++k)
        {
            const auto x = _mm256_broadcast_ss (values + k);
            outputs[k & 1] = _mm256_fmadd_ps (outputsOf (matrix, states + k), x, outputs[k & 1]);
            next[k & 1] = _mm_fmadd_ps (statesOf (matrix, states + k), _mm256_castps256_ps128 (x), next[k & 1]);
        }

        auto out = _mm256_mul_ps (_mm256_add_ps (outputs[0], outputs[1]), gains);
        const auto fromInputs = _mm_mul_ps (_mm_add_ps (next[0], next[1]), _mm256_castps256_ps128 (gains));

        // Each state across a register.
        const __m128 lanes[states] = { _mm_permute_ps (s, 0x00), _mm_permute_ps (s, 0x55), _mm_permute_ps (s, 0xaa), _mm_permute_ps (s, 0xff) };

        for (int j = 0; j < states; ++j)
            out = _mm256_fmadd_ps (outputsOf (matrix, j), _mm256_set_m128 (lanes[j], lanes[j]), out);

        const auto firstPair = _mm_fmadd_ps (statesOf (matrix, 1), lanes[1], _mm_fmadd_ps (statesOf (matrix, 0), lanes[0], fromInputs));
        const auto secondPair = _mm_fmadd_ps (statesOf (matrix, 3), lanes[3], _mm_mul_ps (statesOf (matrix, 2), lanes[2]));
        s = _mm_add_ps (firstPair, secondPair);
        _mm256_storeu_ps (heard, out);
    }

    _mm_storeu_ps (state, s);
}

#pragma GCC diagnostic pop
} // namespace
#endif

void HearModel::process (const float* values, float gain, float* heard, int numSamples, int choice) noexcept
{
    if (numSamples <= 0)
        return;

    if (choice <= off || choice >= numChoices)
        return heardWithoutModel (values[numSamples - 1] * gain);

    if (! designed || choice != designedChoice)
        design (choice);

#if JUCE_USE_SSE_INTRINSICS
    const auto numBlocks = numSamples / blockSize;

#if VEXEL_WIDE_STEPS
    if (fusedBlocks)
    {
        static_assert (blockRows == 12 && blockTerms == 12 && numStates == 4, "the fused blocks' layout");
        runFusedBlocks (block[0], state, values, gain, heard, numBlocks);
    }
    else
#endif
        runBlocks (values, gain, heard, numBlocks);
#else
    const auto numBlocks = 0;
#endif

    for (int i = numBlocks * blockSize; i < numSamples; ++i)
        heard[i] = step (coefficients, state, values[i] * gain);

    lastHeard = heard[numSamples - 1];
}

#if JUCE_USE_SSE_INTRINSICS
namespace
{
template <int lane>
__m128 spread (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane));
}

// A register's four lanes, each across a register: shared by the three groups of rows.
struct Spread
{
    explicit Spread (__m128 v) noexcept : lanes { spread<0> (v), spread<1> (v), spread<2> (v), spread<3> (v) } {}

    __m128 lanes[4];
};

// The sum of four columns, each times one lane, as a tree.
__m128 product (const __m128* columns, const Spread& v) noexcept
{
    return _mm_add_ps (_mm_add_ps (_mm_mul_ps (columns[0], v.lanes[0]), _mm_mul_ps (columns[1], v.lanes[1])),
                       _mm_add_ps (_mm_mul_ps (columns[2], v.lanes[2]), _mm_mul_ps (columns[3], v.lanes[3])));
}
} // namespace

// Four samples or states to a register: the states, the first four inputs and the last
// four are the three groups of terms; the first four outputs, the last four and the
// states after them the three groups of rows. The inputs' part comes first: it does not
// wait on the states, so only the states' own product lies on the path from one block to
// the next.
void HearModel::runBlocks (const float* values, float gain, float* heard, int numBlocks) noexcept
{
    static_assert (numStates == 4 && blockSize == 8, "three groups of four terms and of four rows");
    constexpr int groups = 3;
    __m128 columns[groups][blockTerms];

    for (int row = 0; row < groups; ++row)
        for (int term = 0; term < blockTerms; ++term)
            columns[row][term] = _mm_loadu_ps (block[term] + 4 * row);

    const auto gains = _mm_set1_ps (gain);
    auto s = _mm_loadu_ps (state);

    for (int b = 0; b < numBlocks; ++b, values += blockSize, heard += blockSize)
    {
        const Spread x0 (_mm_mul_ps (_mm_loadu_ps (values), gains));
        const Spread x1 (_mm_mul_ps (_mm_loadu_ps (values + 4), gains));
        const auto fromInputs = [&] (int row) {
            return _mm_add_ps (product (columns[row] + numStates, x0), product (columns[row] + numStates + 4, x1));
        };
        // The first four outputs come before the last four inputs: that product is zero.
        const auto first = product (columns[0] + numStates, x0), last = fromInputs (1), next = fromInputs (2);
        const Spread states (s);
        _mm_storeu_ps (heard, _mm_add_ps (first, product (columns[0], states)));
        _mm_storeu_ps (heard + 4, _mm_add_ps (last, product (columns[1], states)));
        s = _mm_add_ps (next, product (columns[2], states));
    }

    _mm_storeu_ps (state, s);
}
#endif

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
