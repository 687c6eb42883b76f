#include "EngineState.h"

#include <iterator>

namespace
{
// Bits 0-1 the mode, bit 2 the limit's end, bits 3-4 the waiting monitor flag, the rest
// the recording's generation.
constexpr uint32_t modeMask = 3u;
constexpr uint32_t limitBit = 4u;
constexpr int monitorAfterShift = 3;
constexpr uint32_t monitorAfterMask = 3u << monitorAfterShift;
constexpr int generationShift = 5;

using Word = EngineState::Word;
using Event = EngineState::Event;
using MonitorAfter = EngineState::MonitorAfter;

// The states a transition is allowed from.
enum class From
{
    idle,
    monitoring,
    idleOrMonitoringNoLimitEnded,
    recording,
    limitEnded,
    notRecording
};

// What a transition makes of the word.
enum class To
{
    idle,
    monitoring,
    // The next generation, its limit not reached, no flag waiting.
    newRecording,
    // Idle, or monitoring where a restored flag waited for it; the flag is used up.
    afterRecording,
    // As afterRecording, the limit's end raised for the message thread to take over.
    afterRecordingAtLimit,
    // The ended recording is the take now: the mode stays.
    limitTaken,
    // The restored flag sets the mode now; a limit's end waiting stays.
    flagNow,
    // The restored flag waits for the recording's end.
    flagWaits
};

struct Transition
{
    Event event;
    From from;
    To to;
    const char* who;
};

// What a save (getStateInformation, on any thread) reads, and what keeps each whole:
// - the mode, the limit's end and the generation: this word, loaded once;
// - the take (values, label, markers, slices, saved flag), a restore not yet handed over
//   and the encoded take: the processor's takeLock, held by every change to them;
// - a recording's values so far and its label: the count, published by the audio thread
//   with release ordering and read with acquire; a recording is started, and the count
//   reset, only under takeLock;
// - a recording's end (finish) and its becoming the take: one step under takeLock
//   (endRecordingIntoTake), so a save sees the recording unfinished or the new take;
//   the limit's end on the audio thread leaves the recording unfinished until then;
// - the switches (X2, MONITOR, the limit, HEAR, the voices) and the tools: atomics;
// - the parameters: the framework's atomics, copied into its tree under its own lock.
//
// Every change the word may make. Whatever is not here leaves the word as it is: a
// restore never ends a recording, MONITOR never starts or ends one, a new recording never
// starts over one that has not become the take, and the limit only ends a recording.
constexpr Transition transitions[] = {
    { Event::monitorOn, From::idle, To::monitoring, "message thread (MONITOR)" },
    { Event::monitorOff, From::monitoring, To::idle, "message thread (MONITOR OFF)" },
    { Event::record, From::idleOrMonitoringNoLimitEnded, To::newRecording, "message thread (RECORD)" },
    { Event::finish, From::recording, To::afterRecording, "message thread (STOP REC)" },
    { Event::finish, From::limitEnded, To::limitTaken, "message thread (the limit's take-over)" },
    { Event::limit, From::recording, To::afterRecordingAtLimit, "audio thread (the tracker limit)" },
    { Event::restoreMonitorOn, From::notRecording, To::flagNow, "any thread (a restored state)" },
    { Event::restoreMonitorOff, From::notRecording, To::flagNow, "any thread (a restored state)" },
    { Event::restoreMonitorOn, From::recording, To::flagWaits, "any thread (a restored state)" },
    { Event::restoreMonitorOff, From::recording, To::flagWaits, "any thread (a restored state)" },
};

bool allowedFrom (From from, const Word& w) noexcept
{
    switch (from)
    {
        case From::idle: return w.mode == EngineMode::Idle;
        case From::monitoring: return w.mode == EngineMode::Monitoring;
        case From::idleOrMonitoringNoLimitEnded: return ! w.recording() && ! w.limitEnded;
        case From::recording: return w.recording();
        case From::limitEnded: return ! w.recording() && w.limitEnded;
        case From::notRecording: return ! w.recording();
    }

    return false;
}

EngineMode modeAfterRecording (const Word& w) noexcept
{
    return w.monitorAfter == MonitorAfter::on ? EngineMode::Monitoring : EngineMode::Idle;
}

Word applyTo (To to, Word w, Event event) noexcept
{
    const auto flagOn = event == Event::restoreMonitorOn;

    switch (to)
    {
        case To::idle: w.mode = EngineMode::Idle; break;
        case To::monitoring: w.mode = EngineMode::Monitoring; break;
        case To::newRecording:
            w.mode = EngineMode::Recording;
            w.limitEnded = false;
            w.monitorAfter = MonitorAfter::none;
            ++w.generation;
            break;
        case To::afterRecording:
        case To::afterRecordingAtLimit:
            w.mode = modeAfterRecording (w);
            w.monitorAfter = MonitorAfter::none;
            w.limitEnded = to == To::afterRecordingAtLimit;
            break;
        case To::limitTaken: w.limitEnded = false; break;
        case To::flagNow: w.mode = flagOn ? EngineMode::Monitoring : EngineMode::Idle; break;
        case To::flagWaits: w.monitorAfter = flagOn ? MonitorAfter::on : MonitorAfter::off; break;
    }

    return w;
}
} // namespace

uint32_t EngineState::Word::pack() const noexcept
{
    return (uint32_t) mode | (limitEnded ? limitBit : 0u) | ((uint32_t) monitorAfter << monitorAfterShift)
           | (generation << generationShift);
}

EngineState::Word EngineState::Word::unpack (uint32_t bits) noexcept
{
    Word w;
    const auto mode = bits & modeMask;
    w.mode = mode <= (uint32_t) EngineMode::Recording ? (EngineMode) mode : EngineMode::Idle;
    w.limitEnded = (bits & limitBit) != 0;
    const auto flag = (bits & monitorAfterMask) >> monitorAfterShift;
    w.monitorAfter = flag <= (uint32_t) MonitorAfter::on ? (MonitorAfter) flag : MonitorAfter::none;
    w.generation = bits >> generationShift;
    return w;
}

std::optional<EngineState::Word> EngineState::next (Word from, Event event) noexcept
{
    for (const auto& t : transitions)
        if (t.event == event && allowedFrom (t.from, from))
            return applyTo (t.to, from, event);

    return std::nullopt;
}

// One compare-and-swap loop for every transition: the word as it is, the transition the
// table allows from it (for a recording's event, only while that recording is the one in
// the word), swapped in unless another thread changed the word first.
std::optional<EngineState::Word> EngineState::applyWhile (Event event, std::optional<uint32_t> generation) noexcept
{
    auto bits = word.load (std::memory_order_acquire);

    for (;;)
    {
        const auto from = Word::unpack (bits);

        if (generation && from.generation != *generation)
            return std::nullopt;

        const auto to = next (from, event);

        if (! to)
            return std::nullopt;

        if (word.compare_exchange_weak (bits, to->pack(), std::memory_order_acq_rel, std::memory_order_acquire))
            return from;
    }
}

std::optional<EngineState::Word> EngineState::apply (Event event) noexcept
{
    return applyWhile (event, std::nullopt);
}

std::optional<EngineState::Word> EngineState::applyToRecording (Event event, uint32_t generation) noexcept
{
    return applyWhile (event, generation);
}
