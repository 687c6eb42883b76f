/*
 * Runs a private processor through the same calls a host makes, but as fast as blocks can be fed.
 * The constructor applies the settings and starts recording, process feeds blocks until the input
 * or the limit ends, and finish turns the recording into a take. sampleFile does the feeding for a
 * whole file and leaves finish to its caller; the loop frames it notes are for takeInputLoop,
 * which needs the finished take's rate and size.
 */
#include "OfflineSampler.h"

#include "Files/AudioFileInput.h"

#include <cmath>

namespace
{
// Takes the value in the parameter's own units and converts it, as the host call expects 0 to 1.
// The id must be one the tree holds.
void setRawValue (VexelSamplerAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

OfflineSampler::OfflineSampler (const Settings& settings, double inputRate)
    : processor (std::make_unique<VexelSamplerAudioProcessor>())
{
    setRawValue (*processor, kParamNoteIdx, (float) clampNoteIndex (settings.noteIndex));
    setRawValue (*processor, kParamPalMode, settings.pal ? 1.0f : 0.0f);
    setRawValue (*processor, kParamMicGain, settings.inputGainDb);
    processor->setRecLimit (juce::jlimit (0, 2, settings.recLimit));
    processor->prepareToPlay (inputRate, blockSize);
    // Comes last, so that the first frame is already recorded with the settings above.
    processor->startRecording();
}

OfflineSampler::~OfflineSampler() = default;

bool OfflineSampler::process (const float* const* channels, int numChannels, int numFrames)
{
    // The limit is checked before each block: 10000 frames go in as 4096, 4096 and 1808 unless it
    // is reached sooner.
    for (int done = 0; done < numFrames && ! limitReached();)
    {
        const auto n = juce::jmin (blockSize, numFrames - done);
        // The last flag keeps the allocated memory when a short block shrinks the buffer.
        buffer.setSize (2, n, false, false, true);

        // One channel is heard on both inputs, as a mono source would be.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, channels[juce::jmin (c, numChannels - 1)] + done, n);

        processor->processBlock (buffer, midi);
        done += n;
    }

    return ! limitReached();
}

bool OfflineSampler::limitReached() const
{
    // OCTAMED's limit is the buffer: the recording goes on but stores nothing more.
    return processor->getEngineState().limitEnded
           || processor->getRecordedCount() >= trackerMaximum (processor->getRecLimit(), processor->getEngine().recordCapacity());
}

Take OfflineSampler::finish()
{
    processor->stopRecording();
    return processor->currentTake();
}

std::unique_ptr<OfflineSampler> OfflineSampler::sampleFile (const juce::File& file, const Settings& settings, juce::String& error,
                                                            const std::function<void (double)>& progress)
{
    AudioFileInput input;

    if (! input.open (file))
        return (error = input.error), nullptr;

    auto sampler = std::make_unique<OfflineSampler> (settings, input.sampleRate);
    sampler->inputFrames = input.numFrames;
    sampler->inputSampleRate = input.sampleRate;
    sampler->inputLoopStart = input.loopStart;
    sampler->inputLoopEnd = input.loopEnd;
    std::vector<float> channels[2];

    for (int n; (n = input.read (channels, blockSize)) > 0;)
    {
        const float* pointers[2] = { channels[0].data(), channels[input.numChannels - 1].data() };
        // Counted before the block is processed, so the block in which the limit falls counts in
        // full.
        sampler->framesFed += n;

        if (progress)
            progress (input.numFrames > 0 ? (double) sampler->framesFed / (double) input.numFrames : 0.0);

        if (! sampler->process (pointers, input.numChannels, n))
            break;
    }

    // A read error also ends the loop above, so it is told from the file's end only here, and what
    // was sampled until then is dropped.
    if (input.error.isNotEmpty())
        return (error = input.error), nullptr;

    return sampler;
}

bool OfflineSampler::takeInputLoop (Take& take, juce::String& whyDropped) const
{
    if (inputLoopStart < 0 || inputSampleRate <= 0.0)
        return false;

    const auto size = (int) take.sample.size();
    // Halving before rounding and doubling after gives an even value: frame 1001 at 44100 Hz, for
    // a take at 22050 Hz, is 500.5 and becomes 500.
    const auto toValues = [&] (juce::int64 frame) {
        const auto values = (double) frame / inputSampleRate * (double) take.sampleRateHz;
        return 2 * (juce::int64) std::llround (values / 2.0);
    };
    const auto start = toValues (inputLoopStart);
    auto end = toValues (inputLoopEnd);

    // A loop to the file's end may round a value or two past the take's last.
    if (end > size + 2)
        return (whyDropped = "the file's loop ends past the part that was sampled"), false;

    end = juce::jmin (end, (juce::int64) size);
    // Matters only when the cut to an odd size made the length odd: start 500 and end 1002 in 1001
    // values give 1001, then 1000.
    end -= (end - start) & 1;

    if (end - start < 2)
        return (whyDropped = "the file's loop is shorter than 2 values at this note"), false;

    // The take is first changed here, so a refused loop leaves it as it was.
    take.loopStart = (int) start;
    take.loopOn = true;
    // An END of -1 stands for the take's own end: a loop end of 1000 is stored as -1 in a take of
    // 1000 values, but as 1000 in one of 1200.
    take.end = end >= size ? -1 : (int) end;
    return true;
}
