#pragma once

#include "Machine/SamplerTables.h"

#include <juce_core/juce_core.h>

/** What the engine does with its input. Stored in an atomic int. */
enum class EngineMode : int
{
    Idle = 0,
    Monitoring = 1,
    Recording = 2
};

// Parameter IDs shared by the processor, the editor and the export code.
extern const juce::String kParamNoteIdx;
extern const juce::String kParamPalMode;
extern const juce::String kParamMicGain;
extern const juce::String kParamOutGain;
