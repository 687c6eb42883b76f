#include "PlaybackPreview.h"

namespace
{
// Outside what playback can put out: a plug-in's playback leaves the input untouched after
// the take's end, so the first sample holding this is the first after it.
constexpr float afterTheEnd = 4.0f;

int playedIn (const juce::AudioBuffer<float>& buffer)
{
    const auto* values = buffer.getReadPointer (0);
    int n = 0;

    while (n < buffer.getNumSamples() && values[n] != afterTheEnd)
        ++n;

    return n;
}
} // namespace

namespace playback_preview
{
std::vector<float> render (const Take& take, int end, int hearChoice, double deviceRate)
{
    constexpr int blockSize = 512;
    // Not the standalone app: past the take's end a plug-in's output is its input.
    VexelSamplerAudioProcessor processor;
    processor.prepareToPlay (deviceRate, blockSize);

    // END applies through the edit tools, as in the window; the preview plays once.
    Take played = take;
    played.end = end;
    played.loopOn = false;
    processor.setToolsOpen (true);
    processor.setTake (std::move (played));
    processor.setHear (hearChoice);
    processor.startPlayback();

    std::vector<float> heard;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    while (processor.isPlaying())
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), afterTheEnd, blockSize);

        processor.processBlock (buffer, midi);
        heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + playedIn (buffer));
    }

    return heard;
}
} // namespace playback_preview
