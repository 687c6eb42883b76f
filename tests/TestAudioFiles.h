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

/** Whether this libsndfile was built with FLAC. */
bool canWriteFlac();

/** Writes a 16-bit FLAC file of the signal. */
juce::File writeFlac (const juce::File& file, int rate, int channels, long frames, const Signal& signal);
} // namespace test_audio
