#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace test_audio
{
using Signal = std::function<float (int channel, long frame)>;

/** A busy test signal: two tones (different on each channel) and some noise. */
float busy (int channel, long frame, double rate);

/** Writes a 32-bit float WAV, so that the file holds exactly the signal's values. */
juce::File writeWav (const juce::File& file, int rate, int channels, long frames, const Signal& signal);

/** Adds a `smpl` chunk with one forward loop over frames [start, end) to a WAV file,
    as sample libraries write it (its end field names the last frame of the loop). */
juce::File addSmplLoop (const juce::File& wav, long start, long end);

/** Writes a mono 16-bit AIFF file of the signal at 44.1 kHz with its sustain loop over
    frames [start, end): MARK and INST chunks, built by hand (libsndfile writes none). */
juce::File writeAiffWithLoop (const juce::File& file, long frames, const Signal& signal, long start, long end);

/** Whether this libsndfile was built with FLAC. */
bool canWriteFlac();

/** Writes a 16-bit FLAC file of the signal. */
juce::File writeFlac (const juce::File& file, int rate, int channels, long frames, const Signal& signal);
} // namespace test_audio
