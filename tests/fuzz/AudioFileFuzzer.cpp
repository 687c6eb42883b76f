// The audio-file path a drop on the window and vexel-sample share: any bytes as a WAV,
// AIFF or FLAC file, read whole and sampled. Whatever the file claims, the reads stay in
// their buffers and the take that comes out is sound.

#include "FuzzSupport.h"

#include "Engine/AudioFileInput.h"
#include "Engine/OfflineSampler.h"
#include "Engine/TakeChunk.h"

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

    const auto take = sampler.finish();

    for (const auto value : take.sample)
        FUZZ_CHECK (value >= -128 && value <= 127);

    FUZZ_CHECK (take.playStart == 0);
    return 0;
}
