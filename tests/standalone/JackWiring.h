#pragma once

// Opens a JACK client of ours with one output and one input port, wires its output to
// two inputs of another client and that client's output back to its input, and starts
// its process callback. Shared by the small test clients.

#include <jack/jack.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include <cstdio>
#include <string>
#include <thread>

struct JackWiring
{
    jack_client_t* client = nullptr;
    // Periods the server lost (a client too late): a capture across one is incomplete.
    std::atomic<int> xruns { 0 };
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;

    /** False, with the reason on stderr, when there is no server or a port is missing. */
    bool open (const char* name, JackProcessCallback process, const std::string& other,
               const std::string& otherIn1, const std::string& otherIn2, const std::string& otherOut)
    {
        client = jack_client_open (name, JackNoStartServer, nullptr);

        if (client == nullptr)
        {
            std::fprintf (stderr, "no JACK server\n");
            return false;
        }

        out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, nullptr);
        jack_set_xrun_callback (
            client, [] (void* wiring) {
                static_cast<JackWiring*> (wiring)->xruns.fetch_add (1);
                return 0;
            },
            this);
        const auto own = std::string (name) + ":";

        if (jack_activate (client) != 0)
        {
            std::fprintf (stderr, "could not activate the JACK client\n");
            close();
            return false;
        }

        // A JUCE app that has just started may close and open its JACK device once more
        // as it applies its saved settings, so its ports can vanish for a moment: try for
        // up to 10 s. A connection that already exists counts as made.
        const auto connect = [this] (const std::string& from, const std::string& to) {
            const auto result = jack_connect (client, from.c_str(), to.c_str());
            return result == 0 || result == EEXIST;
        };

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (connect (own + "out", other + ":" + otherIn1) && connect (own + "out", other + ":" + otherIn2)
                && connect (other + ":" + otherOut, own + "in"))
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        std::fprintf (stderr, "could not connect to %s\n", other.c_str());
        close();
        return false;
    }

    void close()
    {
        if (client != nullptr)
            jack_client_close (client);
        client = nullptr;
    }
};
