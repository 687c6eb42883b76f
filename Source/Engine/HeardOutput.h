#pragma once

#include "BandLimitedSteps.h"
#include "HearModel.h"
#include "StepRun.h"
#include "VoiceBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** HEAR: what is heard rendered as the machine makes it. Monitoring's held values and PLAY
    become band-limited staircases (each value held for its period, every step at its exact
    time) in the machine's buffer, of which the mode owns the first `owned` samples; the
    voices are added, and the machine's output filters shape the sum (a side each when the
    voices play on two sides). Audio thread only; prepare allocates, nothing else does.
*/
class HeardOutput final
{
public:
    /** With `useWideInstructions`, the staircases are built with the widest vector
        instructions the processor has; without, with the baseline ones (the same steps,
        their sums within float rounding). */
    explicit HeardOutput (bool useWideInstructions = true);

    void prepare (double deviceRate, int maximumSamples);

    /** The converter's ticks again, from the phase the section began with: each change of
        the held values a step at the tick that took it (at the sample, where a value
        changed without one). Monitoring's staircase, and a recording's. */
    void heldAsSteps (const float* held, uint64_t phaseBefore, float levelBefore, int numSamples, uint64_t step) noexcept
    {
        heldAsStepsFor (*this, held, phaseBefore, levelBefore, numSamples, step);
    }

    /** PLAY as one voice at the take's rate, started where playback stands when it starts
        (a new `playToken`) or when HEAR comes on during it. `scratch` takes the right side. */
    void playAsVoice (const VoiceBank::Source& source, double phaseBefore, uint32_t playToken, float* scratch, int numSamples) noexcept;

    /** The staircases that stop: monitoring's, PLAY's, or both. */
    void stopStaircases (bool monitor, bool play) noexcept;

    /** How many samples of the section the mode's staircase owns. */
    void setOwned (int samples) noexcept { owned = samples; }

    /** The voices (`left`, `right`; sounding or not) and the mode's staircase through the
        model chosen, into `buffer` from `start`: replacing what the mode owns, adding
        beyond it while the voices' sound is still in the filters. `left` and `right` may
        be changed. */
    void mix (juce::AudioBuffer<float>& buffer, int start, int numSamples, float* left, float* right, bool voicesSounding, bool sides,
              float outGain, int hear) noexcept;

    /** With HEAR off, the value that last went out: a model chosen next starts there. */
    void heardWithoutModel (float value) noexcept { model.heardWithoutModel (value); }
    /** With HEAR off and nothing going out: the filters rest. */
    void silence() noexcept { model.silence(); }
    /** HEAR off: nothing of the voices waits in the filters. */
    void forgetVoices() noexcept { voicesTail = 0; }

private:
    // Built for each instruction set: the steps' shapes added in the loop with the widest
    // instructions the processor has.
    struct HeldAsSteps
    {
        template <int Width>
        VEXEL_INLINE_LOOP static void run (HeardOutput& heard, const float* held, uint64_t phaseBefore, float levelBefore, int numSamples,
                                           uint64_t step) noexcept;
    };

    using HeldAsStepsBuilds = BuiltForEachWidth<HeldAsSteps, HeardOutput&, const float*, uint64_t, float, int, uint64_t>;
    static HeldAsStepsBuilds::Build widestHeldAsSteps (bool useWideInstructions) noexcept;

    void beginMonitorSteps (float levelBefore) noexcept;
    void endMonitorSteps (int numSamples) noexcept;
    static void write (juce::AudioBuffer<float>& buffer, int channel, int start, const float* heard, int owned, int numSamples, bool addBeyond);

    double deviceRate = 44100.0;
    BandLimitedSteps monitorSteps;
    float level = 0.0f;
    bool monitorRunning = false;
    HeldAsStepsBuilds::Build heldAsStepsFor;
    VoiceBank playVoice;
    uint32_t playVoiceToken = 0;
    std::vector<float> machine;
    int owned = 0;
    /** Samples the filters still carry the voices' sound for (a second after the last). */
    int voicesTail = 0;
    HearModel model, modelRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeardOutput)
};
