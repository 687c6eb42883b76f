#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Notes the computer's keys play, handed from the message thread to the audio thread
    without a lock: one writer, one reader. A full queue drops the newest press (a release
    always finds room while fewer than half the places are presses). */
class KeyNoteQueue final
{
public:
    struct Event
    {
        int midiNote = 0;
        bool down = false;
    };

    KeyNoteQueue() = default;

    /** Message thread. False when the queue is full. */
    bool push (Event event) noexcept;

    /** Audio thread: whether no event waits. */
    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

    /** Audio thread: hands each waiting event to `use`, oldest first. */
    template <typename Use>
    void popAll (Use&& use) noexcept
    {
        // Most blocks find nothing; the read's end is a sequentially consistent store.
        const auto ready = fifo.getNumReady();

        if (ready == 0)
            return;

        const auto scope = fifo.read (ready);
        const auto take = [&] (int start, int size) {
            for (int i = start; i < start + size; ++i)
                use (events[(size_t) i]);
        };
        take (scope.startIndex1, scope.blockSize1);
        take (scope.startIndex2, scope.blockSize2);
    }

private:
    static constexpr int capacity = 128;

    juce::AbstractFifo fifo { capacity };
    std::array<Event, capacity> events {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyNoteQueue)
};
