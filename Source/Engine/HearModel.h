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

    HearModel() = default;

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
    /** The coefficients and state of one stage, direct form I, in doubles (the
        high-pass's pole lies within 1e-4 of 1 at 96 kHz). The low-pass and the high-pass
        are first order (a2 is 0), the LED filter is second order with no b2. */
    struct Section
    {
        /** The state of a section that has long been fed `value` (its DC gain is 1 or,
            for the high-pass, as if `value` had just arrived). */
        void startFrom (double value) noexcept { x1 = y1 = y2 = value; }

        double b0 = 1.0, b1 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    void design (int choice) noexcept;
    template <bool withLed>
    void run (const float* values, float gain, float* heard, int numSamples) noexcept;

    double rate = 44100.0;
    int designedChoice = off;
    bool designed = false;
    double lastHeard = 0.0;
    Section lowPass, ledFilter, highPass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HearModel)
};
