#pragma once

#include <juce_core/juce_core.h>

class VexelSamplerAudioProcessor;

/** The default sample name of a note: "SMPL_" + note name with "#" spelled "S". */
juce::String makeSampleFileName (int noteIndex);

/** Writes the recording from its start marker as an IFF 8SVX file.
    Returns false, without touching the target, when fewer than 2 samples are left to
    export, and false when the write fails (an existing target then keeps its content).
*/
bool writeIffFile (const VexelSamplerAudioProcessor& processor, const juce::File& target);

/** Writes the same span as writeIffFile as bare signed 8-bit bytes. */
bool writeRawFile (const VexelSamplerAudioProcessor& processor, const juce::File& target);

/** Length of the fixed IFF 8SVX header that precedes the sample bytes. */
constexpr int kIffHeaderSize = 104;
