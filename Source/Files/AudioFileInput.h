#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** An audio file read through libsndfile (WAV, AIFF, FLAC, Ogg, MP3, ...) as float frames. */
class AudioFileInput final
{
public:
    AudioFileInput();
    ~AudioFileInput();

    /** Opens the file; false with `error` set (libsndfile's own text where it has one). */
    bool open (const juce::File& file);

    /** Reads up to `maxFrames` frames into one buffer per channel; 0 at the end. A read
        error ends the input with `error` set.
    */
    int read (std::vector<float>* channels, int maxFrames);

    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numFrames = 0;
    /** The file's own loop (a WAV's `smpl` loop, an AIFF's sustain loop), in frames: its
        first and one past its last; -1 when it has none. */
    juce::int64 loopStart = -1;
    juce::int64 loopEnd = -1;
    juce::String error;

private:
    void readLoop();

    struct Handle;
    std::unique_ptr<Handle> handle;
    std::vector<float> interleaved;
};
