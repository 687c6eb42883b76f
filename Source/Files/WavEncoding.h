#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** 8-bit WAV files through libsndfile, in memory, so that the writers' file replacement
    puts them on disk like the other formats. */
namespace wav_encoding
{
struct Loop
{
    /** The first value of the loop, and one past its last; start -1 for none. */
    int start = -1;
    int end = -1;
};

/** A mono unsigned 8-bit PCM WAV of the signed values at `sampleRate`, with a `smpl`
    chunk: the MIDI unity note, the period in nanoseconds and the loop, forward, when
    there is one. Empty when libsndfile refuses. */
juce::MemoryBlock encode (const int8_t* values, int count, int sampleRate, int unityNote, Loop loop);
/** A mono 16-bit PCM WAV of float values in -1..1 (clipped beyond), for listening. */
juce::MemoryBlock encode16 (const float* values, int count, int sampleRate);
} // namespace wav_encoding
