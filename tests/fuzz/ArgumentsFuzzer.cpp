// vexel-sample's arguments: any words. What the parser takes must be usable as it is: the
// edits it accepts run on a take without overrunning it, and what they refuse they name.

#include "FuzzSupport.h"

#include "SampleCommand.h"
#include "SampleEdits.h"

#include "Take/TakeChunk.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The bytes as argv holds them: words ended by zero bytes, after the program's name.
std::vector<std::string> wordsFrom (const uint8_t* data, size_t size)
{
    std::vector<std::string> words { "vexel-sample" };
    size_t begin = 0;

    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == 0)
        {
            if (i > begin)
                words.emplace_back (reinterpret_cast<const char*> (data + begin), i - begin);
            begin = i + 1;
        }
    }

    return words;
}

Take oneSecondTake()
{
    Take take;
    take.sample.resize (8287);
    for (size_t i = 0; i < take.sample.size(); ++i)
        take.sample[i] = (int8_t) ((int) (i * 7 % 255) - 127);
    take.sampleRateHz = 8287.0f;
    return take;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();
    const auto words = wordsFrom (data, size);
    std::vector<const char*> argv;
    for (const auto& word : words)
        argv.push_back (word.c_str());

    juce::StringArray args;
    SampleOptions options;
    juce::String error;

    if (! argumentsFromUtf8 ((int) argv.size(), argv.data(), args, error) || ! parseSampleOptions (args, options, error))
    {
        FUZZ_CHECK (error.isNotEmpty());
        return 0;
    }

    const auto& edits = options.edits;
    for (const auto value : { edits.trimStart, edits.trimEnd, edits.fadeInMs, edits.fadeOutMs, edits.loopStart, edits.loopCrossfadeMs })
        FUZZ_CHECK (std::isfinite (value));

    static const auto source = oneSecondTake();
    auto take = source;
    ExportOptions exportOptions;
    EditOutcome outcome;
    const auto why = applySampleEdits (take, options, exportOptions, outcome);

    if (why.isNotEmpty())
    {
        FUZZ_CHECK (take.sample == source.sample);
        return 0;
    }

    const auto count = (int) take.sample.size();
    FUZZ_CHECK (take.playStart >= 0 && take.playStart <= count);
    FUZZ_CHECK (exportOptions.end <= count);
    FUZZ_CHECK (exportOptions.loopStart < count);
    return 0;
}
