/*
 * Turns a picture of glyph cells into text: load decodes the picture and sets the cell geometry,
 * drawText finds the cell number of each character in the alphabet, and drawGlyph copies that cell
 * pixel by pixel in the tint colour. Until a load has succeeded, the drawing calls return without
 * painting.
 */
#include "PixelFont.h"

#include "PixelFontAlphabet.h"

#include <BinaryData.h>

// A character's position here is its cell number, so the order must match the picture: 'A' is 10,
// and 'a' is 53, the first cell of the second row.
const juce::String pixelFontAlphabet = juce::String::fromUTF8 (pixel_font_layout::alphabetUtf8);

bool PixelFont::load (const void* data, int numBytes, int newCellWidth)
{
    cellWidth = newCellWidth;
    cellHeight = pixel_font_layout::cellHeight;
    glyphsPerRow = pixel_font_layout::cellsPerRow;
    image = data != nullptr && numBytes > 0 ? juce::ImageFileFormat::loadFrom (data, (size_t) numBytes) : juce::Image();
    return image.isValid();
}

void PixelFont::drawText (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour) const
{
    if (! image.isValid() || text.isEmpty())
        return;

    const juce::Image::BitmapData strip (image, juce::Image::BitmapData::readOnly);
    auto penX = x;

    for (auto characters = text.getCharPointer(); ! characters.isEmpty();)
    {
        // The first match counts, so a space is cell 36. A character the alphabet lacks gives -1:
        // nothing is drawn, but the pen still moves on one cell.
        const auto index = pixelFontAlphabet.indexOfChar (characters.getAndAdvance());

        if (index >= 0)
            drawGlyph (g, strip, index, penX, y, colour);

        penX += cellWidth;
    }
}

void PixelFont::drawGlyph (juce::Graphics& g, const juce::Image::BitmapData& strip, int index, int x, int y, juce::Colour colour) const
{
    const auto row = index / glyphsPerRow;
    const auto column = index % glyphsPerRow;
    const auto tintAlpha = (float) colour.getAlpha();

    for (int i = 0; i < cellHeight; ++i)
    {
        for (int j = 0; j < cellWidth; ++j)
        {
            const auto sx = column * cellWidth + j;
            const auto sy = row * cellHeight + i;

            if (sx >= strip.width || sy >= strip.height)
                continue;

            const auto alpha = strip.getPixelColour (sx, sy).getAlpha();

            if (alpha == 0)
                continue;

            // The glyph's alpha scales the tint's: 128 under a tint of 128 gives 64.
            const auto drawnAlpha = juce::jmin (255, juce::roundToInt ((float) alpha / 255.0f * tintAlpha));
            g.setColour (colour.withAlpha ((juce::uint8) drawnAlpha));
            g.fillRect (x + j, y + i, 1, 1);
        }
    }
}

void PixelFont::drawTextCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour) const
{
    // Text wider than the area gets a negative offset and sticks out on both sides.
    const auto width = text.length() * cellWidth;
    drawText (g, text, area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - cellHeight) / 2, colour);
}

void loadPixelFonts (PixelFont& smallFont, PixelFont& largeFont)
{
    smallFont.load (BinaryData::pixelFONT2_png, BinaryData::pixelFONT2_pngSize, 6);
    largeFont.load (BinaryData::pixelFONT1_png, BinaryData::pixelFONT1_pngSize, 8);
}
