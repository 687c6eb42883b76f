// The module writer given a random take, random slices and random export options, on the
// grid or off it. A module written must be laid out as the format says, hold the values
// the other saves would write, and start its notes in order, none more than 5 ms early;
// a refusal must be one of the module's reasons or the saves'.

#include "FuzzSupport.h"

#include "Files/ModuleFile.h"
#include "Files/SliceFiles.h"
#include "Machine/SamplerTables.h"
#include "Take/Take.h"

#include <cstring>

namespace
{
Take takeFrom (fuzz_support::Bytes& bytes)
{
    Take take;
    take.sample.resize ((size_t) bytes.nextInt (255) * (size_t) (1 + bytes.nextInt (255)));
    for (auto& value : take.sample)
        value = (int8_t) bytes.next();
    take.sampleNoteIndex = bytes.nextInt (35);
    take.sampleRateHz = (float) rateForNote (take.sampleNoteIndex, bytes.next() % 2 == 0);
    take.playStart = bytes.nextInt (2000) - 50;
    const auto slices = bytes.nextInt (40);
    for (int i = 0; i < slices; ++i)
        take.slices.push_back (bytes.nextInt (juce::jmax (1, (int) take.sample.size())));
    take.clampMarkers();
    return take;
}

ExportOptions optionsFrom (fuzz_support::Bytes& bytes, const Take& take)
{
    ExportOptions options;
    const auto size = (int) take.sample.size();
    options.end = bytes.next() % 2 == 0 ? -1 : bytes.nextInt (juce::jmax (1, size + 10));
    options.loopStart = bytes.next() % 2 == 0 ? -1 : bytes.nextInt (juce::jmax (1, size + 10));
    options.safeStart = bytes.next() % 2 == 1;
    options.milkyTracker = bytes.next() % 2 == 1;
    return options;
}

int big16 (const std::vector<uint8_t>& module, size_t at)
{
    return module[at] << 8 | module[at + 1];
}

bool isARefusal (const juce::String& why)
{
    for (const auto* reason : { "slices, more than the 31 samples", "a module's sample holds", "starts past 9FF", "patterns", "there is no take",
                                "fewer than 2 values", "START is after END", "the loop", "shorter than 2 values" })
        if (why.contains (reason))
            return true;

    return false;
}

// Sample k's values, as the saves would write them: the whole take, or slice k's file.
std::vector<int8_t> valuesOf (const Take& take, const ExportOptions& options, bool grid, size_t k)
{
    const auto spans = slice_files::spansToSave (take, options);

    if (grid || spans.empty())
        return writtenValuesOf (take, options).values;

    auto slice = take;
    slice.playStart = spans[k].start;
    return writtenValuesOf (slice, slice_files::optionsOf (spans[k], options)).values;
}

void checkModule (const std::vector<uint8_t>& module, const Take& take, const ExportOptions& options, bool grid)
{
    FUZZ_CHECK (module.size() >= 1084 && std::memcmp (module.data() + 1080, "M.K.", 4) == 0);
    const auto patterns = (int) module[950];
    FUZZ_CHECK (patterns >= 1 && patterns <= module_file::maximumPatterns);

    for (int position = 0; position < 128; ++position)
        FUZZ_CHECK (module[(size_t) (952 + position)] == (position < patterns ? position : 0));

    // The samples lie one after the other behind the patterns, each the values a save writes.
    auto at = (size_t) (1084 + 1024 * patterns);
    auto samples = 0;

    for (int i = 0; i < module_file::maximumSamples; ++i)
    {
        const auto header = (size_t) (20 + 30 * i);
        const auto length = 2 * (size_t) big16 (module, header + 22);
        const auto repeat = 2 * big16 (module, header + 26), repeatLength = 2 * big16 (module, header + 28);
        FUZZ_CHECK (repeatLength >= 2 && (repeatLength == 2 || (size_t) (repeat + repeatLength) == length));

        if (length == 0)
            continue;

        FUZZ_CHECK (samples == i && module[header + 25] == 64 && at + length <= module.size());
        const auto expected = valuesOf (take, options, grid, (size_t) i);
        FUZZ_CHECK (expected.size() == length && std::memcmp (module.data() + at, expected.data(), length) == 0);
        at += length;
        ++samples;
    }

    FUZZ_CHECK (at == module.size() && samples >= 1);

    // The notes: the take's note, a sample there is, in order and never more than 5 ms
    // early; the first tick lasts 20 ms, every other 10 ms; one jump back, at the end.
    const auto period = kPeriodTable[(size_t) take.sampleNoteIndex];
    auto speed = 6, tick = 0, jumps = 0;
    std::vector<int> noteMs;

    for (int row = 0; row < patterns * 64 && jumps == 0; ++row)
    {
        const auto cell = [&] (int channel) { return module.data() + 1084 + 16 * row + 4 * channel; };

        for (int channel = 1; channel < 4; ++channel)
        {
            const auto* c = cell (channel);
            FUZZ_CHECK (((c[0] & 0x0f) << 8 | c[1]) == 0);
            if ((c[2] & 0x0f) == 0xf && c[3] < 32)
                speed = c[3];
            jumps += (c[2] & 0x0f) == 0xb ? 1 : 0;
        }

        const auto* note = cell (0);
        const auto notePeriod = (note[0] & 0x0f) << 8 | note[1];

        if (notePeriod != 0)
        {
            FUZZ_CHECK (notePeriod == period);
            const auto sample = (note[0] & 0xf0) | note[2] >> 4;
            FUZZ_CHECK (sample >= 1 && sample <= samples);
            const auto delay = (note[2] & 0x0f) == 0xe && (note[3] >> 4) == 0xd ? note[3] & 0x0f : 0;
            const auto atTick = tick + delay;
            const auto ms = atTick == 0 ? 0 : 10 * (atTick + 1);
            FUZZ_CHECK (noteMs.empty() || ms > noteMs.back());
            noteMs.push_back (ms);
        }

        tick += speed;
    }

    FUZZ_CHECK (jumps == 1);

    // A note for each slice (and one for the take's start where no slice is there and the
    // take is sample 1), within 5 ms of its time, later only where the one before leaves
    // no tick free, and a slice 5 to 15 ms in can only have the 20 ms first tick's either end.
    std::vector<double> expectedMs;
    const auto spans = slice_files::spansToSave (take, options);
    if ((grid || spans.empty()) && (spans.empty() || spans.front().start > take.playStart))
        expectedMs.push_back (0.0);
    for (const auto& span : spans)
        expectedMs.push_back (1000.0 * (span.start - take.playStart) / take.sampleRateHz);

    FUZZ_CHECK (noteMs.size() == expectedMs.size());

    for (size_t i = 0; i < noteMs.size(); ++i)
    {
        const auto early = expectedMs[i] - noteMs[i], late = noteMs[i] - expectedMs[i];
        FUZZ_CHECK (early <= 5.0 || expectedMs[i] < 15.0);
        FUZZ_CHECK (late <= 5.0 || (i > 0 && noteMs[i] <= noteMs[i - 1] + 20) || expectedMs[i] < 15.0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();
    fuzz_support::Bytes bytes { data, size };
    const auto take = takeFrom (bytes);
    const auto options = optionsFrom (bytes, take);
    const auto grid = bytes.next() % 2 == 1;

    juce::String error;
    const auto module = module_file::encode (take, options, grid, "fuzz.mod", error);
    FUZZ_CHECK (module.empty() == error.isNotEmpty());

    if (module.empty())
        FUZZ_CHECK (isARefusal (error));
    else
        checkModule (module, take, options, grid);

    return 0;
}
