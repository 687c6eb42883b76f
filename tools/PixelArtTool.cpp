// Turns the text sources in Resources/ into the PNGs the plug-in carries, and draws a
// specimen sheet of both fonts for review.
//
//   pixel_art_tool png <source.txt> <out.png>
//   pixel_art_tool specimen <out.png> <large font.txt> <small font.txt>

#include "PixelArtSource.h"

#include <png.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

namespace
{
using RowFiller = std::function<void (int y, png_byte* row)>;
using ChunkAdder = std::function<void (png_structp, png_infop)>;

// Writes an 8-bit PNG of the bitmap's size; fillRow provides each row's bytes.
bool writePng (const pixel_art::Bitmap& bitmap, const std::string& path, int colourType, int bytesPerPixel, const ChunkAdder& addChunks, const RowFiller& fillRow)
{
    // The file closes when this goes out of scope, which is after the write struct is destroyed
    // below. A failed fopen leaves it null, and then the deleter is not called.
    std::unique_ptr<std::FILE, int (*) (std::FILE*)> file (std::fopen (path.c_str(), "wb"), &std::fclose);
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    auto ok = file != nullptr && info != nullptr;

    // libpng reports errors by jumping back to this setjmp, which then returns non-zero and leads
    // to the else branch. The calls that write must therefore stay inside this block.
    if (ok && setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, file.get());
        png_set_IHDR (png, info, (png_uint_32) bitmap.width, (png_uint_32) bitmap.height, 8,
                      colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Must run before png_write_info, which writes the palette and transparency set here ahead
        // of the image data.
        addChunks (png, info);
        png_write_info (png, info);

        std::vector<png_byte> row ((size_t) (bitmap.width * bytesPerPixel));

        for (int y = 0; y < bitmap.height; ++y)
        {
            fillRow (y, row.data());
            png_write_row (png, row.data());
        }

        png_write_end (png, nullptr);
    }
    else
    {
        ok = false;
    }

    // Reached on success and failure alike. info is null when its creation failed, so it is passed
    // only if it exists.
    if (png != nullptr)
        png_destroy_write_struct (&png, info != nullptr ? &info : nullptr);

    return ok;
}

// An 8-bit indexed PNG with a transparency chunk: the artwork has only a few colours.
bool writeIndexedPng (const pixel_art::Bitmap& bitmap, const std::string& path)
{
    // Maps each distinct colour, alpha included, to its place in the palette, in order of first
    // appearance. Two colours differing only in alpha get separate entries.
    std::map<uint32_t, int> indices;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;

    for (const auto argb : bitmap.pixels)
    {
        if (indices.count (argb) != 0)
            continue;

        // The size before the push is the index of the entry about to be added; palette and alphas
        // grow together so that one index serves both.
        indices[argb] = (int) palette.size();
        palette.push_back ({ (png_byte) (argb >> 16), (png_byte) (argb >> 8), (png_byte) argb });
        alphas.push_back ((png_byte) (argb >> 24));
    }

    // An index has to fit one byte. Testing before writePng opens the file means an image with too
    // many colours leaves an existing output file as it was.
    if (palette.size() > 256)
        return false;

    const auto addPalette = [&] (png_structp png, png_infop info) {
        png_set_PLTE (png, info, palette.data(), (int) palette.size());
        png_set_tRNS (png, info, alphas.data(), (int) alphas.size(), nullptr);
    };

    return writePng (bitmap, path, PNG_COLOR_TYPE_PALETTE, 1, addPalette, [&] (int y, png_byte* row) {
        for (int x = 0; x < bitmap.width; ++x)
            row[x] = (png_byte) indices[bitmap.at (x, y)];
    });
}

// Drops the alpha byte, so it suits only opaque images such as the specimen sheet.
bool writeRgbPng (const pixel_art::Bitmap& bitmap, const std::string& path)
{
    return writePng (
        bitmap, path, PNG_COLOR_TYPE_RGB, 3, [] (png_structp, png_infop) {}, [&] (int y, png_byte* row) {
        for (int x = 0; x < bitmap.width; ++x)
        {
            const auto argb = bitmap.at (x, y);
            row[x * 3] = (png_byte) (argb >> 16);
            row[x * 3 + 1] = (png_byte) (argb >> 8);
            row[x * 3 + 2] = (png_byte) argb;
        } });
}

// Every cell of a font strip enlarged, on a dark sheet with a lighter cell background,
// in rows of 16 cells so each glyph can be looked at on its own.
void drawFont (pixel_art::Bitmap& sheet, const pixel_art::ParseResult& font, int top)
{
    // scale, gap and perRow have to match the values in writeSpecimen, which computes the sheet's
    // size from them.
    constexpr int scale = 4, gap = 4, perRow = 16, cellHeight = 8;
    const auto total = (int) pixel_art::alphabetCodePoints().size();
    const auto cellsPerStripRow = font.bitmap.width / font.cellWidth;

    for (int index = 0; index < total; ++index)
    {
        const auto stripX = index % cellsPerStripRow * font.cellWidth;
        const auto stripY = index / cellsPerStripRow * cellHeight;
        // For index 18 and a cell width of 6, the column is 2 and the row 1: sheetX is 4 + 2 * 28
        // = 60 and sheetY is top + 36.
        const auto sheetX = gap + index % perRow * (font.cellWidth * scale + gap);
        const auto sheetY = top + index / perRow * (cellHeight * scale + gap);

        for (int y = 0; y < cellHeight * scale; ++y)
        {
            for (int x = 0; x < font.cellWidth * scale; ++x)
            {
                // The integer division maps each block of 4 x 4 sheet pixels to one strip pixel.
                const auto inked = (font.bitmap.at (stripX + x / scale, stripY + y / scale) >> 24) != 0;
                sheet.pixels[(size_t) ((sheetY + y) * sheet.width + sheetX + x)] = inked ? 0xffefe4c8u : 0xff303048u;
            }
        }
    }
}

// Draws the large font in the upper half of one sheet and the small font in the lower half.
int writeSpecimen (const std::string& outPath, const std::string& largePath, const std::string& smallPath)
{
    const auto large = pixel_art::parseFile (largePath);
    const auto small = pixel_art::parseFile (smallPath);

    if (! large.error.empty() || ! small.error.empty())
    {
        std::cerr << large.error << small.error << "\n";
        return 1;
    }

    constexpr int scale = 4, gap = 4, perRow = 16;
    // Rounds up so that a partly filled last row gets its space: 100 characters give 115 / 16 = 7
    // rows, and a block height of 7 * 36 + 16 = 268.
    const auto rowsOfCells = ((int) pixel_art::alphabetCodePoints().size() + perRow - 1) / perRow;
    const auto blockHeight = rowsOfCells * (8 * scale + gap) + gap * 4;

    pixel_art::Bitmap sheet;
    // Taken from the large font alone, so the small font's cells must not be wider. A cell width
    // of 6 gives 4 + 16 * 28 = 452 pixels.
    sheet.width = gap + perRow * (large.cellWidth * scale + gap);
    sheet.height = blockHeight * 2;
    sheet.pixels.assign ((size_t) (sheet.width * sheet.height), 0xff101018u);

    drawFont (sheet, large, gap);
    drawFont (sheet, small, blockHeight + gap);
    return writeRgbPng (sheet, outPath) ? 0 : 1;
}
} // namespace

// Exits with 0 on success, 1 when reading, parsing or writing fails, and 2 for wrong usage. The
// argc tests include the program's own name, so png takes two paths and specimen three.
int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";

    if (command == "png" && argc == 4)
    {
        const auto source = pixel_art::parseFile (argv[2]);

        if (! source.error.empty())
        {
            std::cerr << argv[2] << ": " << source.error << "\n";
            return 1;
        }

        return writeIndexedPng (source.bitmap, argv[3]) ? 0 : 1;
    }

    if (command == "specimen" && argc == 5)
        return writeSpecimen (argv[2], argv[3], argv[4]);

    std::cerr << "usage: pixel_art_tool png <source.txt> <out.png>\n"
                 "       pixel_art_tool specimen <out.png> <large font.txt> <small font.txt>\n";
    return 2;
}
