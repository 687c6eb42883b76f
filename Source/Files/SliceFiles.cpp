/*
 * Turns the slices of a take into a kit on disk: one numbered sample file per slice and a text
 * table beside them. The spans cut by spansToSave drive everything, since their order gives the
 * file numbers, the target list and the table's rows. A save first asks for a refusal, then writes
 * the slices, then the table, and removes files of the replaced kit last. Nothing is kept between
 * calls, so an earlier kit is recognised purely by its file names.
 */
#include "SliceFiles.h"

#include "FileReplacement.h"
#include "Take/Take.h"
#include "Take/TakeEdits.h"

namespace slice_files
{
juce::String numbered (int number)
{
    return juce::String (number).paddedLeft ('0', 2);
}

namespace
{

// The length after the kit's cut, not the raw span's, so that check and the table judge a slice by
// the same figure.
int writtenLength (const take_slices::Span& span)
{
    return take_slices::kitSliceOf (span, false).length();
}

} // namespace

ExportOptions optionsOf (const take_slices::Span& span, const ExportOptions& options)
{
    // Built from fresh options, so loopStart stays -1 and a loop set on the take never reaches a
    // slice's file.
    const auto slice = take_slices::kitSliceOf (span, options.safeStart);
    ExportOptions sliceOptions;
    sliceOptions.end = slice.end;
    sliceOptions.safeStart = slice.safeStart;
    sliceOptions.milkyTracker = options.milkyTracker;
    return sliceOptions;
}

std::vector<take_slices::Span> spansToSave (const Take& take, const ExportOptions& options)
{
    const auto size = (int) take.sample.size();
    // A negative end means the take's end, and one beyond it is pulled back: with 1000 values,
    // 1200 gives 1000. An end of 0 is kept as 0.
    const auto end = options.end >= 0 ? juce::jmin (options.end, size) : size;
    return take_slices::spansOf (take.slices, take.playStart, end);
}

juce::String check (const Take& take, const std::vector<take_slices::Span>& spans)
{
    if (take.sample.empty())
        return "there is no take";

    if (spans.empty())
        return "there are no slices between START and END";

    for (size_t i = 0; i < spans.size(); ++i)
        if (writtenLength (spans[i]) < 2)
            return "slice " + numbered ((int) i + 1) + " is shorter than 2 values";

    return {};
}

juce::String sliceFileName (const juce::String& baseName, int number, SampleFileFormat format)
{
    return baseName + "_" + numbered (number) + extensionOf (format);
}

juce::File sliceFile (const juce::File& folder, const juce::String& baseName, int number, SampleFileFormat format)
{
    return folder.getChildFile (sliceFileName (baseName, number, format));
}

// The name carries no format, so kits of one base name share this table whatever format their
// slices have.
juce::File tableFile (const juce::File& folder, const juce::String& baseName)
{
    return folder.getChildFile (baseName + "_slices.txt");
}

juce::String table (const Take& take, const std::vector<take_slices::Span>& spans, const ExportOptions&)
{
    juce::String text;
    // TIME counts from START, as the tracker plays the take; IN TAKE from the take's first
    // value, as vexel-sample's --slices at: reads its times.
    text << "SLICE  FIRST  LENGTH  9XX       TIME       IN TAKE\n";

    for (size_t i = 0; i < spans.size(); ++i)
    {
        // Counted from START: with START at 1000, a slice at 5000 has FIRST 4000. At 8000 Hz its
        // TIME is 0.500 s and IN TAKE 0.625 s.
        const auto first = spans[i].start - take.playStart;
        const auto command = take_edits::sampleOffsetPage (first) >= 0 ? take_edits::sampleOffsetCommand (first) : juce::String ("past 9FF");
        // A take without a rate shows times of 0 instead of dividing by zero.
        const auto secondsOf = [&take] (int values) { return take.sampleRateHz > 0.0f ? values / (double) take.sampleRateHz : 0.0; };

        // The padding widths match the header's columns, so both must change together.
        text << numbered ((int) i + 1).paddedRight (' ', 7) << juce::String (first).paddedRight (' ', 7)
             << juce::String (writtenLength (spans[i])).paddedRight (' ', 8) << command.paddedRight (' ', 10)
             << (juce::String (secondsOf (first), 3) + " s").paddedRight (' ', 11) << juce::String (secondsOf (spans[i].start), 3) << " s\n";
    }

    return text;
}

namespace
{
// Slice i sits at index i and the table comes last; write relies on this order for its indexing
// and getLast().
juce::Array<juce::File> targetsOf (size_t slices, SampleFileFormat format, const juce::File& folder, const juce::String& baseName)
{
    juce::Array<juce::File> targets;

    for (size_t i = 0; i < slices; ++i)
        targets.add (sliceFile (folder, baseName, (int) i + 1, format));

    targets.add (tableFile (folder, baseName));
    return targets;
}
} // namespace

juce::Array<juce::File> existingKit (const juce::File& folder, const juce::String& baseName)
{
    juce::Array<juce::File> found;

    // Tries every possible number in each format, so a gap in the numbering does not hide later
    // files.
    for (int number = 1; number <= take_slices::maximumSlices; ++number)
        for (const auto format : { SampleFileFormat::iff, SampleFileFormat::wav, SampleFileFormat::raw })
            if (const auto file = sliceFile (folder, baseName, number, format); file.existsAsFile())
                found.add (file);

    if (const auto table = tableFile (folder, baseName); table.existsAsFile())
        found.add (table);

    return found;
}

juce::Array<juce::File> leftoversOf (size_t slices, SampleFileFormat format, const juce::File& folder, const juce::String& baseName)
{
    // Replacing eight IFF slices with five leaves 06 to 08; saving five as WAV instead leaves all
    // eight. The table is always a target, so it is never a leftover.
    auto leftovers = existingKit (folder, baseName);
    leftovers.removeValuesIn (targetsOf (slices, format, folder, baseName));
    return leftovers;
}

juce::String refusal (const Take& take, const ExportOptions& options, SampleFileFormat format, const juce::File& folder,
                      const juce::String& baseName, bool replace)
{
    const auto spans = spansToSave (take, options);

    if (auto why = check (take, spans); why.isNotEmpty())
        return why;

    if (! replace)
    {
        // Looks at the save's own targets first, and exists() also catches a folder bearing such a
        // name.
        for (const auto& target : targetsOf (spans.size(), format, folder, baseName))
            if (target.exists())
                return target.getFullPathName() + " exists (use --force to replace it)";

        // Catches files the save would not overwrite but whose table it would, such as KICK_01.iff
        // when saving WAVs.
        if (const auto kit = existingKit (folder, baseName); ! kit.isEmpty())
            return kit.getFirst().getFullPathName() + " exists (use --force to replace it)";
    }

    return {};
}

Result write (const Take& take, const ExportOptions& options, SampleFileFormat format, const juce::File& folder,
              const juce::String& baseName, bool replace)
{
    Result result;
    result.error = refusal (take, options, format, folder, baseName, replace);

    if (result.error.isNotEmpty())
        return result;

    const auto spans = spansToSave (take, options);
    const auto targets = targetsOf (spans.size(), format, folder, baseName);
    // Each slice is written from its own first value: one copy whose START moves.
    auto slice = take;

    for (size_t i = 0; i < spans.size(); ++i)
    {
        // Only START moves; the end in optionsOf still counts from the take's first value.
        slice.playStart = spans[i].start;

        if (! writeSampleFile (format, slice, targets[(int) i], optionsOf (spans[i], options)))
        {
            // Slices saved before the failure stay on disk and are listed in written.
            result.error = "slice " + numbered ((int) i + 1) + " not saved to " + targets[(int) i].getFullPathName() + reasonNotWritten (targets[(int) i]);
            return result;
        }

        result.written.add (targets[(int) i]);
    }

    // Made from the original take, because the copy's START now sits at the last slice and would
    // shift FIRST and TIME.
    const auto text = table (take, spans, options).toStdString();

    if (! replaceFileContents (targets.getLast(), text.data(), text.size()))
    {
        result.error = "the slices' table not saved to " + targets.getLast().getFullPathName() + reasonNotWritten (targets.getLast());
        return result;
    }

    result.written.add (targets.getLast());

    // Only once the new kit is whole: the old one's other files would disagree with its table.
    if (replace)
        for (const auto& leftover : leftoversOf (spans.size(), format, folder, baseName))
            if (! leftover.deleteFile())
                result.error = "the old kit's " + leftover.getFileName() + " not removed from " + folder.getFullPathName();

    // An error can accompany a complete written list: a leftover that could not be deleted does
    // not stop the loop, and the last such file is named.
    return result;
}
} // namespace slice_files
