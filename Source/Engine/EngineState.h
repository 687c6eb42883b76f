#pragma once

#include "EngineTypes.h"

#include <atomic>
#include <cstdint>
#include <optional>

/** What the engine does, in one atomic word that the audio thread, the message thread and
    a host's thread all act on: the mode, whether the tracker limit ended the recording,
    a restored "monitor" flag waiting for the recording's end, and the recording's
    generation. A reader loads the word once and sees a whole state; every change is a
    compare-and-swap from the states the table of transitions (EngineState.cpp) allows it
    from, so no check can go stale before its action.
*/
class EngineState final
{
public:
    /** A restored state's "monitor" flag, waiting for the recording it arrived during. */
    enum class MonitorAfter : uint32_t
    {
        none = 0,
        off = 1,
        on = 2
    };

    /** The word decoded. */
    struct Word
    {
        EngineMode mode = EngineMode::Idle;
        /** The tracker limit ended the recording and it is not the take yet. */
        bool limitEnded = false;
        MonitorAfter monitorAfter = MonitorAfter::none;
        /** Counts the recordings started, so that a change meant for one never reaches
            the next. */
        uint32_t generation = 0;

        bool recording() const noexcept { return mode == EngineMode::Recording; }
        bool monitoring() const noexcept { return mode == EngineMode::Monitoring; }
        /** A recording runs or waits to become the take: its values are not in it yet. */
        bool recordingUnfinished() const noexcept { return recording() || limitEnded; }

        uint32_t pack() const noexcept;
        static Word unpack (uint32_t bits) noexcept;
        bool operator== (const Word& other) const noexcept { return pack() == other.pack(); }
        bool operator!= (const Word& other) const noexcept { return pack() != other.pack(); }
    };

    enum class Event
    {
        monitorOn,
        monitorOff,
        record,
        /** STOP REC, or the take-over of a recording the limit ended. */
        finish,
        /** The audio thread reached the tracker limit. */
        limit,
        restoreMonitorOn,
        restoreMonitorOff
    };

    /** The word `event` leads to from `from`, or nothing where the table does not allow
        it from there. */
    static std::optional<Word> next (Word from, Event event) noexcept;

    Word load() const noexcept { return Word::unpack (word.load (std::memory_order_acquire)); }

    /** Applies `event` to the current word if the table allows it; returns the word it was
        applied to. Lock-free: the audio thread may call it. */
    std::optional<Word> apply (Event event) noexcept;

    /** As apply, but only while the word is still of recording `generation`. */
    std::optional<Word> applyToRecording (Event event, uint32_t generation) noexcept;

private:
    std::optional<Word> applyWhile (Event event, std::optional<uint32_t> generation) noexcept;

    std::atomic<uint32_t> word { 0 };

    // Tests replay a race by putting the word where the racing thread would leave it.
    friend struct ProcessorTestAccess;
};
