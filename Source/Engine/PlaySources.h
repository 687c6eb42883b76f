#pragma once

#include "Take/Take.h"
#include "Take/TakeSlices.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

/** The take as the audio thread plays it (PLAY and the voices), handed over from the
    message thread. The values go over as the stream's floats only when they change, into
    the buffer no source points to. What the markers make of them (a Source: START, END,
    the loop, SAFE START's zeros, the kit's slices) goes over on every change through three
    slots, without a wait: the message thread fills its slot and swaps it with the
    published one, the audio thread swaps that with its own at a section's start.
*/
class PlaySources final
{
public:
    /** At most this many slices reach the voices (the slice files' two digits). */
    static constexpr int maximumSlices = 99;

    /** What a playback plays: exactly what a save writes. */
    struct Range
    {
        int start = 0;
        /** One past the last value, START to END cut to an even count. */
        int end = 0;
        /** Where playback goes on from at the end; -1 to stop there. */
        int loopStart = -1;
        /** The first two values played as zeros, as a file with SAFE START has them. */
        bool safeStart = false;
        /** The take's slices for the voices to play as a kit, as their files have them;
            empty for none. They may end past `end` (at END, where `end` is cut even from
            START). */
        std::vector<take_slices::KitSlice> kit;
    };

    /** A take as the audio thread plays it: its values and what the markers make of them. */
    struct Source
    {
        /** The take's values as the stream's floats, so that reading one is one load. */
        const float* values = nullptr;
        /** SAFE START's two values, played as zeros: from `zeroFrom` to one before `zeroTo`. */
        int zeroFrom = 0;
        int zeroTo = 0;
        /** START; the values before it are never played. */
        int start = 0;
        /** Where PLAY ends. */
        int size = 0;
        /** How many values there are: up to the kit's last slice's end, which can lie one
            past `size`. */
        int valueCount = 0;
        float rateHz = 0.0f;
        /** Where playback goes on from when it reaches the end; -1 to stop there. */
        int loopStart = -1;
        /** The kit's slices (see Range): `sliceCount` first values and ends. */
        std::array<int, maximumSlices> sliceFirsts {};
        std::array<int, maximumSlices> sliceEnds {};
        int sliceCount = 0;
        bool slicesSafeStart = false;
    };

    PlaySources() = default;

    /** Message thread: the take's range, and its values where they changed (or were never
        handed over). Returns whether it copied values, after which the caller must wait
        for the block in flight before the next copy may reuse the other buffer. */
    bool publish (const Take& take, const Range& range, bool valuesChanged);

    /** Message thread: the values the source the audio thread plays next reads; moves only
        when values were handed over again. */
    const float* publishedValues() const noexcept { return sources[(size_t) (published.load() & slotMask)].values; }

    /** Audio thread, at a section's start: the newest source, kept until the next call. */
    const Source& take() noexcept;

private:
    void copyValues (const Take& take);

    // The values in two buffers, the message thread's to write.
    std::vector<float> buffers[2];
    int current = 0;
    float rateHz = 0.0f;
    bool copied = false;

    static constexpr int slotMask = 3, newSlot = 4;
    Source sources[3];
    std::atomic<int> published { 1 };
    int writerSlot = 2, readerSlot = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaySources)
};
