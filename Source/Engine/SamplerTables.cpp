/*
 * Turns a note index into its rate and name, and a tracker limit into the most values a recording
 * takes and whether reaching them ends it.
 */
#include "SamplerTables.h"

#include "EngineTypes.h"

#include <algorithm>

float rateForNote (int noteIndex, bool pal) noexcept
{
    const auto clock = pal ? kPalClock : kNtscClock;
    // A longer period gives a lower rate: doubling it halves the result.
    return clock / (float) kPeriodTable[(size_t) clampNoteIndex (noteIndex)];
}

const char* noteNameFor (int noteIndex) noexcept
{
    return kNoteNames[(size_t) clampNoteIndex (noteIndex)];
}

int trackerMaximum (int recLimit, int capacity) noexcept
{
    switch (recLimit)
    {
        case (int) TrackerLimit::Protracker: return std::min (capacity, (int) kProtrackerMaxSamples);
        case (int) TrackerLimit::Oktalyzer: return std::min (capacity, (int) kOktalyzerMaxSamples);
        // Octamed and unlisted limits are bounded by the buffer alone.
        default: return capacity;
    }
}

bool trackerMaximumEndsRecording (int recLimit) noexcept
{
    // An unlisted limit answers true, with the whole capacity as its maximum.
    return recLimit != (int) TrackerLimit::Octamed;
}
