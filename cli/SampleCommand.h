#pragma once

#include "Files/SampleFileWriters.h"
#include "Plugin/OfflineSampler.h"

#include <functional>
#include <ostream>

/** What `vexel-sample` was asked to do. */
struct SampleOptions
{
    enum class Action
    {
        convert,
        help,
        version,
        listNotes,
        /** --pitch: say each input's pitch, note and finetune; write nothing. */
        pitch
    };

    /** Edits on the sampled take, applied in this order: trim, normalise, fades, loop
        crossfade, safe start. */
    struct Edits
    {
        double trimStart = -1.0; // seconds into the take; -1 for its start
        double trimEnd = -1.0;   // seconds into the take; -1 for its end
        double fadeInMs = 0.0;
        double fadeOutMs = 0.0;
        double loopStart = -1.0; // seconds into the take; -1 for no loop
        double loopCrossfadeMs = 0.0;
        bool snap = false; // trim and loop points on the nearest zero crossing
        bool safeStart = false;
        bool milkyTracker = false;
    };

    /** --slices: the kept take cut into slices, written as numbered files beside the
        output, after the edits. */
    struct Slicing
    {
        enum class Kind
        {
            none,
            even,
            hits,
            at
        };

        Kind kind = Kind::none;
        int parts = 0;             // even: how many equal parts
        int sensitivity = 50;      // hits: 0..100, higher finds more
        std::vector<double> times; // at: seconds into the take
        bool grid = false;         // --9xx-grid: each slice on a multiple of 256 values from START
    };

    Action action = Action::convert;
    OfflineSampler::Settings settings;
    SampleFileFormat format = SampleFileFormat::iff;
    /** --format mod: a ProTracker module that plays the take (and its slices) instead of
        a sample file and a kit. */
    bool module = false;
    bool normalise = false;
    /** --retune: RETUNE the take before the other edits. */
    bool retune = false;
    Edits edits;
    Slicing slicing;
    bool force = false;
    /** HEAR's model for the preview (a HearModel::Choice); the 8-bit file never hears it. */
    int hear = 0;
    /** A 16-bit WAV at 48 kHz of the kept take as PLAY plays it; none when empty. */
    juce::File preview;
    juce::File output;
    juce::File outputDir;
    juce::StringArray inputs;
};

/** Reads the command line; false with one line naming the option and what is wrong. */
bool parseSampleOptions (const juce::StringArray& args, SampleOptions& options, juce::String& error);

/** The lower-case name --limit takes for a TrackerLimit: "protracker". */
juce::String trackerLimitName (int limit);

/** The file an input is written to: --output, else in --output-dir, else beside it. */
juce::File outputFileFor (const juce::File& input, const SampleOptions& options);

struct ConversionReport
{
    int noteIndex = 0;
    float rateHz = 0.0f;
    /** What the file holds: its count of values and where its loop starts in it (-1 for
        none); the count sampled until the edits. */
    int samples = 0;
    int loopStart = -1;
    /** --loop was given for a raw file, which carries none. */
    bool loopLeftOut = false;
    /** The loop came from the input file's own loop. */
    bool loopFromInput = false;
    /** Why the input file's loop was not kept, or empty. */
    juce::String inputLoopDropped;
    /** What --retune did: from which pitch to which note, and the values before and after. */
    juce::String retuned;
    double droppedSeconds = 0.0;
    /** The slice files written (the table last); none without --slices. */
    juce::Array<juce::File> sliceFiles;
    /** The edits could not be made on this take (out of its range): a usage error. */
    bool editsRefused = false;
};

/** Samples one input into `output`. Nothing is written when it fails; an existing file
    is replaced (atomically) only with --force. `progress` receives the share done.
*/
bool convertFile (const juce::File& input, const juce::File& output, const SampleOptions& options,
                  ConversionReport& report, juce::String& error, const std::function<void (double)>& progress = {});

/** The whole command: 0 when every input was written, 1 when any failed, 2 for a usage
    error (an option, or edits that do not fit a take). */
int runSampleCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);

/** The command from the program's own arguments (argv[1] on): an argument that is not
    UTF-8 text is a usage error, since the framework's strings cannot hold it. */
int runSampleCommand (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

/** argv[1] on as strings; false, with `error` naming the argument, when one is not UTF-8. */
bool argumentsFromUtf8 (int argc, const char* const* argv, juce::StringArray& args, juce::String& error);
