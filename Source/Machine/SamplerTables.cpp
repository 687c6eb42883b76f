#include "SamplerTables.h"

#include <algorithm>

float rateForNote (int noteIndex, bool pal) noexcept
{
    const auto clock = pal ? kPalClock : kNtscClock;
    return clock / (float) kPeriodTable[(size_t) clampNoteIndex (noteIndex)];
}

const char* noteNameFor (int noteIndex) noexcept
{
    return kNoteNames[(size_t) clampNoteIndex (noteIndex)];
}

int noteIndexForName (const char* name) noexcept
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

    for (int i = 0; i < kNumNotes; ++i)
    {
        const auto* candidate = kNoteNames[(size_t) i];
        auto k = 0;

        while (candidate[k] != 0 && lower (candidate[k]) == lower (name[k]))
            ++k;

        if (candidate[k] == 0 && name[k] == 0)
            return i;
    }

    return -1;
}

int trackerMaximum (int recLimit, int capacity) noexcept
{
    switch (recLimit)
    {
        case (int) TrackerLimit::Protracker: return std::min (capacity, (int) kProtrackerMaxSamples);
        case (int) TrackerLimit::Oktalyzer: return std::min (capacity, (int) kOktalyzerMaxSamples);
        default: return capacity;
    }
}

bool trackerMaximumEndsRecording (int recLimit) noexcept
{
    return recLimit != (int) TrackerLimit::Octamed;
}
