// A long session in fast motion: thousands of cycles of monitor, record to the limit,
// play, edit, save the state and restore it. Not a speed figure: it reports the
// process's resident memory after the first cycle, once the undo history is full (every
// buffer allocated) and after the last: from the second figure on it must stay flat.

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "Take/TakeEdits.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace
{
constexpr int soakCycles = 2000;
constexpr int blockSize = 4096;
// By then the undo history holds as many takes as it keeps: the memory has its size.
constexpr int settledCycles = 100;

double residentMegabytes()
{
#if defined(__linux__)
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

void runBlocks (VexelSamplerAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin ((float) (b * blockSize + i) * 0.01f));
        p.processBlock (buffer, midi);
    }
}

// One cycle; false when the recording did not reach the limit.
bool soakCycle (VexelSamplerAudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MemoryBlock& state)
{
    p.startMonitoring();
    runBlocks (p, buffer, 2);
    p.startRecording();

    int blocks = 0;
    while (! p.takeOverPendingLimit() && blocks++ < 1000)
        runBlocks (p, buffer, 1);

    if (p.getTake().sample.empty())
        return false;

    p.startPlayback();
    runBlocks (p, buffer, 8);
    p.stopPlayback();

    p.editTake (
        [] (Take& edited) {
            take_edits::normalise (edited.sample, 0, (int) edited.sample.size());
            return juce::String();
        },
        "NORMALISE");

    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

void soak (benchmark::State& state)
{
    VexelSamplerAudioProcessor p;
    // The highest note at a high device rate: the limit comes soonest.
    auto* note = p.getParameterTree().getParameter (kParamNoteIdx);
    note->setValueNotifyingHost (note->convertTo0to1 (35.0f));
    p.prepareToPlay (96000.0, blockSize);
    p.setRecLimit ((int) TrackerLimit::Protracker);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MemoryBlock saved;

    double first = 0.0, settled = 0.0, last = 0.0;
    int cycles = 0;

    for (auto _ : state)
    {
        for (cycles = 0; cycles < soakCycles; ++cycles)
        {
            if (! soakCycle (p, buffer, saved))
            {
                state.SkipWithError ("a recording did not reach the limit");
                return;
            }

            if (cycles == 0)
                first = residentMegabytes();
            else if (cycles == settledCycles)
                settled = residentMegabytes();
        }

        last = residentMegabytes();
    }

    state.counters["cycles"] = cycles;
    state.counters["rss_first_MB"] = first;
    state.counters["rss_last_MB"] = last;
    state.counters["rss_settled_MB"] = settled;
    state.counters["rss_growth_MB"] = last - settled;
    p.releaseResources();
}
} // namespace

BENCHMARK (soak)->Name ("soak/cycles:2000")->Iterations (1)->Unit (benchmark::kSecond);
