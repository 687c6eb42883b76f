#pragma once

#include "UI/PixelFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_testing
{
// The phosphor look shared by the scope and the waveform view.
constexpr juce::uint32 traceColour = 0xff00ff77;
constexpr juce::uint32 backgroundColour = 0xff000d08;

/** A software-rendered ARGB image, cleared to transparent. */
juce::Image makeCanvas (int width, int height);

/** Paints a component at its own size into a fresh canvas. */
juce::Image paintComponent (juce::Component& component);

/** The pixel as stored, 0xAARRGGBB. */
juce::uint32 argbAt (const juce::Image& image, int x, int y);

/** A mouse event at (x, y) relative to the component, as the framework would deliver it. */
juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y, int clicks = 1);

PixelFont& largeFont();
PixelFont& smallFont();

/** An empty folder `area`/`name` in the test binary's home folder (emptied if it was there). */
juce::File freshFolder (const juce::String& area, const juce::String& name);
/** A file's bytes. */
juce::MemoryBlock bytesOf (const juce::File& file);
} // namespace ui_testing
