// vexel-sample's command line read into its options: every option, its value and what is
// wrong with it, said in one line.

#include "SampleCommand.h"

namespace
{
// The position in this array is the number kept in settings.recLimit: --limit stores the index and
// trackerLimitName reads it back, so a new order here changes which limit a name selects.
const char* const limitNames[] = { "protracker", "oktalyzer", "octamed" };

// Tries the text as a note name first and as a plain index second; `index` keeps its old value
// when neither fits.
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

    // Signs and exponents are refused here, so a given number can't be negative and -1 is free to
    // mean "not given". "1.2.3" fails because its first and last points differ.
    if (! trimmed.containsOnly (".0123456789") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.') || trimmed == ".")
        return false;

    // Hundreds of digits make an infinite double: no time the take could have.
    number = trimmed.getDoubleValue();
    return std::isfinite (number);
}

// A whole number in [minimum, maximum], of three digits at most.
bool readWhole (const juce::String& text, int minimum, int maximum, int& number)
{
    // The length is checked before the conversion, so a long row of digits never reaches it.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    number = text.getIntValue();
    return number >= minimum && number <= maximum;
}

// Tells the three forms apart by their prefix, and whatever has neither prefix must be a count of
// equal parts. The kind is set before the rest is checked, which does no harm because a false
// return ends the whole parse.
bool parseSlicing (const juce::String& value, SampleOptions::Slicing& slicing)
{
    using Kind = SampleOptions::Slicing::Kind;

    if (value.startsWith ("hits"))
    {
        slicing.kind = Kind::hits;
        // "hits" alone leaves the sensitivity at its default; "hits:70" reads the "70" after the
        // five characters of the prefix.
        return value == "hits" || (value.startsWith ("hits:") && readWhole (value.substring (5), 0, 100, slicing.sensitivity));
    }

    if (value.startsWith ("at:"))
    {
        slicing.kind = Kind::at;
        const auto times = juce::StringArray::fromTokens (value.substring (3), ",", "");

        for (const auto& time : times)
        {
            double seconds = -1.0;

            // readNumber accepts empty text as -1, so the sign test is what refuses the gap in
            // "at:0.5,,1".
            if (! readNumber (time, seconds) || seconds < 0.0)
                return false;

            slicing.times.push_back (seconds);
        }

        // "at:" with nothing after it yields no tokens at all and is refused here, not in the
        // loop.
        return ! slicing.times.empty() && (int) slicing.times.size() <= take_slices::maximumSlices;
    }

    slicing.kind = Kind::even;
    return readWhole (value, 2, take_slices::maximumSlices, slicing.parts);
}

// Checks one option's value and stores it in `options`. The branches return true once the value is
// stored; on a false return `error` holds the one line to show, and `options` may be partly
// changed.
bool parseValue (const juce::String& option, const juce::String& value, SampleOptions& options, juce::String& error)
{
    auto& settings = options.settings;
    auto& edits = options.edits;
    // Returns false after setting the error, so that a branch can end in `check || bad (...)`.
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
        // "1.5:" splits into "1.5" and an empty part, which readNumber turns into -1: an open end.
        // A value without a colon gives one part and is refused.
        const auto parts = juce::StringArray::fromTokens (value, ":", "");
        if (parts.size() != 2 || ! readNumber (parts[0], edits.trimStart) || ! readNumber (parts[1], edits.trimEnd))
            return bad ("'" + value + "' is not START:END in seconds (either may be left out)");
        // The order can be judged only when both ends are given. "2:2" is refused too, as it would
        // keep nothing.
        if (edits.trimStart >= 0.0 && edits.trimEnd >= 0.0 && edits.trimStart >= edits.trimEnd)
            return bad ("START " + parts[0] + " is not before END " + parts[1]);
        return true;
    }

    if (option == "--fade-in" || option == "--fade-out" || option == "--loop-crossfade")
    {
        auto& ms = option == "--fade-in" ? edits.fadeInMs : (option == "--fade-out" ? edits.fadeOutMs : edits.loopCrossfadeMs);
        // An empty value passes readNumber as -1, so the lower bound is what catches it.
        if (! readNumber (value, ms) || ms <= 0.0 || ms > 60000.0)
            return bad ("'" + value + "' is not a length from 0 to 60000 ms");
        return true;
    }

    // Zero is a valid start and loops from the take's beginning; the sign test turns away empty
    // text, which reads as -1.
    if (option == "--loop")
        return (readNumber (value, edits.loopStart) && edits.loopStart >= 0.0) || bad ("'" + value + "' is not a time in seconds");

    if (option == "--format")
    {
        // Assigned on each --format, so the last one given wins: "--format mod --format wav" ends
        // as a WAV file, not a module.
        options.module = value.equalsIgnoreCase ("mod");

        // The format is set for a module too, so that a "raw" from an earlier --format doesn't
        // linger and make convertFile report the loop as left out.
        if (options.module)
            return (options.format = SampleFileFormat::iff), true;

        // The names compared are the file extensions without their leading dot.
        for (const auto format : { SampleFileFormat::iff, SampleFileFormat::raw, SampleFileFormat::wav })
            if (value.equalsIgnoreCase (extensionOf (format).substring (1)))
                return (options.format = format), true;
        return bad ("'" + value + "' is not iff, raw, wav or mod");
    }

    if (option == "--slices")
        return parseSlicing (value, options.slicing) || bad ("'" + value + "' is not N (2..99), hits[:0..100] or at:SECONDS,SECONDS,...");

    if (option == "--hear")
        return (options.hear = HearModel::choiceNamed (value)) >= 0 || bad ("'" + value + "' is not off, a500, a500-led, a1200 or a1200-led");

    // Whatever gets this far is taken as a path, and as --output-dir unless it is one of the other
    // two. A new option with a value therefore needs its own branch above. An absolute path stays
    // as it is; a relative one starts at the working directory.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    (option == "--output" ? options.output : (option == "--preview" ? options.preview : options.outputDir)) = path;
    return true;
}

} // namespace

juce::String trackerLimitName (int limit)
{
    // A limit out of range is clamped to the first or last name, so the array is never read
    // outside its three entries.
    return limitNames[juce::jlimit (0, 2, limit)];
}

// Reads the arguments from left to right and stops at the first error. Checks that involve several
// options wait until the end, so the order in which the options are given doesn't matter to them.
bool parseSampleOptions (const juce::StringArray& args, SampleOptions& options, juce::String& error)
{
    // The options listed here take a value, either after "=" or as the next argument; each also
    // has to be handled in parseValue.
    const juce::StringArray withValue { "--note", "--clock", "--gain", "--limit", "--format", "--output", "--output-dir",
                                        "--trim", "--fade-in", "--fade-out", "--loop", "--loop-crossfade", "--hear", "--preview",
                                        "--slices" };

    for (int i = 0; i < args.size(); ++i)
    {
        auto option = args[i];
        juce::String value;
        // Only arguments that begin with "--" are split, so an input file called "a=b.wav" stays
        // whole.
        const auto hasInlineValue = option.startsWith ("--") && option.contains ("=");

        if (hasInlineValue)
        {
            // Cuts at the first "=" alone: "--output=a=b.iff" names the file "a=b.iff".
            value = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }

        if (withValue.contains (option))
        {
            // Steps on to the next argument only when there is no inline value. That argument is
            // taken whatever it begins with, which is what lets "--gain -6" work.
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

    // Help, version and the note list work without an input; converting and --pitch can't.
    if ((options.action == SampleOptions::Action::convert || options.action == SampleOptions::Action::pitch) && options.inputs.isEmpty())
        return (error = "no input file (see --help)"), false;

    if (options.slicing.grid && options.slicing.kind == SampleOptions::Slicing::Kind::none)
        return (error = "--9xx-grid: moves slices, but --slices is not given"), false;

    // A default-constructed File stands for "not given", here and in the --output check below.
    if (options.preview != juce::File() && options.inputs.size() > 1)
        return (error = "--preview: names one file, but there are " + juce::String (options.inputs.size()) + " inputs"), false;

    if (options.output != juce::File() && options.inputs.size() > 1)
        return (error = "--output: names one file, but there are " + juce::String (options.inputs.size()) + " inputs (use --output-dir)"), false;

    return true;
}

// --output wins over --output-dir, which wins over the input's own folder. With --format mod and
// neither of them, "drums/kick.wav" becomes "drums/kick.mod".
juce::File outputFileFor (const juce::File& input, const SampleOptions& options)
{
    if (options.output != juce::File())
        return options.output;

    const auto name = input.getFileNameWithoutExtension() + (options.module ? juce::String (".mod") : extensionOf (options.format));
    return (options.outputDir != juce::File() ? options.outputDir : input.getParentDirectory()).getChildFile (name);
}

// Skips argv[0], the program's name. On failure `args` still holds the arguments before the bad
// one, and the error gives that one's position because its bytes can't be shown as text.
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
