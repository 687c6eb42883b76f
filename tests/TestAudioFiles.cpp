#include "TestAudioFiles.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace test_audio
{
float busy (int channel, long frame, double rate)
{
    const auto t = (double) frame / rate;
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    const auto noise = (float) ((frame * 7919 + channel * 104729) % 2001 - 1000) / 40000.0f;
    return (float) (0.5 * std::sin (twoPi * (220.0 + 110.0 * channel) * t) + 0.3 * std::sin (twoPi * 1330.0 * t)) + noise;
}

namespace
{
juce::File writeAudio (const juce::File& file, int format, int rate, int channels, long frames, const Signal& signal)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    std::vector<float> frame ((size_t) channels);

    for (long i = 0; out != nullptr && i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
            frame[(size_t) c] = signal (c, i);
        sf_writef_float (out, frame.data(), 1);
    }

    if (out != nullptr)
        sf_close (out);

    return file;
}
} // namespace

juce::File writeWav (const juce::File& file, int rate, int channels, long frames, const Signal& signal)
{
    return writeAudio (file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, channels, frames, signal);
}

bool canWriteFlac()
{
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    return sf_format_check (&info) != 0;
}

juce::File writeFlac (const juce::File& file, int rate, int channels, long frames, const Signal& signal)
{
    return writeAudio (file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, channels, frames, signal);
}
} // namespace test_audio
