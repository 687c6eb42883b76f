#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Finds the fundamental of a part of a take: aubio's YIN (its FFT form, with its
    confidence) on frames spread over the part says whether there is one pitch and roughly
    which; the period is then refined over many periods of the part at once, so that a
    tone a few values a period long is still placed within a cent or two. Not for the audio
    thread: it allocates. */
class PitchFinder final
{
public:
    struct Result
    {
        /** A pitch the detector is confident of; otherwise `hz` is 0. */
        bool found = false;
        double hz = 0.0;
        /** The frames' median confidence, 0..1. */
        double confidence = 0.0;
    };

    /** The pitch of [start, end) of values taken at `rateHz`. */
    static Result find (const std::vector<int8_t>& values, int start, int end, double rateHz);

    /** Frames of this many values are analysed (at most maximumFrames of them), halved
        down to minimumFrameSize for a take shorter than a frame. */
    static constexpr int maximumFrameSize = 2048;
    static constexpr int minimumFrameSize = 128;
    static constexpr int maximumFrames = 24;
    /** Where the pitch measured over many periods and the mean of the pitches of every
        moment lie further apart than this (in cents), the pitch swings: the mean holds. */
    static constexpr double vibratoCents = 3.0;
    /** The confidence and the share of frames that must agree for a pitch. */
    static constexpr double minimumConfidence = 0.8;

private:
    PitchFinder() = delete;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchFinder)
};
