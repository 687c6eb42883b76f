#include "Plugin/VexelSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double deviceRate = 48000.0;

enum class Mode
{
    idle,
    monitoring,
    recording,
    playback,
    monitoringHeard,
    playbackHeard,
    oneVoice,
    fourVoices,
    fourVoicesHeard
};

// Notes at B3 (MIDI 83) looping over the take, played in by a first block, HEAR as given.
void playVoices (VexelSamplerAudioProcessor& p, int voices, int hear);

void enterMode (VexelSamplerAudioProcessor& p, Mode mode)
{
    switch (mode)
    {
        case Mode::idle: break;
        case Mode::monitoring: p.startMonitoring(); break;
        case Mode::recording:
            p.setRecLimit ((int) TrackerLimit::Octamed); // never ends, stays on the recording path
            p.startRecording();
            break;
        case Mode::monitoringHeard:
            p.setHear (HearModel::a500Led);
            p.startMonitoring();
            break;
        case Mode::playbackHeard:
            p.setHear (HearModel::a500Led);
            enterMode (p, Mode::playback);
            break;
        case Mode::oneVoice: playVoices (p, 1, HearModel::off); break;
        case Mode::fourVoices: playVoices (p, 4, HearModel::off); break;
        case Mode::fourVoicesHeard: playVoices (p, 4, HearModel::a500Led); break;
        case Mode::playback:
        {
            Take take;
            take.sample.resize ((size_t) kRecordBufferSize);
            for (size_t i = 0; i < take.sample.size(); ++i)
                take.sample[i] = (int8_t) ((int) (i % 255) - 127);
            take.sampleRateHz = 8287.1377f;
            p.setTake (std::move (take));
            p.startPlayback();
        }
        break;
    }
}

void playVoices (VexelSamplerAudioProcessor& p, int voices, int hear)
{
    enterMode (p, Mode::playback);
    p.stopPlayback();
    p.setHear (hear);
    p.setToolsOpen (true);
    p.changeMarkers ([] (const Take&, Take& markers) {
        markers.loopOn = true;
        markers.loopStart = 1000;
    });
    juce::AudioBuffer<float> first (2, 64);
    juce::MidiBuffer notes;
    for (int voice = 0; voice < voices; ++voice)
        notes.addEvent (juce::MidiMessage::noteOn (1, 83, (juce::uint8) 127), voice);
    p.processBlock (first, notes);
}

// Reports how many times faster than real time processBlock runs ("x_realtime").
void processBlockBenchmark (benchmark::State& state, Mode mode)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VexelSamplerAudioProcessor p;
    p.prepareToPlay (deviceRate, blockSize);
    enterMode (p, mode);

    juce::AudioBuffer<float> input (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, 0.8f * std::sin ((float) i * 0.07f + (float) c));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        p.processBlock (buffer, midi);

        // Keep the engine in its mode: recordings restart, playback rewinds. Those are the
        // message thread's work (a playback's start copies the take), not processBlock's.
        const auto restartRecording = mode == Mode::recording && p.getRecordedCount() > kRecordBufferSize - 4096;
        const auto restartPlayback = (mode == Mode::playback || mode == Mode::playbackHeard) && ! p.isPlaying();

        if (restartRecording || restartPlayback)
        {
            state.PauseTiming();

            if (restartRecording)
                p.startRecording();
            else
                p.startPlayback();

            state.ResumeTiming();
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / deviceRate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// The floor the modes are measured against, in the same run: the least a stereo effect
// does, the input copied out with a gain, both channels in one loop that the compiler
// vectorises.
void floorBenchmark (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, 0.8f * std::sin ((float) i * 0.07f + (float) c));

    juce::AudioBuffer<float> buffer (2, blockSize);
    auto gain = 0.5f;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (gain);
        const auto* __restrict in0 = input.getReadPointer (0);
        const auto* __restrict in1 = input.getReadPointer (1);
        auto* __restrict out0 = buffer.getWritePointer (0);
        auto* __restrict out1 = buffer.getWritePointer (1);
        for (int i = 0; i < blockSize; ++i)
        {
            out0[i] = in0[i] * gain;
            out1[i] = in1[i] * gain;
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / deviceRate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace

// The figures the summary's ratios are made of, each the median of five runs: a single
// run of a 100-nanosecond block swings by a tenth from one to the next.
constexpr int kRatioRepetitions = 5;

BENCHMARK (floorBenchmark)->Name ("floor/copyWithGain")->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, Idle, Mode::idle)->Arg (64)->Arg (512)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, Monitoring, Mode::monitoring)->Arg (64)->Arg (512)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, Recording, Mode::recording)->Arg (64)->Arg (512)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, Playback, Mode::playback)->Arg (64)->Arg (512)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
// HEAR on its costliest model (A500 with the LED filter).
BENCHMARK_CAPTURE (processBlockBenchmark, MonitoringHeard, Mode::monitoringHeard)->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, PlaybackHeard, Mode::playbackHeard)->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, OneVoice, Mode::oneVoice)->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, FourVoices, Mode::fourVoices)->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processBlockBenchmark, FourVoicesHeard, Mode::fourVoicesHeard)->Arg (64)->Repetitions (kRatioRepetitions)->ReportAggregatesOnly (true);
