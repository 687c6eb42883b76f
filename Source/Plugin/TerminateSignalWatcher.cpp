/*
 * A signal handler cannot safely call into JUCE, so it sets one process-wide flag that a timer
 * polls to request the quit.
 */
#include "TerminateSignalWatcher.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t terminateRequested = 0;

extern "C" void onTerminateSignal (int)
{
    terminateRequested = 1;
}
} // namespace

TerminateSignalWatcher::TerminateSignalWatcher()
{
    std::signal (SIGTERM, onTerminateSignal);
    std::signal (SIGINT, onTerminateSignal);
    startTimer (100);
}

TerminateSignalWatcher::~TerminateSignalWatcher()
{
    stopTimer();
    // Default handling returns here, not whatever handler was installed before construction.
    std::signal (SIGTERM, SIG_DFL);
    std::signal (SIGINT, SIG_DFL);
}

void TerminateSignalWatcher::timerCallback()
{
    if (terminateRequested == 0)
        return;

    // Cleared before the quit request, so signals arriving between two ticks ask only once.
    terminateRequested = 0;

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
