#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct Take;
class TakeTools;

/** The default sample name of a note: "SMPL_" + note name with "#" spelled "S". */
juce::String makeSampleFileName (int noteIndex);

/** The files a take is saved as. */
enum class SampleFileFormat
{
    iff,
    raw,
    wav
};

/** What a file of this format is named with beside its name: ".iff", ".raw", ".wav". */
juce::String extensionOf (SampleFileFormat format);

/** The MIDI note a file names as the one it was sampled at: C2 is 60 (C1 48, B3 83). */
int midiUnityNote (int noteIndex);

/** What a save may do beyond writing the take from START to its end. The defaults write
    exactly that. */
struct ExportOptions
{
    /** One past the last value written; -1 for the take's end. */
    int end = -1;
    /** Where the loop starts in the take, between START and END; -1 for no loop. IFF and
        WAV files carry it, an even count of values from START (moved back one where it
        is odd). */
    int loopStart = -1;
    /** With no loop: the first two values written are 0, since ProTracker-style players
        repeat a one-shot sample's first word after it ends. */
    bool safeStart = false;
    /** Files as MilkyTracker reads them, for MilkyTracker: a looped IFF with the loop
        start in repeatHiSamples and its length in samplesPerHiCycle, a WAV with the
        `smpl` loop's end one past its last value. */
    bool milkyTracker = false;
};

/** The options a save in this format uses: a raw file carries no loop, so it is a file
    without one (SAFE START applies) and a loop never refuses it. */
ExportOptions optionsForFormat (ExportOptions options, SampleFileFormat format);

/** The options the window saves with: END, the loop and the switches while the edit
    tools are open, the defaults while they are closed. */
ExportOptions exportOptionsFor (const Take& take, const TakeTools& tools);

/** Why a save with these options cannot be made (fewer than 2 values, markers crossing,
    a loop shorter than 2 values), or an empty string. */
juce::String checkExport (const Take& take, const ExportOptions& options);

/** Writes the take from its START as an IFF 8SVX file.
    Returns false, without touching the target, when fewer than 2 samples are left to
    export, and false when the write fails (an existing target then keeps its content).
*/
bool writeIffFile (const Take& take, const juce::File& target, const ExportOptions& options = {});

/** Writes the same span as writeIffFile as bare signed 8-bit bytes; the loop is left
    out (optionsForFormat). */
bool writeRawFile (const Take& take, const juce::File& target, const ExportOptions& options = {});

/** Writes the same span as writeIffFile as an unsigned 8-bit mono WAV at the rate the
    IFF header gives, with a `smpl` chunk: the take's note as the MIDI unity note, the
    period, and the loop from its start to the last value written. */
bool writeWavFile (const Take& take, const juce::File& target, const ExportOptions& options = {});

/** The values a save with these options writes (SAFE START applied) and where its loop
    starts in them, -1 for none: what every format holds of the take. No values when
    checkExport refuses. */
struct WrittenValues
{
    std::vector<int8_t> values;
    int loopOffset = -1;
};

WrittenValues writtenValuesOf (const Take& take, const ExportOptions& options);

/** The writer of the format, with the options that format takes (optionsForFormat). */
bool writeSampleFile (SampleFileFormat format, const Take& take, const juce::File& target, const ExportOptions& options);

/** Length of the fixed IFF 8SVX header that precedes the sample bytes. */
constexpr int kIffHeaderSize = 104;
