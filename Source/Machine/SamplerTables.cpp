#include "SamplerTables.h"

#include <algorithm>

namespace
{
// Every note's rate on both clocks, each the one float division, made by the compiler: the
// audio thread asks for a rate every block, and a division waits a dozen cycles.
struct NoteRates
{
    float onClock[2][kNumNotes];
};

constexpr NoteRates makeNoteRates() noexcept
{
    NoteRates rates {};

    for (int i = 0; i < kNumNotes; ++i)
    {
        rates.onClock[0][i] = kNtscClock / (float) kPeriodTable[(size_t) i];
        rates.onClock[1][i] = kPalClock / (float) kPeriodTable[(size_t) i];
    }

    return rates;
}

constexpr auto noteRates = makeNoteRates();
} // namespace

float rateForNote (int noteIndex, bool pal) noexcept
{
    return noteRates.onClock[pal ? 1 : 0][clampNoteIndex (noteIndex)];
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
