/*
 * Checks the embedded pixel artwork against the text sources it is drawn from. One test decodes
 * each PNG and compares it with its parsed source pixel by pixel; another cuts the two font sheets
 * into cells and holds them to the layout and shape rules. The last two pin single pixels of the
 * fader cap and the parser's refusal of bad input. Sources are read from disk at run time while
 * PNGs are compiled in, so an edited source fails until its PNG is regenerated and the tests are
 * rebuilt.
 */
#include "PixelArtSource.h"
#include "UI/PixelFont.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
struct Artwork
{
    const char* source;
    const char* png;
    int pngSize;
};

// The order matters: FaderCapRows takes its picture by position, as entry 2.
const Artwork artworks[] = {
    { "pixelFONT1.txt", BinaryData::pixelFONT1_png, BinaryData::pixelFONT1_pngSize },
    { "pixelFONT2.txt", BinaryData::pixelFONT2_png, BinaryData::pixelFONT2_pngSize },
    { "Mackie1402vlzPROblack.txt", BinaryData::Mackie1402vlzPROblack_png, BinaryData::Mackie1402vlzPROblack_pngSize },
    { "Korvane.txt", BinaryData::Korvane_png, BinaryData::Korvane_pngSize },
    { "EditTools.txt", BinaryData::EditTools_png, BinaryData::EditTools_pngSize },
    { "VexelSamplerIcon.txt", BinaryData::VexelSamplerIcon_png, BinaryData::VexelSamplerIcon_pngSize },
};

pixel_art::ParseResult parseSource (const char* name)
{
    return pixel_art::parseFile (std::string (VEXEL_RESOURCES_DIR) + "/" + name);
}

juce::Image decode (const Artwork& artwork)
{
    return juce::ImageFileFormat::loadFrom (artwork.png, (size_t) artwork.pngSize);
}

/** A cell's ink as a string of '#' and '.', row by row. */
std::string cellInk (const pixel_art::ParseResult& font, int index)
{
    // A sheet has 53 cells across and each cell is 8 pixels high: index 60 at width 6 starts at x
    // = 7 * 6 = 42, y = 8.
    const auto x0 = index % 53 * font.cellWidth;
    const auto y0 = index / 53 * 8;
    std::string ink;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < font.cellWidth; ++x)
            ink += (font.bitmap.at (x0 + x, y0 + y) >> 24) != 0 ? '#' : '.';
    return ink;
}

// Inverts the row-by-row order of cellInk, so cellWidth must be the same: at width 6, position 13
// lies in row 2.
std::set<int> inkRowsOf (const std::string& ink, int cellWidth)
{
    std::set<int> rows;
    for (size_t i = 0; i < ink.size(); ++i)
        if (ink[i] == '#')
            rows.insert ((int) i / cellWidth);
    return rows;
}
} // namespace

TEST (Artwork, CommittedPngsMatchTheirTextSources)
{
    for (const auto& artwork : artworks)
    {
        SCOPED_TRACE (artwork.source);
        const auto source = parseSource (artwork.source);
        ASSERT_TRUE (source.error.empty()) << source.error;

        const auto image = decode (artwork);
        ASSERT_TRUE (image.isValid());
        // Equal sizes keep every at (x, y) below inside the source bitmap.
        ASSERT_EQ (image.getWidth(), source.bitmap.width);
        ASSERT_EQ (image.getHeight(), source.bitmap.height);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto expected = juce::Colour (source.bitmap.at (x, y));
                const auto actual = image.getPixelAt (x, y);
                ASSERT_EQ (actual.getAlpha(), expected.getAlpha()) << x << "," << y << ": run the artwork target";
                // Colour is compared only where opaque, since JUCE premultiplies by alpha and a
                // transparent pixel keeps no colour of its own.
                if (expected.getAlpha() == 255)
                    ASSERT_EQ (actual.getARGB(), expected.getARGB()) << x << "," << y;
            }
        }

        // 8-bit indexed with a transparency chunk.
        EXPECT_EQ ((unsigned char) artwork.png[24], 8);
        // The 8-byte signature, 8 bytes of chunk length and type, then 4 each of width and height
        // put the bit depth at byte 24 and the colour type at 25.
        EXPECT_EQ ((unsigned char) artwork.png[25], 3);
        // The length is passed because PNG data holds zero bytes, which would end a plain C string
        // early.
        const std::string bytes (artwork.png, (size_t) artwork.pngSize);
        EXPECT_NE (bytes.find ("tRNS"), std::string::npos);
    }
}

TEST (Artwork, FontsFollowTheCellRulesAndEveryGlyphIsItsOwn)
{
    const auto alphabet = pixel_art::alphabetCodePoints();
    ASSERT_EQ (alphabet.size(), 104u);

    struct Rules
    {
        const char* source;
        int cellWidth;
        std::set<int> bodyRows;
        // Only these characters may ink extraRows; the others must stay within bodyRows.
        std::set<juce::juce_wchar> extraRowsAllowed;
        std::set<int> extraRows;
    };

    const Rules fonts[] = {
        { "pixelFONT1.txt", 8, { 2, 3, 4, 5, 6 }, { '\'' }, { 1 } },
        { "pixelFONT2.txt", 6, { 1, 2, 3, 4, 5 }, { 'g', 'j', 'p', 'q', 'y', ',' }, { 6, 7 } },
    };

    for (const auto& rules : fonts)
    {
        SCOPED_TRACE (rules.source);
        const auto font = parseSource (rules.source);
        ASSERT_TRUE (font.error.empty()) << font.error;
        ASSERT_EQ (font.cellWidth, rules.cellWidth);

        std::map<std::string, juce::juce_wchar> seen;

        for (int index = 0; index < 106; ++index)
        {
            const auto ink = cellInk (font, index);
            const auto blankCell = index >= 36 && index <= 52;
            // Two rows of 53 make 106 cells, two more than the alphabet, so the last two must not
            // index it.
            const auto character = index < 104 ? (juce::juce_wchar) alphabet[(size_t) index] : 0;

            if (blankCell || character == ' ' || index >= 104)
            {
                EXPECT_EQ (ink.find ('#'), std::string::npos) << "cell " << index << " must stay empty";
                // Skipping keeps empty cells out of seen, where they would count as duplicates of
                // each other.
                continue;
            }

            const auto name = juce::String::charToString (character).toStdString();
            ASSERT_NE (ink.find ('#'), std::string::npos) << "'" << name << "' has no glyph";
            // The message is built only on failure, when ink is already a key, so seen[ink] adds
            // nothing.
            EXPECT_EQ (seen.count (ink), 0u) << "'" << name << "' looks like '" << juce::String::charToString (seen[ink]) << "'";
            seen[ink] = character;

            for (const auto row : inkRowsOf (ink, rules.cellWidth))
            {
                const auto allowed = rules.bodyRows.count (row) != 0
                                     || (rules.extraRowsAllowed.count (character) != 0 && rules.extraRows.count (row) != 0);
                EXPECT_TRUE (allowed) << "'" << name << "' inks row " << row;
            }
        }

        // 104 characters less the 17 blank cells and the space leave 86; a repeated shape would
        // lower the count.
        EXPECT_EQ (seen.size(), 86u);
    }
}

TEST (Artwork, FaderCapRows)
{
    const auto thumb = decode (artworks[2]);
    ASSERT_EQ (thumb.getWidth(), 10);
    ASSERT_EQ (thumb.getHeight(), 20);

    const auto at = [&] (int x, int y) { return thumb.getPixelAt (x, y).getARGB(); };
    EXPECT_EQ (thumb.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (thumb.getPixelAt (9, 19).getAlpha(), 0);
    EXPECT_EQ (at (4, 0), 0xff181818u);
    EXPECT_EQ (at (4, 19), 0xff000000u);
    EXPECT_EQ (at (4, 9), 0xffffffffu);
    EXPECT_EQ (at (0, 9), 0xff181818u);

    for (const auto ridge : { 1, 3, 5, 13, 15, 17 })
    {
        EXPECT_EQ (at (5, ridge), 0xff565656u) << ridge;
        EXPECT_EQ (at (0, ridge), 0xff181818u) << ridge;
    }

    // With the ridges and the white row 9, these cover rows 1 to 18.
    for (const auto plain : { 2, 4, 6, 7, 8, 10, 11, 12, 14, 16, 18 })
    {
        EXPECT_EQ (at (5, plain), 0xff181818u) << plain;
        EXPECT_EQ (at (9, plain), 0xff000000u) << plain;
    }
}

TEST (Artwork, SourceErrorsAreReported)
{
    EXPECT_FALSE (pixel_art::parse ("").error.empty());
    EXPECT_FALSE (pixel_art::parse ("font 6\nglyph $\n......\n").error.empty()) << "not in the alphabet";
    EXPECT_FALSE (pixel_art::parse ("font 6\nglyph A\n.....\n").error.empty()) << "short row";
    EXPECT_FALSE (pixel_art::parse ("picture 2 1\ncolour . 00000000\n.x\n").error.empty()) << "unknown colour";
    // Differs from the case before only in defining x, which shows that the missing colour caused
    // that error.
    EXPECT_TRUE (pixel_art::parse ("picture 2 1\ncolour . 00000000\ncolour x ff123456\n.x\n").error.empty());
}
