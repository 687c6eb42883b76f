#pragma once

#include <juce_graphics/juce_graphics.h>

/** The 104 characters of a glyph strip, in cell order (first occurrence wins). */
extern const juce::String pixelFontAlphabet;

/** A bitmap font cut from a glyph strip of 53 x 2 cells. Only the strip's alpha counts:
    every opaque pixel is drawn as a 1x1 rectangle in the tint colour.
*/
class PixelFont final
{
public:
    /** Decodes the strip from memory; the image stays null when no format knows the data. */
    bool load (const void* data, int numBytes, int newCellWidth);

    void drawText (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour) const;
    void drawTextCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour) const;

    juce::Image image;
    int cellWidth = 6;
    int cellHeight = 8;
    int glyphsPerRow = 36;

private:
    void drawGlyph (juce::Graphics& g, const juce::Image::BitmapData& strip, int index, int x, int y, juce::Colour colour) const;

    JUCE_LEAK_DETECTOR (PixelFont)
};

/** The first steps of the editor's deferred asset set-up: the small font (6-pixel
    cells) and the large font (8-pixel cells) from the built-in glyph strips.
*/
void loadPixelFonts (PixelFont& smallFont, PixelFont& largeFont);
