#include "SampleFileWriters.h"

#include "FileReplacement.h"
#include "Machine/SamplerTables.h"
#include "Take/TakeEdits.h"
#include "Take/TakeTools.h"
#include "WavEncoding.h"

namespace
{
constexpr int textFieldSize = 20;

struct ExportSpan
{
    int start = 0;
    int count = 0;
};

// Both formats export from the start marker to the end (or END), rounded down to an
// even count so that no IFF chunk ever needs a pad byte.
ExportSpan findExportSpan (const Take& take, const ExportOptions& options)
{
    const auto size = (int) take.sample.size();
    const auto start = take.playStart;
    const auto end = options.end < 0 ? size : options.end;

    // A marker outside the recording would address bytes that do not belong to it.
    if (start < 0 || start >= size || end > size || end <= start)
        return {};

    return { start, take_edits::writtenEnd (start, end) - start };
}

bool hasLoop (const ExportSpan& span, const ExportOptions& options)
{
    return options.loopStart >= 0 && span.count >= 2;
}

// Where the loop starts in the file: an even count of values in, as trackers keep loop
// offsets in words.
int loopOffset (const ExportSpan& span, const ExportOptions& options)
{
    return take_edits::evenLoopStart (span.start, options.loopStart) - span.start;
}

// The values as written: the span, with a safe start when asked for and not looped.
juce::MemoryBlock valuesToWrite (const Take& take, const ExportSpan& span, const ExportOptions& options)
{
    juce::MemoryBlock values (take.sample.data() + span.start, (size_t) span.count);

    if (options.safeStart && ! hasLoop (span, options) && span.count >= 2)
        std::memset (values.getData(), 0, 2);

    return values;
}

void writeBigEndian32 (uint8_t* dest, uint32_t value)
{
    dest[0] = (uint8_t) (value >> 24);
    dest[1] = (uint8_t) (value >> 16);
    dest[2] = (uint8_t) (value >> 8);
    dest[3] = (uint8_t) value;
}

void writeBigEndian16 (uint8_t* dest, uint16_t value)
{
    dest[0] = (uint8_t) (value >> 8);
    dest[1] = (uint8_t) value;
}

void writeChunkHeader (uint8_t* dest, const char* identifier, uint32_t length)
{
    std::memcpy (dest, identifier, 4);
    writeBigEndian32 (dest + 4, length);
}

// The first 19 code points, each as the low 8 bits of its value; the zero-filled rest
// of the field ends the text.
void writeTextField (uint8_t* dest, const juce::String& text)
{
    auto characters = text.getCharPointer();

    for (int i = 0; i < textFieldSize - 1 && ! characters.isEmpty(); ++i)
        dest[i] = (uint8_t) (characters.getAndAdvance() & 0xff);
}

uint16_t samplesPerSecond (float rateHz)
{
    return (uint16_t) juce::jlimit (1, 65535, juce::roundToInt ((double) rateHz));
}
} // namespace

ExportOptions exportOptionsFor (const Take& take, const TakeTools& tools)
{
    ExportOptions options;

    if (tools.open.load())
    {
        options.end = tools.endOf (take);
        options.loopStart = tools.loopStartOf (take);
        options.safeStart = take.safeStart;
        options.milkyTracker = take.milkyTracker;
    }

    return options;
}

ExportOptions optionsForFormat (ExportOptions options, SampleFileFormat format)
{
    if (format == SampleFileFormat::raw)
        options.loopStart = -1;

    return options;
}

juce::String extensionOf (SampleFileFormat format)
{
    return format == SampleFileFormat::iff ? ".iff" : (format == SampleFileFormat::raw ? ".raw" : ".wav");
}

int midiUnityNote (int noteIndex)
{
    return 48 + clampNoteIndex (noteIndex);
}

juce::String checkExport (const Take& take, const ExportOptions& options)
{
    if (options.end >= 0 && take.playStart > options.end)
        return "START is after END";

    const auto span = findExportSpan (take, options);

    if (span.count < 2)
        return "fewer than 2 values to save";

    if (options.loopStart >= 0)
    {
        if (options.loopStart < span.start || options.loopStart >= span.start + span.count)
            return "the loop start lies outside START to END";

        if (span.start + span.count - options.loopStart < 2)
            return "the loop is shorter than 2 values";
    }

    return {};
}

juce::String makeSampleFileName (int noteIndex)
{
    return "SMPL_" + juce::String (noteNameFor (noteIndex)).replace ("#", "S");
}

bool writeIffFile (const Take& take, const juce::File& target, const ExportOptions& options)
{
    if (checkExport (take, options).isNotEmpty())
        return false;

    const auto span = findExportSpan (take, options);
    const auto looped = hasLoop (span, options);
    const auto oneShot = (uint32_t) (looped ? loopOffset (span, options) : span.count);

    auto name = target.getFileName();

    if (name.isEmpty())
        name = makeSampleFileName (take.sampleNoteIndex);

    const auto count = (uint32_t) span.count;
    juce::MemoryBlock block ((size_t) span.count + kIffHeaderSize, true);
    auto* bytes = static_cast<uint8_t*> (block.getData());

    writeChunkHeader (bytes, "FORM", count + kIffHeaderSize - 8);
    std::memcpy (bytes + 8, "8SVX", 4);
    writeChunkHeader (bytes + 12, "VHDR", 20);
    writeBigEndian32 (bytes + 20, oneShot);
    // A sound that is not a repeating waveform has no cycle: 0 keeps a one-shot from
    // loading as a 32-value loop. MilkyTracker reads a loop as repeatHiSamples from the
    // start, samplesPerHiCycle long, so MILKY puts it there.
    const auto milkyLoop = looped && options.milkyTracker;
    writeBigEndian32 (bytes + 24, milkyLoop ? oneShot : count - oneShot);
    writeBigEndian32 (bytes + 28, milkyLoop ? count - oneShot : (looped ? 32 : 0));
    writeBigEndian16 (bytes + 32, samplesPerSecond (take.sampleRateHz));
    bytes[34] = 1;
    bytes[35] = 0;
    writeBigEndian32 (bytes + 36, 0x00010000);
    writeChunkHeader (bytes + 40, "NAME", textFieldSize);
    writeTextField (bytes + 48, name);
    writeChunkHeader (bytes + 68, "ANNO", textFieldSize);
    writeTextField (bytes + 76, "VexelSampler");
    writeChunkHeader (bytes + 96, "BODY", count);
    const auto values = valuesToWrite (take, span, options);
    std::memcpy (bytes + kIffHeaderSize, values.getData(), values.getSize());

    return replaceFileContents (target, block.getData(), block.getSize());
}

bool writeRawFile (const Take& take, const juce::File& target, const ExportOptions& loopedOptions)
{
    const auto options = optionsForFormat (loopedOptions, SampleFileFormat::raw);

    if (checkExport (take, options).isNotEmpty())
        return false;

    const auto span = findExportSpan (take, options);
    const auto values = valuesToWrite (take, span, options);
    return replaceFileContents (target, values.getData(), values.getSize());
}

bool writeWavFile (const Take& take, const juce::File& target, const ExportOptions& options)
{
    if (checkExport (take, options).isNotEmpty())
        return false;

    const auto span = findExportSpan (take, options);
    const auto values = valuesToWrite (take, span, options);
    wav_encoding::Loop loop;

    // The smpl chunk names the loop's last value; MilkyTracker reads it as one past the
    // last, so MILKY writes the end one further on.
    if (hasLoop (span, options))
        loop = { loopOffset (span, options), span.count + (options.milkyTracker ? 1 : 0) };

    const auto wav = wav_encoding::encode (static_cast<const int8_t*> (values.getData()), span.count, samplesPerSecond (take.sampleRateHz),
                                           midiUnityNote (take.sampleNoteIndex), loop);

    return ! wav.isEmpty() && replaceFileContents (target, wav.getData(), wav.getSize());
}

WrittenValues writtenValuesOf (const Take& take, const ExportOptions& options)
{
    WrittenValues written;

    if (checkExport (take, options).isNotEmpty())
        return written;

    const auto span = findExportSpan (take, options);
    const auto values = valuesToWrite (take, span, options);
    const auto* first = static_cast<const int8_t*> (values.getData());
    written.values.assign (first, first + values.getSize());
    written.loopOffset = hasLoop (span, options) ? loopOffset (span, options) : -1;
    return written;
}

bool writeSampleFile (SampleFileFormat format, const Take& take, const juce::File& target, const ExportOptions& options)
{
    const auto chosen = optionsForFormat (options, format);

    if (format == SampleFileFormat::iff)
        return writeIffFile (take, target, chosen);

    return format == SampleFileFormat::raw ? writeRawFile (take, target, chosen) : writeWavFile (take, target, chosen);
}
