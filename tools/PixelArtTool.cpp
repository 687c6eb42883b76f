// Turns the text sources in Resources/ into the PNGs the plug-in carries, and draws a
// specimen sheet of both fonts for review.
//
//   pixel_art_tool png <source.txt> <out.png>
//   pixel_art_tool specimen <out.png> <large font.txt> <small font.txt>

#include "PixelArtSource.h"

#include <png.h>

#include <cstdio>
#include <iostream>
#include <map>

namespace
{
struct PngFile
{
    explicit PngFile (const std::string& path) : file (std::fopen (path.c_str(), "wb")) {}
    ~PngFile()
    {
        if (png != nullptr)
            png_destroy_write_struct (&png, &info);
        if (file != nullptr)
            std::fclose (file);
    }

    bool start()
    {
        if (file == nullptr)
            return false;

        png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info = png != nullptr ? png_create_info_struct (png) : nullptr;
        return info != nullptr;
    }

    std::FILE* file;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// An 8-bit indexed PNG with a transparency chunk: the artwork has only a few colours.
bool writeIndexedPng (const pixel_art::Bitmap& bitmap, const std::string& path)
{
    std::map<uint32_t, int> indices;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;

    for (const auto argb : bitmap.pixels)
    {
        if (indices.count (argb) != 0)
            continue;

        indices[argb] = (int) palette.size();
        palette.push_back ({ (png_byte) (argb >> 16), (png_byte) (argb >> 8), (png_byte) argb });
        alphas.push_back ((png_byte) (argb >> 24));
    }

    if (palette.size() > 256)
        return false;

    PngFile out (path);

    if (! out.start() || setjmp (png_jmpbuf (out.png)))
        return false;

    png_init_io (out.png, out.file);
    png_set_IHDR (out.png, out.info, (png_uint_32) bitmap.width, (png_uint_32) bitmap.height, 8,
                  PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE (out.png, out.info, palette.data(), (int) palette.size());
    png_set_tRNS (out.png, out.info, alphas.data(), (int) alphas.size(), nullptr);
    png_write_info (out.png, out.info);

    std::vector<png_byte> row ((size_t) bitmap.width);

    for (int y = 0; y < bitmap.height; ++y)
    {
        for (int x = 0; x < bitmap.width; ++x)
            row[(size_t) x] = (png_byte) indices[bitmap.at (x, y)];

        png_write_row (out.png, row.data());
    }

    png_write_end (out.png, nullptr);
    return true;
}

bool writeRgbPng (const pixel_art::Bitmap& bitmap, const std::string& path)
{
    PngFile out (path);

    if (! out.start() || setjmp (png_jmpbuf (out.png)))
        return false;

    png_init_io (out.png, out.file);
    png_set_IHDR (out.png, out.info, (png_uint_32) bitmap.width, (png_uint_32) bitmap.height, 8,
                  PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (out.png, out.info);

    std::vector<png_byte> row ((size_t) bitmap.width * 3);

    for (int y = 0; y < bitmap.height; ++y)
    {
        for (int x = 0; x < bitmap.width; ++x)
        {
            const auto argb = bitmap.at (x, y);
            row[(size_t) x * 3] = (png_byte) (argb >> 16);
            row[(size_t) x * 3 + 1] = (png_byte) (argb >> 8);
            row[(size_t) x * 3 + 2] = (png_byte) argb;
        }

        png_write_row (out.png, row.data());
    }

    png_write_end (out.png, nullptr);
    return true;
}

// Every cell of a font strip enlarged, on a dark sheet with a lighter cell background,
// in rows of 16 cells so each glyph can be looked at on its own.
void drawFont (pixel_art::Bitmap& sheet, const pixel_art::ParseResult& font, int top)
{
    constexpr int scale = 4, gap = 4, perRow = 16, cellHeight = 8;
    const auto total = (int) pixel_art::alphabetCodePoints().size();
    const auto cellsPerStripRow = font.bitmap.width / font.cellWidth;

    for (int index = 0; index < total; ++index)
    {
        const auto stripX = index % cellsPerStripRow * font.cellWidth;
        const auto stripY = index / cellsPerStripRow * cellHeight;
        const auto sheetX = gap + index % perRow * (font.cellWidth * scale + gap);
        const auto sheetY = top + index / perRow * (cellHeight * scale + gap);

        for (int y = 0; y < cellHeight * scale; ++y)
        {
            for (int x = 0; x < font.cellWidth * scale; ++x)
            {
                const auto inked = (font.bitmap.at (stripX + x / scale, stripY + y / scale) >> 24) != 0;
                sheet.pixels[(size_t) ((sheetY + y) * sheet.width + sheetX + x)] = inked ? 0xffefe4c8u : 0xff303048u;
            }
        }
    }
}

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
    const auto rowsOfCells = ((int) pixel_art::alphabetCodePoints().size() + perRow - 1) / perRow;
    const auto blockHeight = rowsOfCells * (8 * scale + gap) + gap * 4;

    pixel_art::Bitmap sheet;
    sheet.width = gap + perRow * (large.cellWidth * scale + gap);
    sheet.height = blockHeight * 2;
    sheet.pixels.assign ((size_t) (sheet.width * sheet.height), 0xff101018u);

    drawFont (sheet, large, gap);
    drawFont (sheet, small, blockHeight + gap);
    return writeRgbPng (sheet, outPath) ? 0 : 1;
}
} // namespace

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
