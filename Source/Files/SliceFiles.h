#pragma once

#include "SampleFileWriters.h"
#include "Take/TakeSlices.h"

#include <juce_core/juce_core.h>

#include <vector>

struct Take;

/** A take's slices saved as a kit: each slice its own file, numbered, and a text table
    beside them. The window's SAVE SLICES and vexel-sample's --slices both write through
    here, so that both give the same bytes. */
namespace slice_files
{
struct Result
{
    /** The files written, in slice order (the table last). */
    juce::Array<juce::File> written;
    /** Empty when every file was written; otherwise what failed, naming the slice. */
    juce::String error;
};

/** The slices a save writes: the take's points cut from START to `options.end`. */
std::vector<take_slices::Span> spansToSave (const Take& take, const ExportOptions& options);

/** The options slice `span`'s file is written with: a one-shot cut as the kit's rule
    cuts it, with the take's SAFE START and MILKY. Its values start at span.start. */
ExportOptions optionsOf (const take_slices::Span& span, const ExportOptions& options);

/** Why these slices cannot be saved (none, or one shorter than 2 values once cut to an
    even count), or an empty string. */
juce::String check (const Take& take, const std::vector<take_slices::Span>& spans);

/** A slice's number as the kit writes it: "01". */
juce::String numbered (int number);

/** The name of slice `number` (from 1) of a kit named `baseName`: "KICK_01.iff". */
juce::String sliceFileName (const juce::String& baseName, int number, SampleFileFormat format);

/** Slice `number` (from 1) of a kit named `baseName` in `folder`. */
juce::File sliceFile (const juce::File& folder, const juce::String& baseName, int number, SampleFileFormat format);
/** The table beside the slices: "KICK_slices.txt". */
juce::File tableFile (const juce::File& folder, const juce::String& baseName);

/** The table: for each slice its number, first value and time counted from START (where
    the whole take's file starts), its length in the file and the 9xx command that starts
    the whole take's file at or just before it ("past 9FF" where no 9xx reaches). */
juce::String table (const Take& take, const std::vector<take_slices::Span>& spans, const ExportOptions& options);

/** The files of a kit named `baseName` in `folder` that exist: its numbered slices in any
    of the formats (they share one table) and its table. */
juce::Array<juce::File> existingKit (const juce::File& folder, const juce::String& baseName);

/** Of those, the ones a kit of `slices` slices in `format` would not write over: what
    replacing the kit removes, so that the files and the table beside them agree. */
juce::Array<juce::File> leftoversOf (size_t slices, SampleFileFormat format, const juce::File& folder, const juce::String& baseName);

/** Why the kit cannot be written: check()'s reasons, or (without `replace`) a file of
    a kit of that name that exists already. Empty when it can. */
juce::String refusal (const Take& take, const ExportOptions& options, SampleFileFormat format, const juce::File& folder,
                      const juce::String& baseName, bool replace);

/** Writes every slice, one-shot, with the options' SAFE START and MILKY, then the table,
    then (with `replace`) removes the leftovers of the kit it replaced. Nothing is written
    when check() refuses, or (without `replace`) when a file of a kit of that name exists
    already. Each file is written whole or not at all; a failed one stops the save there
    and is named in the error. */
Result write (const Take& take, const ExportOptions& options, SampleFileFormat format, const juce::File& folder,
              const juce::String& baseName, bool replace);
} // namespace slice_files
