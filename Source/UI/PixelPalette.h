#pragma once

#include <juce_graphics/juce_graphics.h>

/** The window's colours that several parts of it share: the buttons, the sliders' track
    and the black text strips. */
namespace PixelPalette
{
inline const juce::Colour stripFill { 0xff000000 };
inline const juce::Colour greenText { 0xff00ff66 };
inline const juce::Colour alertText { 0xffbb2200 };
inline const juce::Colour standardOffText { 0xffefe4c8 };
inline const juce::Colour standardOn { 0xff639fab };
inline const juce::Colour sliderTrack { 0xff13273b };
inline const juce::Colour saveOn { 0xff0044cc };
inline const juce::Colour unsavedText { 0xffffaa00 };
/** The outline of the control the keyboard is on. */
inline const juce::Colour focusHighlight { 0xff00ff66 };
} // namespace PixelPalette
