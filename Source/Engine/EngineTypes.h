#pragma once

#include <juce_core/juce_core.h>

/** What the engine does with its input. Stored in an atomic int. */
enum class EngineMode : int
{
    Idle = 0,
    Monitoring = 1,
    Recording = 2
};

/** Which tracker program's length limit bounds a recording. Persisted as "recLimit". */
enum class TrackerLimit : int
{
    Protracker = 0,
    Oktalyzer = 1,
    Octamed = 2
};

// Parameter IDs shared by the processor, the editor and the export code.
extern const juce::String kParamNoteIdx;
extern const juce::String kParamPalMode;
extern const juce::String kParamMicGain;
extern const juce::String kParamOutGain;
