// The audio thread's side of PLAY: the player beside the converter, the end of a playback
// and where it stands for the views. Nothing here allocates, locks or waits.

#include "SamplerEngine.h"

// The input goes on to the scope while a take plays. Returns how many samples were played
// before the take's end.
int SamplerEngine::convertAndPlay (int numSamples, const BlockValues& values)
{
    const auto& source = *values.source;
    auto c = beginConversion (values);
    convertFrom (c, 0, numSamples);
    const auto played = player.play (source, (double) source.rateHz / hostSampleRate, numSamples);

    if (played < numSamples)
        endPlayback (values.playToken);

    // The position is published once a section; the editor reads it at most once a tick.
    playedTo.store (player.index(), std::memory_order_relaxed);
    endConversion (c);
    return played;
}

// Ends the playback this block was playing, unless the message thread has started or
// stopped one since; `playing` is read from the token.
void SamplerEngine::endPlayback (uint32_t token)
{
    auto expected = token;

    playToken.compare_exchange_strong (expected, token & ~1u);
}
