// The audio thread's side of a recording: the converter and the take's values written in
// one pass. Nothing here allocates, locks or waits.

#include "SamplerEngine.h"

#include "SectionConverter.h"

namespace
{
// How many ticks the section holds, exactly, from the phase it starts at (the step at most
// one tick); -1 where the sum could overflow (sections of 4096 samples and more).
int64_t ticksIn (const SectionConverter& c, int numSamples) noexcept
{
    if (numSamples >= 4096)
        return -1;

    return (int64_t) ((c.phase + (uint64_t) numSamples * c.step) >> converter_phase::fractionBits);
}
} // namespace

// The converter and the recording on one phase; returns where the limit ended the
// recording, or numSamples. With the step at most 1 a tick never leaves a whole tick
// over, so each tick's value is taken once for both: by the converter's hold far from the
// limit, by SectionConverter::next written out near it.
int SamplerEngine::recordInStep (SectionConverter& converter, int numSamples, int& count, int maximum, bool limitEnds)
{
    const auto* quantised = quantisedBuffer.data();
    auto* out = blockBuffer.data();
    auto* record = recordBuffer.get();

    // Most sections lie far from the limit: their ticks need no check of it, and their
    // loop is the converter's hold with a store a tick.
    const auto ticks = ticksIn (converter, numSamples);

    if (ticks >= 0 && count + ticks < maximum)
    {
        holdSection (converter, 0, numSamples, record, count);
        return numSamples;
    }

    auto n = count;

    // The converter's fields in locals, written back one by one: a copy of the whole
    // struct would be read back while its fields' stores are still on their way.
    auto phase = converter.phase;
    auto held = converter.held;
    auto largest = converter.largest;
    const auto step = converter.step;
    int i = 0;

    for (; i < numSamples; ++i)
    {
        const auto ahead = phase + step;
        phase = ahead & converter_phase::fraction;

        if (ahead >= converter_phase::one)
        {
            const auto q = quantised[i];
            held = audio_callback::valueOf (q);
            largest = std::max (largest, std::abs (held));

            if (n < maximum)
                record[(size_t) n++] = (int8_t) q;

            if (n >= maximum && limitEnds)
            {
                out[i++] = held;
                break;
            }
        }

        out[i] = held;
    }

    converter.phase = phase;
    converter.held = held;
    converter.largest = largest;
    count = n;
    return i;
}

// Returns where the recording ended in the section, or numSamples.
int SamplerEngine::convertWhileRecording (SectionConverter& converter, int numSamples, uint32_t generation)
{
    const auto trackerLimit = limit.load (std::memory_order_relaxed);
    const auto maximum = trackerMaximum (trackerLimit, recordBuffer != nullptr ? recordBufferSize : 0);
    const auto limitEnds = trackerMaximumEndsRecording (trackerLimit);
    const auto countAtStart = recordedValues.load (std::memory_order_relaxed);
    auto count = countAtStart;
    auto recording = true;
    auto recordAt = recordPhase;
    int i = 0;

    // Usually the record phase runs in step with the input phase, below the device's
    // rate: then every tick of the one is a tick of the other, and one phase does for both.
    if (converter.step <= converter_phase::one && recordAt == converter.phase)
    {
        i = recordInStep (converter, numSamples, count, maximum, limitEnds);
        recording = i == numSamples && ! (limitEnds && count >= maximum);
        recordAt = converter.phase;
    }

    // Otherwise the converter and the recording each on its own phase, the converter in
    // locals (the take's stores could be to anything).
    if (i < numSamples && recording)
    {
        auto c = converter;
        const auto* quantised = quantisedBuffer.data();
        auto* out = blockBuffer.data();

        for (; i < numSamples && recording; ++i)
        {
            const auto q = quantised[i];
            c.next (q);
            recordAt += c.step;

            // Above the device's rate one device sample spans several ticks of the
            // recording's rate: each gets the value, so the take holds as many values as
            // its rate says.
            while (recordAt >= converter_phase::one)
            {
                recordAt -= converter_phase::one;

                if (count < maximum)
                    recordBuffer[(size_t) count++] = (int8_t) q;

                if (count >= maximum && limitEnds)
                {
                    recording = false;
                    break;
                }
            }

            out[i] = c.held;
        }

        converter = c;
    }

    // Published once a section: the message thread reads the count after waiting for
    // the block in flight, and the REC counter once a tick.
    if (count != countAtStart)
        recordedValues.store (count, std::memory_order_release);

    // One transition: the mode after the recording (monitoring where a restored flag
    // waited for it) and the limit's end, seen together by every reader. A recording the
    // message thread ended meanwhile is left as it ended.
    if (! recording)
        engineState.applyToRecording (EngineState::Event::limit, generation);

    recordPhase = recordAt;
    return i;
}
