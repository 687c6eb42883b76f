// Plays a 2205 Hz sine at half scale into the app's two inputs, records its first output
// and checks that it is the monitored 8-bit stream: every value on the q / 127 grid,
// the peak at 64 / 127, and the held value changing at no more than the sampling rate
// (and not much less). With a rate of 0 it checks instead that the sine came back as it
// went in (a host's idle pass-through).
//
//   jack_loopback <client name> <expected sampling rate in Hz, or 0> [<in 1> <in 2> <out 1>]
//
// The port names default to the standalone app's: in_1, in_2, out_1.

#include "JackWiring.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double deviceRate = 44100.0;
constexpr double toneHz = 2205.0; // fast enough that almost every tick holds a new value
constexpr int recordLength = 44100 * 2;

JackWiring wiring;
std::vector<float> recorded ((size_t) recordLength);
std::atomic<long> recordedCount { -1 }; // -1: not recording yet
double phase = 0.0;

int process (jack_nframes_t frames, void*)
{
    auto* out = static_cast<float*> (jack_port_get_buffer (wiring.out, frames));
    const auto* in = static_cast<const float*> (jack_port_get_buffer (wiring.in, frames));
    auto count = recordedCount.load();

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        out[i] = 0.5f * (float) std::sin (phase);
        phase += 2.0 * M_PI * toneHz / deviceRate;

        if (count >= 0 && count < recordLength)
            recorded[(size_t) count++] = in[i];
    }

    if (count >= 0)
        recordedCount.store (count);

    return 0;
}

// The sine as it went in, delayed by the round trip: smooth, off the 8-bit grid, peak 0.5.
int checkPassThrough()
{
    long offGrid = 0;
    float peak = 0.0f, largestStep = 0.0f;

    for (size_t i = 0; i < recorded.size(); ++i)
    {
        const auto scaled = recorded[i] * 127.0f;
        offGrid += std::abs (scaled - std::round (scaled)) > 1.0e-3f ? 1 : 0;
        peak = std::max (peak, std::abs (recorded[i]));
        if (i > 0)
            largestStep = std::max (largestStep, std::abs (recorded[i] - recorded[i - 1]));
    }

    // A half-scale sine at 2205 Hz moves by at most 0.5 * 2 pi * 2205 / 44100 per sample.
    const auto maxStep = 0.5f * 2.0f * (float) M_PI * (float) (toneHz / deviceRate) * 1.001f;
    std::printf ("pass-through: peak %.4f, largest step %.4f (a sine's %.4f), off the grid: %ld of %zu\n",
                 peak, largestStep, maxStep, offGrid, recorded.size());

    const auto ok = std::abs (peak - 0.5f) < 1.0e-3f && largestStep <= maxStep && offGrid > (long) recorded.size() / 2;
    std::printf (ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
    return ok ? 0 : 1;
}

int check (double expectedRate)
{
    if (expectedRate <= 0.0)
        return checkPassThrough();

    long offGrid = 0, changes = 0;
    float peak = 0.0f;

    for (size_t i = 0; i < recorded.size(); ++i)
    {
        const auto scaled = recorded[i] * 127.0f;
        offGrid += std::abs (scaled - std::round (scaled)) > 1.0e-3f ? 1 : 0;
        peak = std::max (peak, std::abs (recorded[i]));
        changes += i > 0 && recorded[i] != recorded[i - 1] ? 1 : 0;
    }

    const auto changesPerSecond = (double) changes * deviceRate / (double) recorded.size();
    std::printf ("off the 8-bit grid: %ld, peak: %.4f (x127 = %.2f), changes per second: %.0f (rate %.0f)\n",
                 offGrid, peak, peak * 127.0f, changesPerSecond, expectedRate);

    const auto ok = offGrid == 0 && std::abs (peak * 127.0f - 64.0f) < 1.0e-3f
                    && changesPerSecond <= expectedRate * 1.001 && changesPerSecond >= expectedRate * 0.9;
    std::printf (ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && argc != 6)
    {
        std::fprintf (stderr, "usage: jack_loopback <client name> <expected rate, or 0> [<in 1> <in 2> <out 1>]\n");
        return 2;
    }

    const std::string app = argv[1];
    const std::string in1 = argc == 6 ? argv[3] : "in_1", in2 = argc == 6 ? argv[4] : "in_2", out1 = argc == 6 ? argv[5] : "out_1";
    if (! wiring.open ("vexel_loopback", process, app, in1, in2, out1))
        return 1;

    // Let the connections settle, then record.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    recordedCount.store (0);

    for (int waited = 0; recordedCount.load() < recordLength && waited < 200; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    wiring.close();

    if (recordedCount.load() < recordLength)
    {
        std::fprintf (stderr, "recording did not finish\n");
        return 1;
    }

    return check (std::atof (argv[2]));
}
