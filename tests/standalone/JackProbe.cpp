// A JACK client that plays a rising sawtooth into the app's two inputs all the time and,
// on a command read from stdin, captures one second of the app's first output and
// describes it on one line of stdout:
//
//   "capture" -> "offgrid <n> changes <per second> wraps <per second> peak <abs peak> xruns <n>"
//
// A second across which the server lost a period (xruns above 0) is incomplete; the
// scripts capture again then.
//
// The sawtooth moves by several 8-bit steps per tick of any note, so the monitored
// stream changes at every tick ("changes" is the sampling rate), and it falls back every
// 38 samples, which a playback at the recording's own rate keeps ("wraps").
//
//   jack_probe <app client name>

#include "JackWiring.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int captureLength = 44100;

JackWiring wiring;
std::vector<float> captured ((size_t) captureLength);
std::atomic<long> capturedCount { captureLength }; // full: not capturing
long phase = 0;

int process (jack_nframes_t frames, void*)
{
    auto* out = static_cast<float*> (jack_port_get_buffer (wiring.out, frames));
    const auto* in = static_cast<const float*> (jack_port_get_buffer (wiring.in, frames));
    auto count = capturedCount.load();

    for (jack_nframes_t i = 0; i < frames; ++i, ++phase)
    {
        out[i] = (float) std::fmod ((double) phase * 0.0473, 1.8) - 0.9f;

        if (count < captureLength)
            captured[(size_t) count++] = in[i];
    }

    capturedCount.store (count);
    return 0;
}

void describe (int xruns)
{
    long offGrid = 0, changes = 0, wraps = 0;
    float peak = 0.0f;

    for (size_t i = 0; i < captured.size(); ++i)
    {
        const auto v = captured[i];
        offGrid += std::abs (v * 127.0f - std::round (v * 127.0f)) > 1.0e-3f ? 1 : 0;
        peak = std::max (peak, std::abs (v));
        if (i > 0)
        {
            changes += v != captured[i - 1] ? 1 : 0;
            // A fall, counted once even when playback spreads it over a few samples.
            const auto falling = captured[i - 1] - v > 0.3f;
            const auto wasFalling = i > 1 && captured[i - 2] - captured[i - 1] > 0.3f;
            wraps += falling && ! wasFalling ? 1 : 0;
        }
    }

    std::printf ("offgrid %ld changes %ld wraps %ld peak %.4f xruns %d\n", offGrid, changes, wraps, peak, xruns);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: jack_probe <app client name>\n");
        return 2;
    }

    const std::string app = argv[1];
    if (! wiring.open ("vexel_probe", process, app, "in_1", "in_2", "out_1"))
        return 1;

    std::printf ("ready\n");
    std::fflush (stdout);

    for (std::string command; std::getline (std::cin, command);)
    {
        if (command != "capture")
            continue;

        const auto xrunsBefore = wiring.xruns.load();
        capturedCount.store (0);
        for (int waited = 0; capturedCount.load() < captureLength && waited < 100; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        if (capturedCount.load() < captureLength)
            std::printf ("timeout\n");
        else
            describe (wiring.xruns.load() - xrunsBefore);
        std::fflush (stdout);
    }

    wiring.close();
    return 0;
}
