/*
 * Runs the command line from arguments to exit status: it prints information, says the pitch of
 * each input, or converts the inputs one after another. A conversion samples the input offline,
 * retunes the take if asked, applies the edits, then writes a module or a sample file with its
 * slices, and a preview last. The take and its export options are handed from step to step, so
 * each works on what the earlier ones left. Errors travel back as text, and a report collects what
 * the result line and the exit status need.
 */
#include "SampleCommand.h"

#include <cstring>

#include "SampleEdits.h"

#include "Files/FileReplacement.h"
#include "Files/ModuleFile.h"
#include "Files/SliceFiles.h"
#include "Files/WavEncoding.h"
#include "Plugin/PlaybackPreview.h"
#include "Take/TakeTuning.h"

#include <cmath>
#include <cstdio>

#if JUCE_WINDOWS
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
// The ranges and defaults in this text are written by hand and not taken from the parser, so a
// change to an option's check has to be repeated here.
const char* const helpText =
    "usage: vexel-sample [options] INPUT...\n"
    "Samples audio files as VEXEL SAMPLER would have recorded them live, into IFF 8SVX, raw or WAV files\n"
    "or ProTracker modules.\n"
    "  --note NOTE          C1..B3 as the note grid spells it, or 0..35 (default C2)\n"
    "  --clock pal|ntsc     video clock (default pal)\n"
    "  --gain DB            input gain, -64..64 dB (default 0)\n"
    "  --limit NAME         protracker, oktalyzer or octamed (default oktalyzer)\n"
    "  --format iff|raw|wav|mod output format (default iff); wav is 8-bit with its loop and note;\n"
    "                       mod a ProTracker module that plays the take, or its --slices\n"
    "  --output FILE        output file, for one input\n"
    "  --output-dir DIR     folder for the outputs (default: beside each input)\n"
    "  --force              replace existing output files\n"
    "A loop in the input (a WAV's smpl loop, an AIFF's sustain loop) becomes the file's loop.\n"
    "Edits on the sampled take, applied in this order: trim, normalise, fades, loop crossfade, safe start.\n"
    "  --trim START:END     keep START to END, in seconds into the take (either may be left out)\n"
    "  --normalise          bring the kept part's largest value to full scale\n"
    "  --fade-in MS         linear fade from silence over the kept part's first MS milliseconds\n"
    "  --fade-out MS        linear fade to silence over its last MS milliseconds\n"
    "  --loop START         IFF and WAV: loop from START (seconds into the take) to the end\n"
    "  --loop-crossfade MS  blend the last MS milliseconds before the end into those before the loop\n"
    "  --snap               move the --trim, --loop and slice points to the nearest zero crossing\n"
    "  --safe-start         zero the first two values of a file without a loop (ProTracker)\n"
    "  --milkytracker       files for MilkyTracker: an IFF or WAV loop where it reads one\n"
    "  --slices N           also write the kept take cut into N equal parts (2..99) as NAME_01, NAME_02, ...\n"
    "  --slices hits[:S]    ... cut on its hits, S the sensitivity 0..100 (default 50, higher finds more)\n"
    "  --slices at:T1,T2    ... cut at these times (seconds into the take), each a slice's first value\n"
    "                       beside the slices NAME_slices.txt lists each one's first value, length, 9xx and time\n"
    "  --9xx-grid           move each slice back to the multiple of 256 values from START at or before it (after --snap)\n"
    "  --preview FILE.wav   also write the kept take as PLAY sounds on a 48 kHz device (16-bit WAV)\n"
    "  --hear MODEL         the preview through the machine's output: off, a500, a500-led, a1200,\n"
    "                       a1200-led (default off); the 8-bit file is the same whatever it says\n"
    "  --retune             before the edits, resample the take so its pitch lands on the nearest note\n"
    "  --pitch              write nothing: say each input's pitch, the note to sample it at and the finetune\n"
    "  --list-notes         every note with its period and its PAL and NTSC rates\n"
    "  --version, --help\n";

// Asks about the stream's file descriptor; the two branches differ in the platform's names for the
// same calls.
bool isTerminal (std::FILE* stream)
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stream)) != 0;
#else
    return isatty (fileno (stream)) != 0;
#endif
}

// A progress bar on stderr, only on a terminal and only once a conversion takes a while.
struct ProgressBar
{
    explicit ProgressBar (const juce::String& name) : label (name),
                                                      enabled (isTerminal (stderr)) {}
    // Blanks the bar with 60 spaces and returns the cursor to the start of the line. A bar that
    // was never drawn prints nothing, which keeps redirected output free of control characters.
    ~ProgressBar()
    {
        if (shown)
            std::fprintf (stderr, "\r%*s\r", 60, "");
    }

    void update (double share)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Stays silent for the first two seconds, then redraws at most once in 200 ms however
        // often the conversion reports.
        if (! enabled || now - started < 2000.0 || now - lastDrawn < 200.0)
            return;

        // Both parts of the bar are string lengths, so the clamp matters: a share above 1 would
        // make 30 - filled negative and, as a size_t, enormous. A share of 0.5 draws 15 of each
        // character.
        const auto filled = juce::jlimit (0, 30, (int) (share * 30.0));
        std::fprintf (stderr, "\r[%s%s] %3d%% %s", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (30 - filled), '.').c_str(), (int) (share * 100.0), label.toRawUTF8());
        std::fflush (stderr);
        shown = true;
        lastDrawn = now;
    }

    juce::String label;
    bool enabled;
    bool shown = false;
    // Set when the bar is built, so the two seconds count from the start of this input.
    double started = juce::Time::getMillisecondCounterHiRes();
    double lastDrawn = 0.0;
};

} // namespace

namespace
{
// The kept take as PLAY would sound on a 48 kHz device, through HEAR's model.
bool writePreview (const Take& take, int end, const SampleOptions& options)
{
    constexpr int previewRate = 48000;
    const auto heard = playback_preview::render (take, end, options.hear, previewRate);
    const auto wav = wav_encoding::encode16 (heard.data(), (int) heard.size(), previewRate);
    // The existence check comes before the replacement, so without --force an earlier preview is
    // left untouched and the call returns false.
    return ! wav.isEmpty() && (options.force || ! options.preview.exists()) && replaceFileContents (options.preview, wav.getData(), wav.getSize());
}

// --format mod: the module plays the take, its slices (sliced with --slices) as samples of
// their own or, with --9xx-grid, from the whole take's 9xx offsets.
bool writeModule (const Take& take, const ExportOptions& exportOptions, const SampleOptions& options, const juce::File& output,
                  ConversionReport& report, juce::String& error)
{
    juce::String refused;
    const auto bytes = module_file::encode (take, exportOptions, options.slicing.grid, output.getFileName(), refused);

    // No bytes means the module was refused, with the reason in `refused`. editsRefused marks it
    // as a matter of the options given, which ends in exit status 2.
    if (bytes.empty())
        return (report.editsRefused = true), (error = "--format mod: " + refused), false;

    // A failed write leaves editsRefused unset and so counts as an ordinary failure, exit status
    // 1.
    if (! replaceFileContents (output, bytes.data(), bytes.size()))
        return (error = "cannot write " + output.getFullPathName() + reasonNotWritten (output)), false;

    return true;
}

// The sample file, and with --slices the kit beside it, named after it; the kit is checked
// before anything is written.
bool writeFileAndKit (const Take& take, const ExportOptions& exportOptions, const SampleOptions& options, const juce::File& output,
                      ConversionReport& report, juce::String& error)
{
    const auto slicing = options.slicing.kind != SampleOptions::Slicing::Kind::none;
    const auto kitName = output.getFileNameWithoutExtension();

    if (slicing)
    {
        // Slices that don't suit the take are a usage error, so this refusal sets editsRefused.
        // The one below, which also depends on the folder, the kit's name and --force, does not.
        if (const auto why = slice_files::check (take, slice_files::spansToSave (take, exportOptions)); why.isNotEmpty())
            return (report.editsRefused = true), (error = "--slices: " + why), false;

        if (const auto why = slice_files::refusal (take, exportOptions, options.format, output.getParentDirectory(), kitName, options.force);
            why.isNotEmpty())
            return (error = why), false;
    }

    // The whole sample goes first; if it can't be written, no slice is attempted. A kit that fails
    // afterwards leaves this file in place.
    if (! writeSampleFile (options.format, take, output, exportOptions))
        return (error = "cannot write " + output.getFullPathName() + reasonNotWritten (output)), false;

    if (slicing)
    {
        const auto kit = slice_files::write (take, exportOptions, options.format, output.getParentDirectory(), kitName, options.force);
        report.sliceFiles = kit.written;

        if (kit.error.isNotEmpty())
            return (error = kit.error), false;
    }

    return true;
}

} // namespace

// Takes one input through to its files. It returns false with `error` set at the first step that
// fails; the report is then filled only as far as that step, and files already written stay.
bool convertFile (const juce::File& input, const juce::File& output, const SampleOptions& options,
                  ConversionReport& report, juce::String& error, const std::function<void (double)>& progress)
{
    // Sampling a WAV into WAV beside it would otherwise replace the input itself.
    if (output == input)
        return (error = "the output would replace the input (use --output or --output-dir)"), false;

    const auto sampler = OfflineSampler::sampleFile (input, options.settings, error, progress);
    if (sampler == nullptr)
        return false;

    auto result = sampler->finish();
    // The take is short of the input when the limit was reached or when some input frames were
    // never fed.
    const auto cutShort = sampler->limitReached() || sampler->framesFed < sampler->inputFrames;
    report.noteIndex = result.sampleNoteIndex;
    report.rateHz = result.sampleRateHz;
    report.samples = (int) result.sample.size();
    // Guards the division: a take without a rate counts as zero seconds long.
    const auto recordedSeconds = result.sampleRateHz > 0.0f ? report.samples / (double) result.sampleRateHz : 0.0;
    // The input's length less the take's: 441000 frames at 44100 Hz are 10 s, so a take of 8 s
    // dropped 2 s. The clamp keeps rounding from giving a negative length.
    report.droppedSeconds = cutShort ? juce::jmax (0.0, (double) sampler->inputFrames / sampler->inputSampleRate - recordedSeconds) : 0.0;

    if (report.samples < 2)
        return (error = "too short: it gives fewer than 2 samples at this note"), false;

    // The folder is made only now, so an input that can't be read or is too short doesn't leave an
    // empty one behind.
    if (options.outputDir != juce::File() && ! options.outputDir.isDirectory() && ! options.outputDir.createDirectory())
        return (error = "cannot create " + options.outputDir.getFullPathName()), false;

    // The input's own loop is the take's, unless --loop names another.
    if (options.edits.loopStart < 0.0)
        sampler->takeInputLoop (result, report.inputLoopDropped);

    // Has to come before the edits, which then trim, fade and loop the resampled values.
    if (options.retune)
    {
        const auto pitch = PitchFinder::find (result.sample, 0, (int) result.sample.size(), result.sampleRateHz);

        if (! pitch.found)
            return (error = "--retune: the take has no pitch to retune"), false;

        // Kept for the message, since retune changes the take in place.
        const auto before = (int) result.sample.size();

        if (const auto why = take_tuning::retune (result, pitch.hz); why.isNotEmpty())
            return (error = "--retune: " + why), false;

        // The nearest whole note: 68.94 rounds to 69. The message gives both its name and its
        // exact frequency.
        const auto note = (int) std::lround (take_tuning::midiOf (pitch.hz));
        report.retuned = "retuned from " + juce::String (pitch.hz, 2) + " Hz (" + take_tuning::describe (pitch).fromFirstOccurrenceOf ("PITCH ", false, false)
                         + ") to " + take_tuning::nameOf (note) + " (" + juce::String (take_tuning::hzOf (note), 2) + " Hz): " + juce::String (before)
                         + " -> " + juce::String (result.sample.size()) + " values";
    }

    ExportOptions exportOptions;
    EditOutcome outcome;
    // Fills exportOptions with the end and loop that the writers and the report below rely on, so
    // nothing may be written before it.
    if (const auto refused = applySampleEdits (result, options, exportOptions, outcome); refused.isNotEmpty())
        return (report.editsRefused = true), (error = refused), false;

    // After the edits: a usage error in them (a slice time outside the take) is said first.
    if (output.exists() && ! options.force)
        return (error = output.getFullPathName() + " exists (use --force to replace it)"), false;

    // A module holds its slices inside the one file; the other formats get them as separate files
    // beside the output.
    const auto written = options.module ? writeModule (result, exportOptions, options, output, report, error)
                                        : writeFileAndKit (result, exportOptions, options, output, report, error);

    if (! written)
        return false;

    // Written last, so a preview that fails makes the conversion fail although the output file is
    // already there.
    if (options.preview != juce::File() && ! writePreview (result, exportOptions.end, options))
        return (error = "cannot write the preview " + options.preview.getFullPathName()), false;

    // What the file holds, not what was sampled: the trimmed, even count and its loop.
    report.samples = exportOptions.end - result.playStart;
    // Positions in the take become positions in the file. With playStart 1000, end 9000 and a loop
    // at 5000, the file has 8000 values and loops from 4000. "No loop" stays -1 and is not
    // shifted.
    report.loopStart = exportOptions.loopStart < 0 ? -1 : exportOptions.loopStart - result.playStart;
    // Concerns a loop asked for with --loop; the input's own loop doesn't raise this warning.
    report.loopLeftOut = options.format == SampleFileFormat::raw && options.edits.loopStart >= 0.0;
    report.loopFromInput = outcome.loopFromInput;

    // Copied only when there is something to say, so that a reason takeInputLoop gave earlier
    // isn't wiped by an empty one.
    if (outcome.inputLoopDropped.isNotEmpty())
        report.inputLoopDropped = outcome.inputLoopDropped;

    return true;
}

namespace
{
// --pitch: each input sampled as it would be, its pitch said; nothing is written.
int sayPitches (const SampleOptions& options, std::ostream& out, std::ostream& err)
{
    auto failures = 0;

    for (const auto& path : options.inputs)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        juce::String error;
        const auto sampler = OfflineSampler::sampleFile (input, options.settings, error, {});

        if (sampler == nullptr)
        {
            err << "vexel-sample: " << path << ": " << error << "\n";
            ++failures;
            continue;
        }

        const auto take = sampler->finish();
        const auto pitch = PitchFinder::find (take.sample, 0, (int) take.sample.size(), take.sampleRateHz);
        out << input.getFileName() << ": " << take_tuning::describe (pitch);

        // The advice needs a frequency; without one the line ends after the description.
        if (pitch.found)
            out << " (" << juce::String (pitch.hz, 2) << " Hz): "
                << take_tuning::describe (take_tuning::advise (pitch.hz, take.sampleNoteIndex), take.sampleNoteIndex);

        out << "\n";
    }

    // One failed input is enough for status 1, even if the others were answered.
    return failures == 0 ? 0 : 1;
}
} // namespace

// Turns the raw arguments into strings and hands them to the overload below. Text that isn't UTF-8
// counts as a usage error, status 2.
int runSampleCommand (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    juce::String error;

    if (! argumentsFromUtf8 (argc, argv, args, error))
    {
        err << "vexel-sample: " << error << "\n";
        return 2;
    }

    return runSampleCommand (args, out, err);
}

// Returns 0 when everything worked, 1 when an input failed and 2 for a usage error, whether found
// while parsing or while applying the edits.
int runSampleCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    SampleOptions options;
    juce::String error;

    if (! parseSampleOptions (args, options, error))
    {
        err << "vexel-sample: " << error << "\n";
        return 2;
    }

    if (options.action == SampleOptions::Action::help)
        return (out << helpText), 0;

    if (options.action == SampleOptions::Action::version)
        return (out << "vexel-sample " << VEXEL_VERSION << " (VEXEL SAMPLER, QUILLMOTH)\n"), 0;

    if (options.action == SampleOptions::Action::listNotes)
    {
        // The heading is spaced to match the padding below: 5 + 1 + 4 + 7 characters up to the
        // period, then 12 for each rate.
        out << "index note period      PAL Hz     NTSC Hz\n";
        for (int i = 0; i < kNumNotes; ++i)
            out << juce::String (i).paddedLeft (' ', 5) << " " << juce::String (noteNameFor (i)).paddedRight (' ', 4)
                << juce::String (kPeriodTable[(size_t) i]).paddedLeft (' ', 7)
                << juce::String (rateForNote (i, true), 2).paddedLeft (' ', 12)
                << juce::String (rateForNote (i, false), 2).paddedLeft (' ', 12) << "\n";
        return 0;
    }

    if (options.action == SampleOptions::Action::pitch)
        return sayPitches (options, out, err);

    // Kept apart because they lead to different exit statuses.
    auto failures = 0;
    auto refusals = 0;

    for (const auto& path : options.inputs)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const auto output = outputFileFor (input, options);
        ConversionReport report;
        // One bar per input, so its two-second wait starts afresh each time. It outlives the
        // convertFile call, whose callback holds it by reference.
        ProgressBar bar (input.getFileName());

        if (! convertFile (input, output, options, report, error, [&bar] (double share) { bar.update (share); }))
        {
            err << "vexel-sample: " << path << ": " << error << "\n";
            // Picks the counter to raise: refused options on one side, files that failed on the
            // other. The loop then goes on with the next input.
            ++(report.editsRefused ? refusals : failures);
            continue;
        }

        const auto seconds = [&report] (int values) { return juce::String (values / (double) report.rateHz, 2) + " s"; };
        out << output.getFileName() << ": " << noteNameFor (report.noteIndex) << ", " << (int) report.rateHz << " Hz, "
            << report.samples << " samples, " << seconds (report.samples);

        // Zero is a real loop start, so only a negative value means there is no loop.
        if (report.loopStart >= 0)
            out << ", loop from " << report.loopStart << " (" << seconds (report.loopStart) << ")" << (report.loopFromInput ? ", the input's own" : "");

        out << "\n";

        if (report.retuned.isNotEmpty())
            out << "  " << report.retuned << "\n";

        // The last entry is the text list, not a slice. Four slices make five entries: the first
        // is at 0, the last slice at size - 2 = 3, and the count is size - 1. Without --slices the
        // array is empty and nothing is printed.
        if (report.sliceFiles.size() > 1)
            out << report.sliceFiles[0].getFileName() << " .. " << report.sliceFiles[report.sliceFiles.size() - 2].getFileName() << ": "
                << report.sliceFiles.size() - 1 << " slices, listed in " << report.sliceFiles.getLast().getFileName() << "\n";

        // This and the warnings below go to the error stream but leave the counters alone, so a
        // file written with a warning still counts as a success.
        if (report.inputLoopDropped.isNotEmpty())
            err << "vexel-sample: warning: " << path << ": " << report.inputLoopDropped << "; the file has no loop\n";

        if (report.loopLeftOut)
            err << "vexel-sample: warning: " << path << ": a raw file carries no loop; --loop was left out\n";

        if (report.droppedSeconds > 0.0)
            err << "vexel-sample: warning: " << path << ": the " << trackerLimitName (options.settings.recLimit).toUpperCase()
                << " limit ended the sample; " << juce::String (report.droppedSeconds, 2) << " s of the input were dropped\n";
    }

    // A refusal outranks a failure: one refused input among three failed ones still gives 2.
    return refusals > 0 ? 2 : (failures == 0 ? 0 : 1);
}
