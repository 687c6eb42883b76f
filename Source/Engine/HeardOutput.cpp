#include "HeardOutput.h"

#include "SectionConverter.h"

#include <algorithm>

#if VEXEL_WIDE_STEPS
#include <immintrin.h>
#endif

HeardOutput::HeardOutput (bool useWideInstructions)
    : monitorSteps (useWideInstructions),
      heldAsStepsFor (widestHeldAsSteps (useWideInstructions)),
      playVoice (useWideInstructions),
      model (useWideInstructions),
      modelRight (useWideInstructions)
{
}

void HeardOutput::prepare (double rate, int maximumSamples)
{
    deviceRate = rate;
    machine.assign ((size_t) juce::jmax (1, maximumSamples), 0.0f);
    monitorSteps.prepare (maximumSamples);
    playVoice.prepare (rate, maximumSamples);
    monitorRunning = false;
    playVoiceToken = 0;
    model.prepare (rate);
    modelRight.prepare (rate);
}

void HeardOutput::beginMonitorSteps (float levelBefore) noexcept
{
    if (! monitorRunning)
    {
        monitorSteps.reset (levelBefore);
        level = levelBefore;
        monitorRunning = true;
    }
}

void HeardOutput::endMonitorSteps (int numSamples) noexcept
{
    std::fill (machine.begin(), machine.begin() + numSamples, 0.0f);
    monitorSteps.renderAdding (machine.data(), numSamples);
}

namespace
{
#if VEXEL_WIDE_STEPS
// Which of up to 64 held values differ from the one before them (the first from `before`),
// a bit each: the changes are a few a section, and a branch on every value mispredicts
// at each of them.
VEXEL_BUILT_FOR ("avx512f")
uint64_t changesAmong (const float* held, float before, int count) noexcept
{
    uint64_t changes = 0;
    auto last = _mm512_castps_si512 (_mm512_set1_ps (before));

    for (int k = 0; k < count; k += 16)
    {
        const auto n = juce::jmin (16, count - k);
        const auto inRun = (__mmask16) (n == 16 ? 0xffffu : (1u << n) - 1u);
        const auto now = _mm512_castps_si512 (_mm512_maskz_loadu_ps (inRun, held + k));
        // Each value's one before: the lanes moved up by one, the first from the last run.
        const auto previous = _mm512_alignr_epi32 (now, last, 15);
        changes |= (uint64_t) _mm512_mask_cmp_ps_mask (inRun, _mm512_castsi512_ps (now), _mm512_castsi512_ps (previous), _CMP_NEQ_UQ) << k;
        last = now;
    }

    return changes;
}
#endif

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Product; // a compiler's, not the language's
#endif

// Where the converter's tick that took the value at sample i lies (the phase it left
// over, in samples, before i), in the steps' 32.32 fixed point: the division by the step
// a multiplication by its reciprocal where the compiler has 128-bit products, the
// fraction then off by at most 2^-31 of a sample where the steps' rows lie 2^-10 apart.
// Steps of 2^-19 of a tick a sample and less (no device's rate comes near) divide.
struct TickTimes
{
    explicit TickTimes (uint64_t converterStep) noexcept : step (converterStep)
    {
#if defined(__SIZEOF_INT128__)
        // 2^96 / step, in a double's 53 bits: far finer than the fraction's 32.
        reciprocal = step > ((uint64_t) 1 << 33) ? (uint64_t) (0x1p96 / (double) step) : 0;
#endif
    }

    int64_t at (int i, uint64_t phaseAfter) const noexcept
    {
        constexpr auto mostBefore = (int64_t) (0.999 * 4294967296.0);
        int64_t before;

#if defined(__SIZEOF_INT128__)
        if (reciprocal != 0)
            before = (int64_t) (((Product) phaseAfter * reciprocal) >> 64);
        else
#endif
            before = (int64_t) ((double) phaseAfter / (double) step * 4294967296.0);

        return ((int64_t) i << 32) - std::min (before, mostBefore);
    }

    uint64_t step;
    uint64_t reciprocal = 0;
};
} // namespace

// Each change of the held value is a step at the tick that took it, between two device
// samples. The phase before sample i is worked out from the section's start: the sum wraps
// as the masked phase does, so it is the converter's phase exactly, and only the changes
// (a few a section) cost a multiplication.
template <int Width>
VEXEL_INLINE_LOOP void HeardOutput::HeldAsSteps::run (HeardOutput& heard, const float* held, uint64_t phaseBefore, float levelBefore,
                                                      int numSamples, uint64_t step) noexcept
{
    heard.beginMonitorSteps (levelBefore);
    auto level = heard.level;
    StepRun<Width> steps (heard.monitorSteps);

    const TickTimes ticks (step);
    const auto change = [&] (int i) {
        const auto ahead = ((phaseBefore + (uint64_t) i * step) & converter_phase::fraction) + step;
        const auto time = ahead >= converter_phase::one ? ticks.at (i, ahead & converter_phase::fraction) : (int64_t) i << 32;
        steps.addFixed (time, held[i] - level);
        level = held[i];
    };

#if VEXEL_WIDE_STEPS
    if constexpr (Width == 16)
    {
        // The changes found 64 at a time, then taken in order, one branch each.
        for (int from = 0; from < numSamples; from += 64)
        {
            auto changes = changesAmong (held + from, level, juce::jmin (64, numSamples - from));

            for (; changes != 0; changes &= changes - 1)
                change (from + __builtin_ctzll (changes));
        }
    }
    else
#endif
    {
        for (int i = 0; i < numSamples; ++i)
            if (held[i] != level)
                change (i);
    }

    steps.finish();
    heard.level = level;
    heard.endMonitorSteps (numSamples);
}

HeardOutput::HeldAsStepsBuilds::Build HeardOutput::widestHeldAsSteps (bool useWideInstructions) noexcept
{
    return HeldAsStepsBuilds::widest (useWideInstructions);
}

void HeardOutput::playAsVoice (const VoiceBank::Source& source, double phaseBefore, uint32_t playToken, float* scratch, int numSamples) noexcept
{
    playVoice.setSource (source);

    if (playVoiceToken != playToken && source.rateHz > 0.0f && phaseBefore >= 0.0)
    {
        const auto period = deviceRate / (double) source.rateHz;
        const auto index = (int) phaseBefore;
        playVoice.reset();
        playVoice.playFrom (index, period, (1.0 - (phaseBefore - index)) * period);
        playVoiceToken = playToken;
    }

    std::fill (machine.begin(), machine.begin() + numSamples, 0.0f);
    std::fill (scratch, scratch + numSamples, 0.0f);
    playVoice.renderAdding (machine.data(), scratch, numSamples);
}

void HeardOutput::stopStaircases (bool monitor, bool play) noexcept
{
    if (monitor)
        monitorRunning = false;

    if (play && playVoiceToken != 0)
    {
        playVoice.reset();
        playVoiceToken = 0;
    }
}

// Where the mode owns no output (a host's input passing through, or silence) the voices'
// sound is added until it has died away in the filters; otherwise that stays untouched
// and the filters rest.
void HeardOutput::mix (juce::AudioBuffer<float>& buffer, int start, int numSamples, float* left, float* right, bool voicesSounding, bool sides,
                       float outGain, int hear) noexcept
{
    const auto channels = buffer.getNumChannels();
    const auto mine = juce::jlimit (0, numSamples, owned);
    voicesTail = voicesSounding ? (int) deviceRate : juce::jmax (0, voicesTail - numSamples);
    const auto addBeyond = voicesTail > 0;

    if (mine == 0 && ! addBeyond)
    {
        model.silence();
        modelRight.silence();
        return;
    }

    auto* sum = machine.data();
    std::fill (sum + mine, sum + numSamples, 0.0f);

    // The right side's filters run whenever there are sides, so that a voice there starts
    // from where they stand.
    if (sides)
    {
        if (voicesSounding)
            juce::FloatVectorOperations::add (right, sum, numSamples);
        else
            juce::FloatVectorOperations::copy (right, sum, numSamples);

        modelRight.process (right, outGain, right, numSamples, hear);
        write (buffer, 1, start, right, mine, numSamples, addBeyond);
    }

    if (voicesSounding)
    {
        juce::FloatVectorOperations::add (sum, left, numSamples);

        if (! sides)
            juce::FloatVectorOperations::add (sum, right, numSamples);
    }

    model.process (sum, outGain, sum, numSamples, hear);

    for (int channel = 0; channel < channels; ++channel)
        if (! (sides && channel == 1))
            write (buffer, channel, start, sum, mine, numSamples, addBeyond);

    if (! addBeyond && mine < numSamples)
    {
        model.silence();
        modelRight.silence();
    }
}

// The heard sum replaces the output where the mode owns it, and adds to what is there
// beyond (when the voices' sound is still in it).
void HeardOutput::write (juce::AudioBuffer<float>& buffer, int channel, int start, const float* heard, int mine, int numSamples, bool addBeyond)
{
    auto* out = buffer.getWritePointer (channel, start);
    juce::FloatVectorOperations::copy (out, heard, mine);

    if (addBeyond)
        juce::FloatVectorOperations::add (out + mine, heard + mine, numSamples - mine);
}
