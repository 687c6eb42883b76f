#pragma once

#include "VexelSamplerAudioProcessor.h"

#include <vector>

/** What PLAY would sound like on a device: a processor of its own plays the take once,
    from START to `end` (cut to the even count a save writes), at the take's own rate,
    through HEAR's model, and the output is collected. Message thread only. */
namespace playback_preview
{
std::vector<float> render (const Take& take, int end, int hearChoice, double deviceRate);
} // namespace playback_preview
