#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** Whether a playback runs: bit 0 of the play token it belongs to, read-only, so that it
    can never disagree with the token. */
class PlayingFlag final
{
public:
    explicit PlayingFlag (const std::atomic<uint32_t>& tokenToRead) noexcept : token (tokenToRead) {}
    bool load (std::memory_order order = std::memory_order_seq_cst) const noexcept { return (token.load (order) & 1u) != 0; }

private:
    const std::atomic<uint32_t>& token;

    JUCE_DECLARE_NON_COPYABLE (PlayingFlag)
};
