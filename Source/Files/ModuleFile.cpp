#include "ModuleFile.h"

#include "FileReplacement.h"
#include "Machine/SamplerTables.h"
#include "SliceFiles.h"
#include "Take/Take.h"
#include "Take/TakeEdits.h"

#include <cmath>

namespace module_file
{
namespace
{
constexpr int rowsPerPattern = 64;
constexpr int channels = 4;
constexpr int headerSize = 1084;
constexpr int patternSize = rowsPerPattern * channels * 4;
constexpr int ticksPerSecond = tempo * 2 / 5;
constexpr int slowestSpeed = 6;
constexpr int startingTempo = 125;

// A module starts at tempo 125, and a tempo set on a row holds from the tick after: the
// song's first tick lasts two of ours, on every time round (the last row sets 125 again
// for it). A value's time, in our ticks, is therefore one tick more than the song's.
int timeInTicks (const Take& take, int value)
{
    return (int) std::lround ((double) (value - take.playStart) * ticksPerSecond / (double) take.sampleRateHz);
}

int songTickAt (const Take& take, int value)
{
    return juce::jmax (0, timeInTicks (take, value) - 1);
}

// The rows before the last, which is one tick long: the speed, then the tempo the song
// starts at, and the jump back.
int bodyTicksOf (const Song& song)
{
    return song.ticks - 1;
}

int bodyRowsOf (const Song& song, int speed)
{
    return (bodyTicksOf (song) + speed - 1) / speed;
}

// The slowest speed (at most 6 ticks a row, as trackers start) at which every note has a
// row of its own, a note with a 9xx starts on its row (it has no room for a delay) and
// the song fits its patterns; 0 where none does.
int speedFor (const Song& song)
{
    const auto rowOf = [&song] (int tick, int speed) { return tick < bodyTicksOf (song) ? tick / speed : bodyRowsOf (song, speed); };

    for (int speed = slowestSpeed; speed >= 1; --speed)
    {
        auto fits = bodyRowsOf (song, speed) + 1 <= maximumPatterns * rowsPerPattern;

        for (size_t i = 0; fits && i < song.notes.size(); ++i)
        {
            const auto& note = song.notes[i];
            const auto onItsRow = note.tick % speed == 0 || note.tick == bodyTicksOf (song);
            fits = (note.offsetPage == 0 || onItsRow) && (i == 0 || rowOf (note.tick, speed) > rowOf (song.notes[i - 1].tick, speed));
        }

        if (fits)
            return speed;
    }

    return 0;
}

// The notes from the slices' first values, each a tick after the one before at least.
void addNotes (Song& song, const Take& take, const std::vector<take_slices::Span>& spans, bool onePerSample)
{
    for (size_t i = 0; i < spans.size(); ++i)
    {
        auto tick = songTickAt (take, spans[i].start);

        if (! song.notes.empty())
            tick = juce::jmax (tick, song.notes.back().tick + 1);

        const auto page = take_edits::sampleOffsetPage (spans[i].start - take.playStart);
        song.notes.push_back ({ tick, onePerSample ? (int) i + 1 : 1, onePerSample ? 0 : page });
    }
}

// Without slices, or on the grid, sample 1 is the whole take; otherwise each slice is one.
bool takeIsSampleOne (const std::vector<take_slices::Span>& spans, bool grid) noexcept
{
    return spans.empty() || grid;
}

juce::String sampleSizeRefusal (const WrittenValues& sample, const juce::String& which)
{
    if ((int) sample.values.size() > maximumSampleValues)
        return which + " holds " + juce::String (sample.values.size()) + " values, more than the " + juce::String (maximumSampleValues)
               + " a module's sample holds";

    return {};
}

juce::String slicesInto (Song& song, const Take& take, const ExportOptions& options, const std::vector<take_slices::Span>& spans)
{
    if ((int) spans.size() > maximumSamples)
        return juce::String (spans.size()) + " slices, more than the " + juce::String (maximumSamples)
               + " samples a module holds (with 9XX GRID they play from one)";

    if (auto why = slice_files::check (take, spans); why.isNotEmpty())
        return why;

    auto slice = take;

    for (size_t i = 0; i < spans.size(); ++i)
    {
        slice.playStart = spans[i].start;
        song.samples.push_back (writtenValuesOf (slice, slice_files::optionsOf (spans[i], options)));

        if (auto why = sampleSizeRefusal (song.samples.back(), "slice " + slice_files::numbered ((int) i + 1)); why.isNotEmpty())
            return why;
    }

    addNotes (song, take, spans, true);
    return {};
}

juce::String wholeTakeInto (Song& song, const Take& take, const ExportOptions& options, const std::vector<take_slices::Span>& spans)
{
    song.samples.push_back (writtenValuesOf (take, options));

    if (auto why = sampleSizeRefusal (song.samples.back(), "the take"); why.isNotEmpty())
        return why;

    for (size_t i = 0; i < spans.size(); ++i)
        if (take_edits::sampleOffsetPage (spans[i].start - take.playStart) < 0)
            return "slice " + slice_files::numbered ((int) i + 1) + " starts past 9FF, where no 9xx reaches";

    // From START: the take up to its first slice plays too, as PLAY plays it.
    if (spans.empty() || spans.front().start > take.playStart)
        song.notes.push_back ({ 0, 1, 0 });

    addNotes (song, take, spans, false);
    return {};
}

void put16 (std::vector<uint8_t>& bytes, size_t at, int value)
{
    bytes[at] = (uint8_t) (value >> 8);
    bytes[at + 1] = (uint8_t) value;
}

// Printable ASCII, as trackers' sample lists show it.
void putText (std::vector<uint8_t>& bytes, size_t at, const juce::String& text, int size)
{
    auto characters = text.getCharPointer();

    for (int i = 0; i < size && ! characters.isEmpty(); ++i)
    {
        const auto c = characters.getAndAdvance();
        bytes[at + (size_t) i] = (uint8_t) (c >= 32 && c < 127 ? c : '_');
    }
}

void putSampleHeader (std::vector<uint8_t>& bytes, int index, const WrittenValues& sample, const juce::String& name)
{
    const auto at = (size_t) (20 + 30 * index);
    const auto words = (int) sample.values.size() / 2;
    putText (bytes, at, name, 22);
    put16 (bytes, at + 22, words);
    bytes[at + 24] = 0; // finetune
    bytes[at + 25] = 64;
    put16 (bytes, at + 26, sample.loopOffset >= 0 ? sample.loopOffset / 2 : 0);
    put16 (bytes, at + 28, sample.loopOffset >= 0 ? words - sample.loopOffset / 2 : 1);
}

void putCell (std::vector<uint8_t>& bytes, int row, int channel, int sample, int period, int effect, int parameter)
{
    const auto at = (size_t) (headerSize + (row * channels + channel) * 4);
    bytes[at] = (uint8_t) ((sample & 0xf0) | ((period >> 8) & 0x0f));
    bytes[at + 1] = (uint8_t) period;
    bytes[at + 2] = (uint8_t) (((sample & 0x0f) << 4) | (effect & 0x0f));
    bytes[at + 3] = (uint8_t) parameter;
}

void putPatterns (std::vector<uint8_t>& bytes, const Song& song, int period)
{
    const auto bodyRows = bodyRowsOf (song, song.speed);
    const auto lastBodyRowTicks = bodyTicksOf (song) - (bodyRows - 1) * song.speed;

    // The speed and tempo on the first row, every time round; the body's last row as long
    // as the take has ticks left; then one tick that sets the tempo a module starts at,
    // so the first tick lasts as long the next time round, and jumps back.
    putCell (bytes, 0, 1, 0, 0, 0xf, song.speed);
    putCell (bytes, 0, 2, 0, 0, 0xf, tempo);

    if (lastBodyRowTicks != song.speed)
        putCell (bytes, bodyRows - 1, 1, 0, 0, 0xf, lastBodyRowTicks);

    putCell (bytes, bodyRows, 1, 0, 0, 0xf, 1);
    putCell (bytes, bodyRows, 2, 0, 0, 0xf, startingTempo);
    putCell (bytes, bodyRows, 3, 0, 0, 0xb, 0);

    for (const auto& note : song.notes)
    {
        const auto inBody = note.tick < bodyTicksOf (song);
        const auto delay = inBody ? note.tick % song.speed : 0;
        putCell (bytes, inBody ? note.tick / song.speed : bodyRows, 0, note.sample, period, note.offsetPage > 0 ? 0x9 : (delay > 0 ? 0xe : 0),
                 note.offsetPage > 0 ? note.offsetPage : (delay > 0 ? 0xd0 | delay : 0));
    }
}
} // namespace

Song songOf (const Take& take, const ExportOptions& options, bool grid, juce::String& error)
{
    Song song;
    error = take.sample.empty() ? juce::String ("there is no take") : checkExport (take, options);

    if (error.isEmpty() && ! (take.sampleRateHz > 0.0f))
        error = "the take has no rate";

    if (error.isNotEmpty())
        return song;

    const auto spans = slice_files::spansToSave (take, options);
    const auto size = (int) take.sample.size();
    const auto end = take_edits::writtenEnd (take.playStart, options.end >= 0 ? juce::jmin (options.end, size) : size);
    song.slicesAreSamples = ! takeIsSampleOne (spans, grid);
    error = song.slicesAreSamples ? slicesInto (song, take, options, spans) : wholeTakeInto (song, take, options, spans);

    if (error.isEmpty())
    {
        song.ticks = juce::jmax (2, timeInTicks (take, end) - 1, song.notes.back().tick + 1);
        song.speed = speedFor (song);

        if (song.speed == 0)
            error = "the song needs more than a module's " + juce::String (maximumPatterns) + " patterns";
    }

    if (error.isNotEmpty())
        song = {};

    return song;
}

std::vector<uint8_t> encode (const Take& take, const ExportOptions& options, bool grid, const juce::String& fileName, juce::String& error)
{
    const auto song = songOf (take, options, grid, error);

    if (song.samples.empty())
        return {};

    const auto rows = bodyRowsOf (song, song.speed) + 1;
    const auto patterns = (rows + rowsPerPattern - 1) / rowsPerPattern;
    auto size = (size_t) (headerSize + patterns * patternSize);

    for (const auto& sample : song.samples)
        size += sample.values.size();

    std::vector<uint8_t> bytes (size, 0);
    putText (bytes, 0, fileName, 20);

    const auto baseName = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
    for (int i = 0; i < maximumSamples; ++i)
    {
        if (i < (int) song.samples.size())
            putSampleHeader (bytes, i, song.samples[(size_t) i],
                             song.slicesAreSamples ? slice_files::sliceFileName (baseName, i + 1, SampleFileFormat::iff)
                                                   : baseName + extensionOf (SampleFileFormat::iff));
        else
            put16 (bytes, (size_t) (20 + 30 * i + 28), 1);
    }

    bytes[950] = (uint8_t) patterns;
    bytes[951] = 127;

    for (int position = 0; position < patterns; ++position)
        bytes[(size_t) (952 + position)] = (uint8_t) position;

    std::memcpy (bytes.data() + 1080, "M.K.", 4);
    putPatterns (bytes, song, kPeriodTable[(size_t) clampNoteIndex (take.sampleNoteIndex)]);

    auto at = (size_t) (headerSize + patterns * patternSize);

    for (const auto& sample : song.samples)
    {
        std::memcpy (bytes.data() + at, sample.values.data(), sample.values.size());
        at += sample.values.size();
    }

    return bytes;
}

bool write (const Take& take, const ExportOptions& options, bool grid, const juce::File& target, juce::String& error)
{
    const auto bytes = encode (take, options, grid, target.getFileName(), error);
    return ! bytes.empty() && replaceFileContents (target, bytes.data(), bytes.size());
}

bool holdsWholeTake (const Take& take, const ExportOptions& options, bool grid)
{
    const auto size = (int) take.sample.size();
    const auto wholePart = take.playStart == 0 && (options.end < 0 || options.end >= size);
    return wholePart && takeIsSampleOne (slice_files::spansToSave (take, options), grid);
}
} // namespace module_file
