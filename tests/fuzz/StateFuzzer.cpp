// The plug-in state as a host hands it back: any bytes. A state the processor takes must
// give a take whose markers lie inside it, and must save and restore to the same bytes.

#include "FuzzSupport.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

namespace
{
void checkTake (const Take& take)
{
    const auto size = (int) take.sample.size();
    FUZZ_CHECK (take.playStart >= 0 && take.playStart <= juce::jmax (0, size));
    FUZZ_CHECK (take.end == -1 || (take.end >= 0 && take.end <= size));
    FUZZ_CHECK (take.loopStart >= 0 && take.loopStart <= juce::jmax (0, size));
}

// A host restores on a thread of its own, whose stack may be far smaller than the main
// thread's: 512 KB here.
class HostThread final : public juce::Thread
{
public:
    HostThread (VexelSamplerAudioProcessor& p, const uint8_t* d, size_t s) : Thread ("host", 512 * 1024),
                                                                             processor (p),
                                                                             data (d),
                                                                             size (s) {}

    void run() override { processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max())); }

private:
    VexelSamplerAudioProcessor& processor;
    const uint8_t* data;
    size_t size;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz_support::initialiseJuce();
    static auto* processor = new VexelSamplerAudioProcessor();

    HostThread host (*processor, data, size);
    FUZZ_CHECK (host.startThread());
    FUZZ_CHECK (host.waitForThreadToExit (60000));

    // The take restored there is the message thread's at its next change; the hand-overs
    // queued meanwhile find nothing left and are let run now and then.
    processor->changeMarkers ([] (const Take&, Take&) {});
    static int inputs = 0;

    if (++inputs % 256 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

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
