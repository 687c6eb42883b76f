#pragma once

// The window and vexel-sample side by side: a file's bytes, and the command run on an
// input into a given output.

#include "SampleCommand.h"
#include "TestAudioFiles.h"

#include <sstream>
#include <string>
#include <vector>

namespace side_by_side
{
inline std::vector<uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** vexel-sample's exit code for these arguments, writing to `output`; `printed` gets what
    it wrote to stderr, then to stdout. */
inline int runCli (juce::StringArray args, const juce::File& output, const juce::File& input, std::string& printed)
{
    args.addArray ({ "--force", "--output", output.getFullPathName(), input.getFullPathName() });
    std::ostringstream out, err;
    const auto code = runSampleCommand (args, out, err);
    printed = err.str() + out.str();
    return code;
}
/** The pad both sides sample: 0.1 for its first quarter second, -0.2 for the next and
    0.3 for the rest of a second, stereo at 44.1 kHz. */
inline juce::File writePad (const juce::File& folder)
{
    return test_audio::writeWav (folder.getChildFile ("pad.wav"), 44100, 2, 44100,
                                 [] (int, long i) { return i < 11025 ? 0.1f : (i < 22050 ? -0.2f : 0.3f); });
}
} // namespace side_by_side
