#pragma once

#include "VexelSamplerAudioProcessor.h"

#include <functional>
#include <memory>

/** Samples audio that is already there (a file) exactly as the live sampler would have
    recorded it: a processor of its own is prepared at the audio's rate and run in
    Recording from the first frame, in blocks, until the audio ends or the tracker limit
    is reached. Message thread only; the live processor is never touched.
*/
class OfflineSampler final
{
public:
    struct Settings
    {
        int noteIndex = 12;
        bool pal = true;
        float inputGainDb = 0.0f;
        int recLimit = (int) TrackerLimit::Oktalyzer;
    };

    OfflineSampler (const Settings& settings, double inputRate);
    ~OfflineSampler();

    /** Feeds the next frames of one (used on both inputs) or two channels. Returns false
        once the tracker limit has ended the recording; the rest of the input is not used.
    */
    bool process (const float* const* channels, int numChannels, int numFrames);

    /** Ends the recording and gives it as a new take: its values with their note, rate
        and clock, START at 0, ready for the edits and the writers.
    */
    Take finish();

    /** True once the tracker limit (or the full buffer) has ended what can be recorded. */
    bool limitReached() const;

    /** Samples a whole audio file, read through libsndfile (WAV, AIFF, FLAC, Ogg, MP3
        where it reads them), from its first frame. The one reader for a file dropped on
        the window and for vexel-sample, so both make the same take of the same file.
        Returns the sampler, not yet finished; nullptr with `error` set when the file
        cannot be read. `progress` hears the part of the file read so far. */
    static std::unique_ptr<OfflineSampler> sampleFile (const juce::File& file, const Settings& settings, juce::String& error,
                                                       const std::function<void (double)>& progress = {});

    /** Of the file sampleFile read: its length, and how much of it was fed. */
    juce::int64 inputFrames = 0;
    juce::int64 framesFed = 0;
    double inputSampleRate = 0.0;
    /** The file's own loop in its frames, first and one past the last; -1 for none. */
    juce::int64 inputLoopStart = -1;
    juce::int64 inputLoopEnd = -1;

    /** The file's loop as the take's: its times at the take's rate, each rounded to an
        even value as the files need. It sets the loop start, LOOP on and END at the
        loop's end, and returns true; with no loop in the file it returns false and
        changes nothing; a loop that does not survive (fewer than 2 values, or past what
        was sampled) is not set, and `whyDropped` says why. */
    bool takeInputLoop (Take& take, juce::String& whyDropped) const;

    static constexpr int blockSize = 4096;

private:
    std::unique_ptr<VexelSamplerAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineSampler)
};
