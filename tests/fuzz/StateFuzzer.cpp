// The plug-in state as a host hands it back: any bytes. A state the processor takes must
// give a take whose markers lie inside it, and must save and restore to the same bytes.

#include "FuzzSupport.h"

#include "Engine/VexelSamplerAudioProcessor.h"

namespace
{
void checkTake (const Take& take)
{
    const auto size = (int) take.sample.size();
    FUZZ_CHECK (take.playStart >= 0 && take.playStart <= juce::jmax (0, size));
    FUZZ_CHECK (take.end == -1 || (take.end >= 0 && take.end <= size));
    FUZZ_CHECK (take.loopStart >= 0 && take.loopStart <= juce::jmax (0, size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();
    static auto* processor = new VexelSamplerAudioProcessor();

    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    checkTake (processor->getTake());

    // What it saves, it restores to the same bytes.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    processor->getStateInformation (again);
    FUZZ_CHECK (saved == again);
    return 0;
}
