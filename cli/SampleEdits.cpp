#include "SampleEdits.h"

#include "Take/HitFinder.h"
#include "Take/TakeEdits.h"
#include "Take/TakeSlices.h"

namespace
{
int valuesAt (double seconds, float rateHz)
{
    return juce::roundToInt (seconds * (double) rateHz);
}

// A time on the take: false when it lies past the take's end, which also keeps a huge
// number of seconds from wrapping round when it becomes a count of values.
bool onTheTake (double seconds, float rateHz, int size)
{
    return seconds * (double) rateHz < (double) size + 0.5;
}

struct Part
{
    int start = 0;
    int end = 0;
    int loopStart = -1;
};

// START, END and the loop in values, from the options or the input's loop, snapped when
// asked for; empty when they lie on the take, else why not.
juce::String findPart (const Take& take, const SampleOptions& options, Part& part, EditOutcome& outcome)
{
    const auto& edits = options.edits;
    const auto rate = take.sampleRateHz;
    const auto size = (int) take.sample.size();
    const auto seconds = [rate] (int values) { return juce::String (values / (double) rate, 3) + " s"; };
    const auto tooLong = [&] (const char* option) { return juce::String (option) + ": the take is only " + seconds (size) + " long"; };
    const auto snapped = [&] (int position, int from, int to, int evenFrom = -1) {
        return edits.snap ? take_edits::nearestZeroCrossing (take.sample, position, from, to, evenFrom) : position;
    };

    if (! onTheTake (edits.trimStart, rate, size) || ! onTheTake (edits.trimEnd, rate, size))
        return tooLong ("--trim");

    // A raw file carries no loop, so its loop is never a reason to refuse one.
    const auto loopGiven = edits.loopStart >= 0.0 && (options.format != SampleFileFormat::raw || onTheTake (edits.loopStart, rate, size));

    if (loopGiven && ! onTheTake (edits.loopStart, rate, size))
        return tooLong ("--loop");

    const auto inputEnd = take.loopOn && take.end >= 0 ? take.end : size;
    part.start = edits.trimStart < 0.0 ? 0 : snapped (valuesAt (edits.trimStart, rate), 0, size);
    // END at an even count from START, so the part written ends on its crossing.
    part.end = edits.trimEnd < 0.0 ? inputEnd : snapped (valuesAt (edits.trimEnd, rate), 0, size, part.start);

    if (part.start >= size || part.end > size)
        return tooLong ("--trim");

    if (loopGiven)
        part.loopStart = snapped (valuesAt (edits.loopStart, rate), part.start, part.end, part.start);
    else if (take.loopOn && edits.loopStart < 0.0)
    {
        // The input's loop, unless the trim leaves it out.
        if (take.loopStart >= part.start && take.loopStart + 2 <= take_edits::writtenEnd (part.start, part.end))
            part.loopStart = take.loopStart;
        else
        {
            outcome.inputLoopDropped = "the file's loop lies outside --trim";
            part.end = edits.trimEnd < 0.0 ? size : part.end;
        }
    }

    part.end = take_edits::writtenEnd (part.start, part.end);
    part.loopStart = part.loopStart < 0 ? -1 : take_edits::evenLoopStart (part.start, part.loopStart);

    if (auto why = take_edits::checkPart (size, part.start, part.end); why.isNotEmpty())
        return "--trim: " + why;

    return {};
}
// The slice points --slices asks for on the kept part [start, end) of the edited values,
// snapped and put on the 9xx grid as asked; empty when they fit, else which one does not.
juce::String findSlices (Take& take, const SampleOptions& options, int start, int end)
{
    using Kind = SampleOptions::Slicing::Kind;
    const auto& slicing = options.slicing;
    std::vector<int> points;

    if (slicing.kind == Kind::even)
        points = take_slices::even (start, end, slicing.parts);
    else if (slicing.kind == Kind::hits)
        points = HitFinder::find (take.sample, start, end, take.sampleRateHz, slicing.sensitivity);
    else if (slicing.kind == Kind::at)
    {
        for (const auto seconds : slicing.times)
        {
            const auto point = onTheTake (seconds, take.sampleRateHz, (int) take.sample.size()) ? valuesAt (seconds, take.sampleRateHz) : -1;

            if (point < start || point >= end)
                return "--slices: " + juce::String (seconds) + " s lies outside the kept take";

            points.push_back (point);
        }
    }

    if (options.edits.snap)
        points = take_slices::onZeroCrossings (take.sample, points, start, end);

    if (slicing.grid)
        points = take_slices::onGrid (points, start, end);

    take.slices = take_slices::tidied (points);
    return {};
}
} // namespace

juce::String applySampleEdits (Take& take, const SampleOptions& options, ExportOptions& exportOptions, EditOutcome& outcome)
{
    const auto& edits = options.edits;
    const auto rate = take.sampleRateHz;
    Part part;

    if (auto why = findPart (take, options, part, outcome); why.isNotEmpty())
        return why;

    const auto start = part.start;
    const auto end = part.end;
    auto values = take.sample;

    if (options.normalise)
        if (auto why = take_edits::normalise (values, start, end); why.isNotEmpty())
            return "--normalise: " + why;

    if (edits.fadeInMs > 0.0)
        if (auto why = take_edits::fadeIn (values, start, end, valuesAt (edits.fadeInMs / 1000.0, rate)); why.isNotEmpty())
            return "--fade-in: " + why;

    if (edits.fadeOutMs > 0.0)
        if (auto why = take_edits::fadeOut (values, start, end, valuesAt (edits.fadeOutMs / 1000.0, rate)); why.isNotEmpty())
            return "--fade-out: " + why;

    if (edits.loopCrossfadeMs > 0.0)
        if (auto why = take_edits::crossfadeLoop (values, start, end, part.loopStart, valuesAt (edits.loopCrossfadeMs / 1000.0, rate)); why.isNotEmpty())
            return "--loop-crossfade: " + why;

    exportOptions.end = end;
    // A raw file carries no loop: it is left out, never a reason to refuse the file.
    exportOptions.loopStart = options.format == SampleFileFormat::raw ? -1 : part.loopStart;
    exportOptions.safeStart = edits.safeStart;
    exportOptions.milkyTracker = edits.milkyTracker;

    // Checked on the edited copy: a refusal leaves the take as it was.
    Take edited;
    edited.sample = std::move (values);
    edited.playStart = start;

    if (auto why = checkExport (edited, exportOptions); why.isNotEmpty())
        return (exportOptions.loopStart >= 0 && edits.loopStart >= 0.0 ? "--loop: " : "--trim: ") + why;

    edited.sampleRateHz = rate;

    if (auto why = findSlices (edited, options, start, end); why.isNotEmpty())
        return why;

    take.sample = std::move (edited.sample);
    take.slices = std::move (edited.slices);
    take.playStart = start;

    outcome.loopFromInput = exportOptions.loopStart >= 0 && edits.loopStart < 0.0;
    return {};
}
