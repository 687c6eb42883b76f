/*
 * Checks the bitmap font by drawing text into a small transparent canvas and comparing pixels.
 * Glyph shapes are compared with tables of '#' and '.', while placement is compared with a second
 * drawing at a known position. The tests build on each other: once the letter A is pinned to its
 * table, it serves as the reference for spacing, and plain drawing serves as the reference for
 * centring.
 */
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

using namespace ui_testing;

namespace
{
// Opaque, so that a fully inked pixel reads back as exactly this colour; the alpha test derives
// its weaker tints from it.
const juce::Colour tint { 0xffefe4c8 };

/** The ink of a drawn image as rows of '#' and '.', for comparison with glyph tables. */
std::vector<std::string> inkRows (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<std::string> rows;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        std::string row;
        for (int x = area.getX(); x < area.getRight(); ++x)
            row += image.getPixelAt (x, y).getAlpha() > 0 ? '#' : '.';
        rows.push_back (row);
    }
    return rows;
}

juce::Image drawn (const PixelFont& font, const juce::String& text, int x, int y, int width = 120, int height = 20, juce::Colour colour = tint)
{
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    font.drawText (g, text, x, y, colour);
    return image;
}

juce::Image drawnCentred (const PixelFont& font, const juce::String& text, juce::Rectangle<int> area, int width = 120, int height = 20)
{
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    font.drawTextCentred (g, text, area, tint);
    return image;
}

// The loops take their bounds from a alone, so both images must have the same size, as they do in
// the calls here.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool isBlank (const juce::Image& image)
{
    return sameImage (image, makeCanvas (image.getWidth(), image.getHeight()));
}
} // namespace

// With 53 glyphs to a row, 'a' at 53 opens the second row, hence the offsets from 53. '_' at 53 +
// 50 = 103 is the last of the 104.
TEST (PixelFont, AlphabetHas104CharactersInCellOrder)
{
    EXPECT_EQ (pixelFontAlphabet.length(), 104);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('A'), 10);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar (' '), 36);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('a'), 53);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('.'), 53 + 27);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar (']'), 53 + 42);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('\''), 53 + 43);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('<'), 53 + 47);
    EXPECT_EQ (pixelFontAlphabet.indexOfChar ('_'), 53 + 50);
}

TEST (PixelFont, LoadSetsMetricsAndABadStripDrawsNothing)
{
    PixelFont font;
    EXPECT_EQ (font.cellWidth, 6);
    EXPECT_EQ (font.glyphsPerRow, 36);

    const char garbage[] = "not an image at all";
    // A failed load still sets the metrics, here a cell of 8 and 53 glyphs to a row; with no valid
    // image, drawing must leave the canvas untouched.
    EXPECT_FALSE (font.load (garbage, (int) sizeof (garbage), 8));
    EXPECT_EQ (font.cellWidth, 8);
    EXPECT_EQ (font.cellHeight, 8);
    EXPECT_EQ (font.glyphsPerRow, 53);
    EXPECT_TRUE (isBlank (drawn (font, "ABC", 0, 0)));

    // The built-in strips, as the editor loads them.
    ASSERT_TRUE (largeFont().image.isValid());
    ASSERT_TRUE (smallFont().image.isValid());
    EXPECT_EQ (largeFont().cellWidth, 8);
    EXPECT_EQ (smallFont().cellWidth, 6);
    // 53 cells to a row: 53 * 8 = 424 and 53 * 6 = 318.
    EXPECT_EQ (largeFont().image.getWidth(), 424);
    EXPECT_EQ (smallFont().image.getWidth(), 318);
    EXPECT_TRUE (isBlank (drawn (largeFont(), "", 0, 0)));
}

TEST (PixelFont, CapitalAMatchesTheDrawingInBothFonts)
{
    const std::vector<std::string> large { "........", "........", "..####..", ".##..##.", ".######.", ".##..##.", ".##..##.", "........" };
    const std::vector<std::string> small { "......", "...#..", "..#.#.", "..###.", "..#.#.", "..#.#.", "......", "......" };

    EXPECT_EQ (inkRows (drawn (largeFont(), "A", 3, 4), { 3, 4, 8, 8 }), large);
    EXPECT_EQ (inkRows (drawn (smallFont(), "A", 0, 0), { 0, 0, 6, 8 }), small);

    const auto image = drawn (largeFont(), "A", 3, 4);
    // The cell starts at (3, 4), so (5, 6) is its column 2 in row 2, the left end of the A's top
    // bar.
    EXPECT_EQ (argbAt (image, 5, 6), tint.getARGB()) << "ink is exactly the tint";
    EXPECT_EQ (image.getPixelAt (2, 6).getAlpha(), 0) << "nothing outside the cell";
}

TEST (PixelFont, AdvanceIsOneCellForEveryCodePoint)
{
    const auto reference = inkRows (drawn (largeFont(), "A", 0, 0), { 0, 0, 8, 8 });

    // Space, characters outside the alphabet and multi-byte UTF-8 characters each take one cell.
    const juce::String prefixes[] = { " ", "$", "&", ";", "~", "\n", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")),
                                      juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5")) };

    // The A must land at x = 8 after each prefix. Were bytes counted instead of characters, the
    // two-, three- and four-byte ones would push it to 16, 24 and 32.
    for (const auto& prefix : prefixes)
    {
        SCOPED_TRACE (prefix.toStdString());
        const auto image = drawn (largeFont(), prefix + "A", 0, 0);
        EXPECT_TRUE (isBlank (image.getClippedImage ({ 0, 0, 8, 16 }).createCopy()));
        EXPECT_EQ (inkRows (image, { 8, 0, 8, 8 }), reference);
    }

    EXPECT_NE (inkRows (drawn (largeFont(), "a", 0, 0), { 0, 0, 8, 8 }), reference) << "small letters are not folded";
}

TEST (PixelFont, CentringTruncatesTowardZero)
{
    struct Case
    {
        PixelFont& font;
        juce::String text;
        juce::Rectangle<int> area;
        int expectedX, expectedY;
    };

    // In the third case 80 pixels of text in 75 leave -5, and -5 / 2 = -2 gives x = 10 - 2 = 8,
    // where rounding down would give 7. The last case counts three characters, not four bytes: (24
    // - 18) / 2 = 3. Its literal is split because A and B are hex digits and would be read as part
    // of the escape.
    const Case cases[] = {
        { largeFont(), "X2", { 0, 0, 18, 10 }, 1, 1 },
        { smallFont(), "MONITOR", { 0, 0, 79, 14 }, 18, 3 },
        { largeFont(), "ABCDEFGHIJ", { 10, 2, 75, 12 }, 8, 4 }, // 5 too wide: 2 spill left, 3 right
        { largeFont(), "ABCDEFGHIJ", { 20, 2, 50, 12 }, 5, 4 }, // -30 / 2 = -15
        { smallFont(), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"
                                                             "AB")),
          { 0, 0, 24, 8 },
          3,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());
        // Comparing whole images also catches ink that spills outside the area, which is not
        // clipped.
        EXPECT_TRUE (sameImage (drawnCentred (c.font, c.text, c.area), drawn (c.font, c.text, c.expectedX, c.expectedY)));
    }
}

TEST (PixelFont, TintAlphaScalesInk)
{
    EXPECT_TRUE (isBlank (drawn (largeFont(), "A", 0, 0, 20, 10, tint.withAlpha ((juce::uint8) 0))));

    // (3, 2) is ink in the large A and (0, 0) is not: on a transparent canvas the ink takes the
    // tint's alpha, and the rest stays at 0.
    const auto half = drawn (largeFont(), "A", 0, 0, 20, 10, tint.withAlpha ((juce::uint8) 128));
    EXPECT_EQ (half.getPixelAt (3, 2).getAlpha(), 128);
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 0);
}
