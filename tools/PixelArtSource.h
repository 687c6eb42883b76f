#pragma once

// Reads the text sources of the pixel artwork: glyph strips ("font" files, one block
// of '#' and '.' per character), small pictures ("picture" files with a colour key) and
// larger artwork drawn from named rectangles, frames and lettering ("scene" files).
// Plain C++ so that the artwork tool and the tests share it.

#include <cstdint>
#include <string>
#include <vector>

namespace pixel_art
{
/** An image as 0xAARRGGBB values, row by row from the top. */
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }
};

/** The parsed source, or an error message saying which line is wrong. */
struct ParseResult
{
    Bitmap bitmap;
    int cellWidth = 0; // for fonts
    std::string error;
};

/** Parses a font, picture or scene source. A font becomes the whole 53 x 2 cell strip;
    a scene finds the fonts its text commands name in baseDirectory (ending in '/').
*/
ParseResult parse (const std::string& text, const std::string& baseDirectory = {});

ParseResult parseFile (const std::string& path);

/** The alphabet's characters as code points, in cell order. */
std::vector<uint32_t> alphabetCodePoints();
} // namespace pixel_art
