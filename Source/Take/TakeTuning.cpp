/*
 * Converts between frequencies and note names, works out tuning advice, and resamples a take so
 * that its pitch falls on a note. The text functions build on advise, which splits a pitch into
 * its nearest note and the cents left over. retune prepares the new values apart from the take and
 * changes the take only once the resampler has succeeded, then moves the markers by the same
 * ratio.
 */
#include "TakeTuning.h"

#include "TakeEdits.h"
#include "TakeSlices.h"

#include "Machine/Quantiser.h"
#include "Machine/SamplerTables.h"

#include <soxr.h>

#include <cmath>

namespace take_tuning
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
constexpr int firstGridMidi = 48;
constexpr int gridNotes = 36;

juce::String signedText (double value, int decimals)
{
    // Signed as it reads once rounded: never "-0".
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (value * scale) / scale;
    return (rounded >= 0.0 ? "+" : "-") + juce::String (std::abs (rounded), decimals);
}
} // namespace

double midiOf (double hz) noexcept
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

double hzOf (int midiNote) noexcept
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

juce::String nameOf (int midiNote)
{
    // floor keeps the index into noteNames within 0..11 below note 0 too: note -1 has octave -1
    // here and index 11, a B. Note 60 gives 5 - 3, so C2.
    const auto octave = (int) std::floor (midiNote / 12.0);
    return juce::String (noteNames[midiNote - octave * 12]) + juce::String (octave - 3);
}

juce::String describe (const PitchFinder::Result& pitch)
{
    if (! pitch.found || ! (pitch.hz > 0.0))
        return "NO PITCH";

    // The current note affects only sampleAt, which is not used here, so 0 serves.
    const auto advice = advise (pitch.hz, 0);
    return "PITCH " + nameOf (advice.nearestMidi) + " " + signedText (advice.cents, 0) + " CT";
}

Advice advise (double hz, int currentNoteIndex) noexcept
{
    Advice advice;
    const auto midi = midiOf (hz);
    advice.nearestMidi = (int) std::lround (midi);
    advice.cents = 100.0 * (midi - advice.nearestMidi);

    // The pitch's note name in each octave of the grid; the one nearest the current note
    // (the lower of two as near).
    const auto pitchClass = ((advice.nearestMidi - firstGridMidi) % 12 + 12) % 12;
    advice.sampleAt = pitchClass;

    // The strict comparison keeps the lower octave on a tie: for pitch class 9 and current note
    // 15, both 9 and 21 are 6 away, and 9 stays.
    for (auto index = pitchClass; index < gridNotes; index += 12)
        if (std::abs (index - currentNoteIndex) < std::abs (advice.sampleAt - currentNoteIndex))
            advice.sampleAt = index;

    // A sharp pitch needs a negative finetune, in steps of 12.5 cents: +45 cents gives -3.6,
    // rounded to -4, and leaves -5 cents.
    advice.finetune = juce::jlimit (-8, 7, juce::roundToInt (-advice.cents / 12.5));
    advice.centsLeft = advice.cents + 12.5 * advice.finetune;
    return advice;
}

juce::String trackerNameOf (int noteIndex)
{
    const auto name = nameOf (firstGridMidi + noteIndex);
    return name.containsChar ('#') ? name : name.substring (0, 1) + "-" + name.substring (1);
}

juce::String describe (const Advice& advice, int currentNoteIndex)
{
    // What the tracker's note plays is said first, so the finetune is never taken to make
    // that note's own name sound; sampling at another note is offered where the names differ.
    auto text = trackerNameOf (currentNoteIndex) + " PLAYS " + nameOf (advice.nearestMidi) + " " + signedText (advice.cents, 0)
                + " CT: FINETUNE " + signedText (advice.finetune, 0) + " (" + signedText (advice.centsLeft, 1) + " CT LEFT)";

    if (advice.sampleAt != currentNoteIndex)
        text << ", OR SAMPLE AT " << nameOf (firstGridMidi + advice.sampleAt);

    return text;
}

juce::String retune (Take& take, double hz)
{
    const auto size = (int) take.sample.size();

    if (size < 2 || ! (hz > 0.0))
        return "no pitch to retune";

    // A period grows by this much: played at the take's rate, the pitch falls on the note.
    const auto ratio = hz / hzOf ((int) std::lround (midiOf (hz)));
    const auto newSize = (int) juce::jmin ((double) kRecordBufferSize, std::round (size * ratio));

    if (newSize < 2)
        return "the take would be too short";

    // The output has room for the full resampled length and a few values more, even where newSize
    // is capped; what lies past newSize is dropped when the values are copied.
    std::vector<float> in ((size_t) size), out ((size_t) std::lround (size * ratio) + 16);

    for (int i = 0; i < size; ++i)
        in[(size_t) i] = streamValue (take.sample[(size_t) i]);

    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    size_t written = 0;

    // The ratio is passed as the output rate against an input rate of 1, so a ratio above 1 gives
    // more values. soxr returns a null error on success.
    if (soxr_oneshot (1.0, ratio, 1, in.data(), (size_t) size, nullptr, out.data(), out.size(), &written, nullptr, &quality, nullptr)
        != nullptr)
        return "the resampler failed";

    // Filled with zeros so that the tail is silent if the resampler writes fewer than newSize
    // values.
    std::vector<int8_t> values ((size_t) newSize, 0);

    for (int i = 0; i < newSize && i < (int) written; ++i)
        values[(size_t) i] = (int8_t) quantiseTo8Bit (out[(size_t) i]);

    // The markers keep their times.
    const auto moved = [ratio, newSize] (int position) { return juce::jlimit (0, newSize - 1, (int) std::lround (position * ratio)); };
    take.sample = std::move (values);
    take.playStart = moved (take.playStart);
    // The end is one past the last value, so it may equal newSize, which moved would not allow. A
    // negative end stays -1.
    take.end = take.end < 0 ? -1 : juce::jmin (newSize, (int) std::lround (take.end * ratio));
    // The loop's even distance is counted from the START already moved above, so that assignment
    // must come first.
    take.loopStart = juce::jmax (take.playStart, take_edits::evenLoopStart (take.playStart, moved (take.loopStart)));

    for (auto& point : take.slices)
        point = moved (point);

    // Shrinking can bring two points together: at a ratio of 0.9715, 17 and 18 both land on 17.
    take.slices = take_slices::tidied (take.slices);
    take.clampMarkers();
    return {};
}
} // namespace take_tuning
