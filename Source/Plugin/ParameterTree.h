#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The framework's parameter tree, without its flushing timer.

    The tree copies the parameters' values into its ValueTree on a 10 Hz message-thread
    timer, for listeners and attachments of that ValueTree. Nothing here listens to it:
    the engine and the window read the parameters' atomics, and a saved state flushes the
    values itself (copyState). The timer would only be a hazard: the framework's destructor
    stops it without waiting for a callback in progress, so a host that deletes the
    processor on a thread of its own (the LV2 wrapper does, with the message thread
    running) could free the tree under the callback. Stopped as the tree is made, 100 ms
    before its first tick, no callback ever runs, and the deletion has nothing to race. */
class ParameterTree final : public juce::AudioProcessorValueTreeState
{
public:
    ParameterTree (juce::AudioProcessor& owner, const juce::Identifier& type, ParameterLayout layout);

    /** Whether the flushing timer runs (never, once made). */
    bool isFlushing() const;

private:
    juce::Timer& flushTimer();
    const juce::Timer& flushTimer() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterTree)
};
