#pragma once

#include "VexelSamplerAudioProcessor.h"

/** The processor's own watch for a recording the tracker limit has ended. It reaches the
    processor only through the hand-over, under its lock, so that a tick never runs on a
    processor being deleted; the processor has it deleted on the message thread. */
class VexelSamplerAudioProcessor::LimitWatch final : public juce::Timer
{
public:
    explicit LimitWatch (std::shared_ptr<HandOver> handOverToUse) : handOver (std::move (handOverToUse)) {}
    ~LimitWatch() override { stopTimer(); }

    void timerCallback() override
    {
        const juce::ScopedLock lock (handOver->lock);

        if (handOver->owner == nullptr || ! handOver->owner->watchLimit())
            stopTimer();
    }

private:
    std::shared_ptr<HandOver> handOver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimitWatch)
};
