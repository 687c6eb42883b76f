#pragma once

#include <array>
#include <cstdint>

// Constant data of the sampler: the tracker period of every selectable note,
// the note names, the two video clocks and the fixed buffer sizes.

constexpr int kNumNotes = 36;

/** Which tracker program's length limit bounds a recording. Persisted as "recLimit". */
enum class TrackerLimit : int
{
    Protracker = 0,
    Oktalyzer = 1,
    Octamed = 2
};

constexpr std::array<int32_t, kNumNotes> kPeriodTable {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113
};

constexpr std::array<const char*, kNumNotes> kNoteNames {
    "C1", "C#1", "D1", "D#1", "E1", "F1", "F#1", "G1", "G#1", "A1", "A#1", "B1",
    "C2", "C#2", "D2", "D#2", "E2", "F2", "F#2", "G2", "G#2", "A2", "A#2", "B2",
    "C3", "C#3", "D3", "D#3", "E3", "F3", "F#3", "G3", "G#3", "A3", "A#3", "B3"
};

constexpr float kPalClock = 3546895.0f;
constexpr float kNtscClock = 3579545.0f;

constexpr int32_t kProtrackerMaxSamples = 131070;
constexpr int32_t kOktalyzerMaxSamples = 130560;

constexpr int kRecordBufferSize = 960000;
constexpr int kSampleReserve = 1048576;
constexpr int kScopeSize = 4096;

static_assert (kSampleReserve > kRecordBufferSize, "a finished recording must fit the reserve");

/** Clamps a note index into the tables. */
constexpr int clampNoteIndex (int noteIndex) noexcept
{
    return noteIndex < 0 ? 0 : (noteIndex >= kNumNotes ? kNumNotes - 1 : noteIndex);
}

/** Sampling rate in Hz of a note on the PAL or NTSC clock, in single precision. */
float rateForNote (int noteIndex, bool pal) noexcept;

/** The note's name, for example "C#2". */
const char* noteNameFor (int noteIndex) noexcept;

/** The index of a note name as the tables spell it, ignoring case; -1 when there is none. */
int noteIndexForName (const char* name) noexcept;

/** The longest recording allowed by a tracker limit for a record buffer of the given capacity. */
int trackerMaximum (int recLimit, int capacity) noexcept;

/** True when reaching the maximum ends the recording (every limit but the buffer-only one). */
bool trackerMaximumEndsRecording (int recLimit) noexcept;
