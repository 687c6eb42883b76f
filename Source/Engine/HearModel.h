#pragma once

#include <juce_core/juce_core.h>

/** HEAR: the vintage computer's audio output as a model of its analog filters, for what
    is heard only (monitoring and playback, after the output gain). Each stage is a
    digital filter whose magnitude matches the analog circuit's, designed for the
    device's rate. Runs on the audio thread; nothing here allocates, locks or waits. */
class HearModel final
{
public:
    enum Choice
    {
        off,
        a500,
        a500Led,
        a1200,
        a1200Led,
        numChoices
    };

    /** With `useWideInstructions`, eight samples at once run with AVX2's fused
        multiply-adds where the processor has them; without, with the baseline four-lane
        instructions (the same output within float rounding). */
    explicit HearModel (bool useWideInstructions = true) noexcept;

    /** The device's rate; the next block designs its filters for it. */
    void prepare (double sampleRate) noexcept;

    /** Writes the block times `gain` through the chosen model into `heard` (which may be
        `values`). A change of choice or rate starts the filters from the last value
        heard, so that the switch does not jump. Not for OFF (heardWithoutModel). */
    void process (const float* values, float gain, float* heard, int numSamples, int choice) noexcept;

    /** The output was silence: a model chosen later starts from 0. */
    void silence() noexcept;

    /** With HEAR off: the last value that went out, where a model chosen next starts. */
    void heardWithoutModel (float lastValue) noexcept;

    /** "OFF", "A500", "A500 LED", "A1200", "A1200 LED". */
    static const char* labelOf (int choice) noexcept;
    /** The command line's names: "off", "a500", "a500-led", "a1200", "a1200-led"; -1 for
        none of them. */
    static int choiceNamed (const juce::String& name) noexcept;
    static const char* nameOf (int choice) noexcept;

    /** The analog circuit's magnitude at `hz`, for the tests and the README's figures. */
    static double analogMagnitude (int choice, double hz) noexcept;

private:
    /** The cascade's coefficients: the low-pass (first order), the LED filter (second
        order with no b2; passing everything when not chosen) and the high-pass (first
        order, its b1 is -b0). */
    template <typename T>
    struct Coefficients
    {
        T lb0 = 1, lb1 = 0, la1 = 0;
        T eb0 = 1, eb1 = 0, ea1 = 0, ea2 = 0;
        T hb0 = 1, ha1 = 0;
    };

    /** The cascade's four states, transposed direct form II: the low-pass's, the LED
        filter's two and the high-pass's. */
    static constexpr int numStates = 4;
    static constexpr int blockSize = 8;
    static constexpr int blockTerms = numStates + blockSize;
    static constexpr int blockRows = blockSize + numStates;

    template <typename T>
    static T step (const Coefficients<T>& c, T* state, T x) noexcept;
    void design (int choice) noexcept;
    void designBlock (const Coefficients<double>& c) noexcept;
    void startFrom (const Coefficients<double>& c, double value) noexcept;
    void runBlocks (const float* values, float gain, float* heard, int numBlocks) noexcept;

    double rate = 44100.0;
    int designedChoice = off;
    bool designed = false;
    double lastHeard = 0.0;
    Coefficients<float> coefficients;
    /** Eight samples at once, as a matrix: [term][row], the terms being the four states
        and then the eight inputs, the rows the eight outputs and then the four states
        after them. Used where the processor has four floats to a register; elsewhere the
        cascade runs a sample at a time. */
    float block[blockTerms][blockRows] {};
    float state[numStates] {};
    const bool fusedBlocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HearModel)
};
