// The audio thread's side of a recording: the converter and the take's values written in
// one pass. Nothing here allocates, locks or waits.

#include "SamplerEngine.h"

#include "SectionConverter.h"

using audio_callback::valueOf;

// The converter and the recording on one phase; returns where the limit ended the
// recording, or numSamples. SectionConverter::next written out, to take a tick's value
// once for both; with the step at most 1 a tick never leaves a whole tick over.
int SamplerEngine::recordInStep (SectionConverter& converter, int numSamples, int& count, int maximum, bool limitEnds)
{
    auto phase = converter.phase;
    auto held = converter.held;
    const auto step = converter.step;
    const auto* quantised = quantisedBuffer.data();
    auto* out = blockBuffer.data();
    auto* record = recordBuffer.get();
    auto n = count;
    int i = 0;

    for (; i < numSamples; ++i)
    {
        const auto ahead = phase + step;
        phase = ahead & converter_phase::fraction;

        if (ahead >= converter_phase::one)
        {
            const auto q = quantised[i];
            held = valueOf (q);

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
    auto c = converter;
    auto recordAt = recordPhase;
    const auto* quantised = quantisedBuffer.data();
    auto* out = blockBuffer.data();
    int i = 0;

    // Usually the record phase runs in step with the input phase, below the device's
    // rate: then every tick of the one is a tick of the other, and one phase does for both.
    if (c.step <= converter_phase::one && recordAt == c.phase)
    {
        i = recordInStep (c, numSamples, count, maximum, limitEnds);
        recording = i == numSamples && ! (limitEnds && count >= maximum);
        recordAt = c.phase;
    }

    for (; i < numSamples && recording; ++i)
    {
        const auto q = quantised[i];
        c.next (q);
        recordAt += c.step;

        // Above the device's rate one device sample spans several ticks of the
        // recording's rate: each gets the value, so the take holds as many values as its
        // rate says.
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

    // Published once a section: the message thread reads the count after waiting for
    // the block in flight, and the REC counter once a tick.
    if (count != countAtStart)
        recordedValues.store (count, std::memory_order_release);

    // One transition: the mode after the recording (monitoring where a restored flag
    // waited for it) and the limit's end, seen together by every reader. A recording the
    // message thread ended meanwhile is left as it ended.
    if (! recording)
        engineState.applyToRecording (EngineState::Event::limit, generation);

    converter = c;
    recordPhase = recordAt;
    return i;
}
