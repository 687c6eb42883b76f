// The audio thread's side of monitoring heard: the converter's loop with HEAR's staircase.
// Nothing here allocates, locks or waits.

#include "SamplerEngine.h"

// Monitoring heard: the converter's loop, each change of the held value handed to HEAR as
// a step at the tick that took it, in the same pass (the phase's chain of additions once).
void SamplerEngine::convertAsSteps (int numSamples, const BlockValues& values)
{
    convertAsStepsFor (*this, numSamples, values);
}

// Built once for each instruction set, as the voices' runs are: the steps' shapes are
// added in the loop, with the widest instructions the processor has, without a call each.
template <int Width>
VEXEL_INLINE_LOOP void SamplerEngine::ConvertAsSteps::run (SamplerEngine& engine, int numSamples, const BlockValues& values) noexcept
{
    auto& heard = engine.heard;
    heard.beginMonitorSteps (engine.heldSample);
    auto c = engine.beginConversion (values);
    const auto* quantised = engine.quantisedBuffer.data();
    auto* out = engine.blockBuffer.data();
    auto level = heard.monitorLevel();
    auto steps = heard.monitorRun<Width>();

    for (int i = 0; i < numSamples; ++i)
    {
        c.next (quantised[i]);
        out[i] = c.held;

        // The value changes only at a tick, which left the phase past it.
        if (c.held != level)
        {
            steps.add (HeardOutput::tickTime (i, c.phase, c.step), c.held - level);
            level = c.held;
        }
    }

    steps.finish();
    heard.monitorRanTo (level);

    engine.endConversion (c);
    heard.endMonitorSteps (numSamples);
}

SamplerEngine::ConvertAsStepsBuilds::Build SamplerEngine::widestConvertAsSteps() noexcept
{
    return ConvertAsStepsBuilds::widest (true);
}
