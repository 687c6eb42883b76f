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
const char* const limitNames[] = { "protracker", "oktalyzer", "octamed" };

const char* const helpText =
    "usage: vexel-sample [options] INPUT...\n"
    "Samples audio files as VEXEL SAMPLER would have recorded them live, into IFF 8SVX, raw or WAV files.\n"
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

bool parseNote (const juce::String& text, int& index)
{
    if (const auto named = noteIndexForName (text.toRawUTF8()); named >= 0)
        return (index = named), true;

    // Two digits at most: the framework's conversion overflows an int on long ones.
    if (text.isNotEmpty() && text.length() <= 2 && text.containsOnly ("0123456789") && text.getIntValue() < kNumNotes)
        return (index = text.getIntValue()), true;

    return false;
}

// A plain decimal number; empty text leaves `number` at -1 (not given).
bool readNumber (const juce::String& text, double& number)
{
    const auto trimmed = text.trim();
    number = -1.0;

    if (trimmed.isEmpty())
        return true;

    if (! trimmed.containsOnly (".0123456789") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.') || trimmed == ".")
        return false;

    // Hundreds of digits make an infinite double: no time the take could have.
    number = trimmed.getDoubleValue();
    return std::isfinite (number);
}

// A whole number in [minimum, maximum], of three digits at most.
bool readWhole (const juce::String& text, int minimum, int maximum, int& number)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    number = text.getIntValue();
    return number >= minimum && number <= maximum;
}

bool parseSlicing (const juce::String& value, SampleOptions::Slicing& slicing)
{
    using Kind = SampleOptions::Slicing::Kind;

    if (value.startsWith ("hits"))
    {
        slicing.kind = Kind::hits;
        return value == "hits" || (value.startsWith ("hits:") && readWhole (value.substring (5), 0, 100, slicing.sensitivity));
    }

    if (value.startsWith ("at:"))
    {
        slicing.kind = Kind::at;
        const auto times = juce::StringArray::fromTokens (value.substring (3), ",", "");

        for (const auto& time : times)
        {
            double seconds = -1.0;

            if (! readNumber (time, seconds) || seconds < 0.0)
                return false;

            slicing.times.push_back (seconds);
        }

        return ! slicing.times.empty() && (int) slicing.times.size() <= take_slices::maximumSlices;
    }

    slicing.kind = Kind::even;
    return readWhole (value, 2, take_slices::maximumSlices, slicing.parts);
}

bool parseValue (const juce::String& option, const juce::String& value, SampleOptions& options, juce::String& error)
{
    auto& settings = options.settings;
    auto& edits = options.edits;
    const auto bad = [&] (const juce::String& why) { return (error = option + ": " + why), false; };

    if (option == "--note")
        return parseNote (value, settings.noteIndex) || bad ("unknown note '" + value + "' (C1..B3, or 0..35)");

    if (option == "--clock")
    {
        if (! value.equalsIgnoreCase ("pal") && ! value.equalsIgnoreCase ("ntsc"))
            return bad ("'" + value + "' is neither pal nor ntsc");
        settings.pal = value.equalsIgnoreCase ("pal");
        return true;
    }

    if (option == "--gain")
    {
        // Checked before it is converted: the framework's conversion overflows an int on
        // an exponent of many digits.
        const auto trimmed = value.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789"))
            return bad ("'" + value + "' is not a gain from -64 to 64 dB");
        const auto db = trimmed.getFloatValue();
        if (db < -64.0f || db > 64.0f)
            return bad ("'" + value + "' is not a gain from -64 to 64 dB");
        settings.inputGainDb = db;
        return true;
    }

    if (option == "--limit")
    {
        for (int i = 0; i < 3; ++i)
            if (value.equalsIgnoreCase (limitNames[i]))
                return (settings.recLimit = i), true;
        return bad ("'" + value + "' is not protracker, oktalyzer or octamed");
    }

    if (option == "--trim")
    {
        const auto parts = juce::StringArray::fromTokens (value, ":", "");
        if (parts.size() != 2 || ! readNumber (parts[0], edits.trimStart) || ! readNumber (parts[1], edits.trimEnd))
            return bad ("'" + value + "' is not START:END in seconds (either may be left out)");
        if (edits.trimStart >= 0.0 && edits.trimEnd >= 0.0 && edits.trimStart >= edits.trimEnd)
            return bad ("START " + parts[0] + " is not before END " + parts[1]);
        return true;
    }

    if (option == "--fade-in" || option == "--fade-out" || option == "--loop-crossfade")
    {
        auto& ms = option == "--fade-in" ? edits.fadeInMs : (option == "--fade-out" ? edits.fadeOutMs : edits.loopCrossfadeMs);
        if (! readNumber (value, ms) || ms <= 0.0 || ms > 60000.0)
            return bad ("'" + value + "' is not a length from 0 to 60000 ms");
        return true;
    }

    if (option == "--loop")
        return (readNumber (value, edits.loopStart) && edits.loopStart >= 0.0) || bad ("'" + value + "' is not a time in seconds");

    if (option == "--format")
    {
        options.module = value.equalsIgnoreCase ("mod");

        if (options.module)
            return (options.format = SampleFileFormat::iff), true;

        for (const auto format : { SampleFileFormat::iff, SampleFileFormat::raw, SampleFileFormat::wav })
            if (value.equalsIgnoreCase (extensionOf (format).substring (1)))
                return (options.format = format), true;
        return bad ("'" + value + "' is not iff, raw, wav or mod");
    }

    if (option == "--slices")
        return parseSlicing (value, options.slicing) || bad ("'" + value + "' is not N (2..99), hits[:0..100] or at:SECONDS,SECONDS,...");

    if (option == "--hear")
        return (options.hear = HearModel::choiceNamed (value)) >= 0 || bad ("'" + value + "' is not off, a500, a500-led, a1200 or a1200-led");

    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    (option == "--output" ? options.output : (option == "--preview" ? options.preview : options.outputDir)) = path;
    return true;
}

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
    ~ProgressBar()
    {
        if (shown)
            std::fprintf (stderr, "\r%*s\r", 60, "");
    }

    void update (double share)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (! enabled || now - started < 2000.0 || now - lastDrawn < 200.0)
            return;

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
    double started = juce::Time::getMillisecondCounterHiRes();
    double lastDrawn = 0.0;
};

} // namespace

bool parseSampleOptions (const juce::StringArray& args, SampleOptions& options, juce::String& error)
{
    const juce::StringArray withValue { "--note", "--clock", "--gain", "--limit", "--format", "--output", "--output-dir",
                                        "--trim", "--fade-in", "--fade-out", "--loop", "--loop-crossfade", "--hear", "--preview",
                                        "--slices" };

    for (int i = 0; i < args.size(); ++i)
    {
        auto option = args[i];
        juce::String value;
        const auto hasInlineValue = option.startsWith ("--") && option.contains ("=");

        if (hasInlineValue)
        {
            value = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }

        if (withValue.contains (option))
        {
            if (! hasInlineValue && ++i >= args.size())
                return (error = option + ": a value is missing"), false;
            if (! parseValue (option, hasInlineValue ? value : args[i], options, error))
                return false;
        }
        else if (option == "--normalise" || option == "--normalize")
            options.normalise = true;
        else if (option == "--force")
            options.force = true;
        else if (option == "--safe-start")
            options.edits.safeStart = true;
        else if (option == "--milkytracker")
            options.edits.milkyTracker = true;
        else if (option == "--snap")
            options.edits.snap = true;
        else if (option == "--9xx-grid")
            options.slicing.grid = true;
        else if (option == "--retune")
            options.retune = true;
        else if (option == "--pitch")
            options.action = SampleOptions::Action::pitch;
        else if (option == "--help" || option == "-h")
            options.action = SampleOptions::Action::help;
        else if (option == "--version")
            options.action = SampleOptions::Action::version;
        else if (option == "--list-notes")
            options.action = SampleOptions::Action::listNotes;
        else if (option.startsWith ("-") && option != "-")
            return (error = option + ": unknown option (see --help)"), false;
        else
            options.inputs.add (option);
    }

    if ((options.action == SampleOptions::Action::convert || options.action == SampleOptions::Action::pitch) && options.inputs.isEmpty())
        return (error = "no input file (see --help)"), false;

    if (options.slicing.grid && options.slicing.kind == SampleOptions::Slicing::Kind::none)
        return (error = "--9xx-grid: moves slices, but --slices is not given"), false;

    if (options.preview != juce::File() && options.inputs.size() > 1)
        return (error = "--preview: names one file, but there are " + juce::String (options.inputs.size()) + " inputs"), false;

    if (options.output != juce::File() && options.inputs.size() > 1)
        return (error = "--output: names one file, but there are " + juce::String (options.inputs.size()) + " inputs (use --output-dir)"), false;

    return true;
}

juce::File outputFileFor (const juce::File& input, const SampleOptions& options)
{
    if (options.output != juce::File())
        return options.output;

    const auto name = input.getFileNameWithoutExtension() + (options.module ? juce::String (".mod") : extensionOf (options.format));
    return (options.outputDir != juce::File() ? options.outputDir : input.getParentDirectory()).getChildFile (name);
}

namespace
{
// The kept take as PLAY would sound on a 48 kHz device, through HEAR's model.
bool writePreview (const Take& take, int end, const SampleOptions& options)
{
    constexpr int previewRate = 48000;
    const auto heard = playback_preview::render (take, end, options.hear, previewRate);
    const auto wav = wav_encoding::encode16 (heard.data(), (int) heard.size(), previewRate);
    return ! wav.isEmpty() && (options.force || ! options.preview.exists()) && replaceFileContents (options.preview, wav.getData(), wav.getSize());
}

// --format mod: the module plays the take, its slices (sliced with --slices) as samples of
// their own or, with --9xx-grid, from the whole take's 9xx offsets.
bool writeModule (const Take& take, const ExportOptions& exportOptions, const SampleOptions& options, const juce::File& output,
                  ConversionReport& report, juce::String& error)
{
    juce::String refused;
    const auto bytes = module_file::encode (take, exportOptions, options.slicing.grid, output.getFileName(), refused);

    if (bytes.empty())
        return (report.editsRefused = true), (error = "--format mod: " + refused), false;

    if (! replaceFileContents (output, bytes.data(), bytes.size()))
        return (error = "cannot write " + output.getFullPathName() + reasonNotWritten (output)), false;

    report.samples = exportOptions.end - take.playStart;
    report.loopStart = exportOptions.loopStart < 0 ? -1 : exportOptions.loopStart - take.playStart;
    return true;
}
} // namespace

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
    const auto cutShort = sampler->limitReached() || sampler->framesFed < sampler->inputFrames;
    report.noteIndex = result.sampleNoteIndex;
    report.rateHz = result.sampleRateHz;
    report.samples = (int) result.sample.size();
    const auto recordedSeconds = result.sampleRateHz > 0.0f ? report.samples / (double) result.sampleRateHz : 0.0;
    report.droppedSeconds = cutShort ? juce::jmax (0.0, (double) sampler->inputFrames / sampler->inputSampleRate - recordedSeconds) : 0.0;

    if (report.samples < 2)
        return (error = "too short: it gives fewer than 2 samples at this note"), false;

    if (options.outputDir != juce::File() && ! options.outputDir.isDirectory() && ! options.outputDir.createDirectory())
        return (error = "cannot create " + options.outputDir.getFullPathName()), false;

    // The input's own loop is the take's, unless --loop names another.
    if (options.edits.loopStart < 0.0)
        sampler->takeInputLoop (result, report.inputLoopDropped);

    if (options.retune)
    {
        const auto pitch = PitchFinder::find (result.sample, 0, (int) result.sample.size(), result.sampleRateHz);

        if (! pitch.found)
            return (error = "--retune: the take has no pitch to retune"), false;

        const auto before = (int) result.sample.size();

        if (const auto why = take_tuning::retune (result, pitch.hz); why.isNotEmpty())
            return (error = "--retune: " + why), false;

        const auto note = (int) std::lround (take_tuning::midiOf (pitch.hz));
        report.retuned = "retuned from " + juce::String (pitch.hz, 2) + " Hz (" + take_tuning::describe (pitch).fromFirstOccurrenceOf ("PITCH ", false, false)
                         + ") to " + take_tuning::nameOf (note) + " (" + juce::String (take_tuning::hzOf (note), 2) + " Hz): " + juce::String (before)
                         + " -> " + juce::String (result.sample.size()) + " values";
    }

    ExportOptions exportOptions;
    EditOutcome outcome;
    if (const auto refused = applySampleEdits (result, options, exportOptions, outcome); refused.isNotEmpty())
        return (report.editsRefused = true), (error = refused), false;

    // After the edits: a usage error in them (a slice time outside the take) is said first.
    if (output.exists() && ! options.force)
        return (error = output.getFullPathName() + " exists (use --force to replace it)"), false;

    if (options.module)
        return writeModule (result, exportOptions, options, output, report, error);

    // The kit beside the file, named after it; checked before anything is written.
    const auto slicing = options.slicing.kind != SampleOptions::Slicing::Kind::none;
    const auto kitName = output.getFileNameWithoutExtension();

    if (slicing)
    {
        if (const auto why = slice_files::check (result, slice_files::spansToSave (result, exportOptions)); why.isNotEmpty())
            return (report.editsRefused = true), (error = "--slices: " + why), false;

        if (const auto why = slice_files::refusal (result, exportOptions, options.format, output.getParentDirectory(), kitName, options.force);
            why.isNotEmpty())
            return (error = why), false;
    }

    if (! writeSampleFile (options.format, result, output, exportOptions))
        return (error = "cannot write " + output.getFullPathName() + reasonNotWritten (output)), false;

    if (slicing)
    {
        const auto kit = slice_files::write (result, exportOptions, options.format, output.getParentDirectory(), kitName, options.force);
        report.sliceFiles = kit.written;

        if (kit.error.isNotEmpty())
            return (error = kit.error), false;
    }

    if (options.preview != juce::File() && ! writePreview (result, exportOptions.end, options))
        return (error = "cannot write the preview " + options.preview.getFullPathName()), false;

    // What the file holds, not what was sampled: the trimmed, even count and its loop.
    report.samples = exportOptions.end - result.playStart;
    report.loopStart = exportOptions.loopStart < 0 ? -1 : exportOptions.loopStart - result.playStart;
    report.loopLeftOut = options.format == SampleFileFormat::raw && options.edits.loopStart >= 0.0;
    report.loopFromInput = outcome.loopFromInput;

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

        if (pitch.found)
            out << " (" << juce::String (pitch.hz, 2) << " Hz): "
                << take_tuning::describe (take_tuning::advise (pitch.hz, take.sampleNoteIndex), take.sampleNoteIndex);

        out << "\n";
    }

    return failures == 0 ? 0 : 1;
}
} // namespace

bool argumentsFromUtf8 (int argc, const char* const* argv, juce::StringArray& args, juce::String& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const auto bytes = (int) std::strlen (argv[i]);

        // A string made of other bytes sends the framework's tokenising past its end.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], bytes))
        {
            error = "argument " + juce::String (i) + " is not UTF-8 text";
            return false;
        }

        args.add (juce::String::fromUTF8 (argv[i], bytes));
    }

    return true;
}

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

    auto failures = 0;
    auto refusals = 0;

    for (const auto& path : options.inputs)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const auto output = outputFileFor (input, options);
        ConversionReport report;
        ProgressBar bar (input.getFileName());

        if (! convertFile (input, output, options, report, error, [&bar] (double share) { bar.update (share); }))
        {
            err << "vexel-sample: " << path << ": " << error << "\n";
            ++(report.editsRefused ? refusals : failures);
            continue;
        }

        const auto seconds = [&report] (int values) { return juce::String (values / (double) report.rateHz, 2) + " s"; };
        out << output.getFileName() << ": " << noteNameFor (report.noteIndex) << ", " << (int) report.rateHz << " Hz, "
            << report.samples << " samples, " << seconds (report.samples);

        if (report.loopStart >= 0)
            out << ", loop from " << report.loopStart << " (" << seconds (report.loopStart) << ")" << (report.loopFromInput ? ", the input's own" : "");

        out << "\n";

        if (report.retuned.isNotEmpty())
            out << "  " << report.retuned << "\n";

        if (report.sliceFiles.size() > 1)
            out << report.sliceFiles[0].getFileName() << " .. " << report.sliceFiles[report.sliceFiles.size() - 2].getFileName() << ": "
                << report.sliceFiles.size() - 1 << " slices, listed in " << report.sliceFiles.getLast().getFileName() << "\n";

        if (report.inputLoopDropped.isNotEmpty())
            err << "vexel-sample: warning: " << path << ": " << report.inputLoopDropped << "; the file has no loop\n";

        if (report.loopLeftOut)
            err << "vexel-sample: warning: " << path << ": a raw file carries no loop; --loop was left out\n";

        if (report.droppedSeconds > 0.0)
            err << "vexel-sample: warning: " << path << ": the " << juce::String (limitNames[options.settings.recLimit]).toUpperCase()
                << " limit ended the sample; " << juce::String (report.droppedSeconds, 2) << " s of the input were dropped\n";
    }

    return refusals > 0 ? 2 : (failures == 0 ? 0 : 1);
}
