/*
 * Opens a sound file through libsndfile and hands its frames out as one float buffer per channel.
 * A successful open fills in the format and any usable loop, and must come before the first read,
 * which uses the same handle. Failures leave their reason in the error text.
 */
#include "AudioFileInput.h"

#include <sndfile.h>

struct AudioFileInput::Handle
{
    ~Handle()
    {
        if (file != nullptr)
            sf_close (file);
    }

    SNDFILE* file = nullptr;
};

// Defined here, where Handle is complete: the unique_ptr's deleter needs the whole type.
AudioFileInput::AudioFileInput() = default;
AudioFileInput::~AudioFileInput() = default;

bool AudioFileInput::open (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        error = file.isDirectory() ? "is a folder, not a file" : "no such file";
        return false;
    }

    SF_INFO info {};
    handle = std::make_unique<Handle>();
    handle->file = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle->file == nullptr)
    {
        // No handle exists to ask, so null fetches the reason for the failed open.
        error = sf_strerror (nullptr);
        return false;
    }

    sampleRate = (double) info.samplerate;
    numChannels = info.channels;
    numFrames = info.frames;

    if (numChannels < 1 || numChannels > 2)
    {
        error = juce::String (numChannels) + " channels; only mono and stereo can be sampled";
        return false;
    }

    if (! (sampleRate > 0.0))
    {
        error = "no sample rate";
        return false;
    }

    readLoop();
    return true;
}

// libsndfile gives the first loop of the instrument data with its end one past the last
// value played, whatever the format stores.
void AudioFileInput::readLoop()
{
    SF_INSTRUMENT instrument {};

    if (sf_command (handle->file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) != SF_TRUE || instrument.loop_count < 1)
        return;

    const auto& loop = instrument.loops[0];

    if (loop.mode == SF_LOOP_NONE || loop.end <= loop.start || (juce::int64) loop.start >= numFrames)
        return;

    loopStart = (juce::int64) loop.start;
    // A loop of 100 to 5000 in a file of 4000 frames becomes 100 to 4000.
    loopEnd = juce::jmin ((juce::int64) loop.end, numFrames);
}

int AudioFileInput::read (std::vector<float>* channels, int maxFrames)
{
    interleaved.resize ((size_t) (maxFrames * numChannels));
    const auto frames = (int) sf_readf_float (handle->file, interleaved.data(), maxFrames);

    // The end of the file also gives 0 frames; the library's error state tells the two apart.
    if (frames <= 0 && sf_error (handle->file) != SF_ERR_NO_ERROR)
        error = sf_strerror (handle->file);

    // In stereo, frame 3's right value comes from 3 * 2 + 1 = 7.
    for (int c = 0; c < numChannels; ++c)
    {
        channels[c].resize ((size_t) juce::jmax (0, frames));
        for (int i = 0; i < frames; ++i)
            channels[c][(size_t) i] = interleaved[(size_t) (i * numChannels + c)];
    }

    return juce::jmax (0, frames);
}
