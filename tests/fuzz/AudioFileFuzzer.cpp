// The audio-file path a drop on the window and vexel-sample share: any bytes as a WAV,
// AIFF or FLAC file, read whole and sampled. Whatever the file claims, the reads stay in
// their buffers and the take that comes out is sound.

#include "FuzzSupport.h"

#include "Files/AudioFileInput.h"
#include "Plugin/OfflineSampler.h"
#include "Take/TakeChunk.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();

    if (size < 1)
        return 0;

    // The first byte picks the extension (libsndfile also looks at the bytes themselves).
    static const char* const extensions[] = { ".wav", ".aif", ".flac" };
    const auto file = fuzz_support::scratchFile (extensions[data[0] % 3]);
    FUZZ_CHECK (file.replaceWithData (data + 1, size - 1));

    AudioFileInput input;

    if (! input.open (file))
    {
        FUZZ_CHECK (input.error.isNotEmpty());
        return 0;
    }

    FUZZ_CHECK (input.numChannels >= 1 && input.sampleRate > 0.0);

    // The loop a `smpl`, `INST` or AIFF `MARK` chunk claims lies inside the file's frames.
    if (input.loopStart >= 0)
        FUZZ_CHECK (input.loopStart < input.loopEnd && input.loopEnd <= input.numFrames);
    else
        FUZZ_CHECK (input.loopEnd == -1);

    OfflineSampler sampler ({}, input.sampleRate);
    std::vector<float> channels[2];
    int framesRead = 0;

    // A bound on the frames read: a header may claim hours.
    while (framesRead < 200000)
    {
        const auto frames = input.read (channels, 4096);

        if (frames <= 0)
            break;

        FUZZ_CHECK (frames <= 4096);
        framesRead += frames;
        const float* pointers[] = { channels[0].data(), channels[juce::jmin (1, input.numChannels - 1)].data() };

        if (! sampler.process (pointers, juce::jmin (2, input.numChannels), frames))
            break;
    }

    sampler.inputSampleRate = input.sampleRate;
    sampler.inputLoopStart = input.loopStart;
    sampler.inputLoopEnd = input.loopEnd;
    auto take = sampler.finish();
    const auto count = (int) take.sample.size();

    // The loop as the take gets it: even, two values at least, inside the values, and
    // END at its end; or no loop and the take as it was.
    juce::String whyDropped;

    if (sampler.takeInputLoop (take, whyDropped))
    {
        const auto end = take.end < 0 ? count : take.end;
        FUZZ_CHECK (take.loopOn && take.loopStart >= 0 && take.loopStart % 2 == 0);
        FUZZ_CHECK (end - take.loopStart >= 2 && (end - take.loopStart) % 2 == 0 && end <= count);
    }
    else
    {
        FUZZ_CHECK (! take.loopOn && take.end == -1);
        FUZZ_CHECK (input.loopStart < 0 || whyDropped.isNotEmpty());
    }

    return 0;
}
