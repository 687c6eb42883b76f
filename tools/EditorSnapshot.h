#pragma once

// Drives and renders the editor without a display: shared by the screenshot command,
// the editor's tests and its benchmark.

#include <juce_gui_basics/juce_gui_basics.h>

class VexelSamplerAudioProcessor;

namespace editor_snapshot
{
/** Plays `numSamples` frames of a busy stereo signal (two tones and a little noise, at
    80 % of full scale) through processBlock in blocks of 512, as a device would.
    `phase` carries the signal on from one call to the next.
*/
void feedBusySignal (VexelSamplerAudioProcessor& processor, int numSamples, int& phase);

/** Plays `numSamples` frames of exact digital silence, in blocks of 512. */
void feedSilence (VexelSamplerAudioProcessor& processor, int numSamples);

/** Paints the component with all its children into `g` as its parent in a window does:
    through the component's cached image where it has one (the X2 doubling). `g` carries
    the component's transform. */
void paintAsItsWindowDoes (juce::Component& component, juce::Graphics& g);

/** The component with all its children, painted as the window would show it, scaled
    by `scale` (2 for the X2 zoom, the component's own transform).
*/
juce::Image render (juce::Component& component, int scale);

/** A menu's items drawn by `look` as its window would show them (the item `highlighted`
    under the pointer, -1 for none), scaled by `scale`: menus open in windows of their
    own, which a headless render does not reach. */
juce::Image renderMenu (const juce::PopupMenu& menu, juce::LookAndFeel& look, int highlighted, int scale);

/** Writes an image as PNG; false when the file cannot be written. */
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace editor_snapshot
