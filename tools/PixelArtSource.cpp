/*
 * Turns the text sources into bitmaps: parseFile reads the bytes, parse strips comments and reads
 * the header line, and the header's first word picks the font, picture or scene parser. The
 * parsers share one Reader, whose position moves forward as lines are consumed, so each continues
 * where the header left off. A scene comes back to parseFile for the fonts it names. Problems in
 * the format travel as text in ParseResult::error, which callers must test before using the
 * bitmap. The order of the alphabet ties it together: a character's index there gives its cell in
 * the strip, both when a font is parsed and when text is drawn.
 */
#include "PixelArtSource.h"

#include "UI/PixelFontAlphabet.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace pixel_art
{
namespace
{
constexpr uint32_t ink = 0xffffffffu;

// The lead byte tells how many continuation bytes follow, and each of those adds six bits. For C3
// A9, 0xc3 & 0x1f is 3, then (3 << 6) | 0x29 gives 0xe9. The bytes are not validated.
std::vector<uint32_t> decodeUtf8 (const std::string& text)
{
    std::vector<uint32_t> codePoints;

    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        const int extra = lead < 0x80 ? 0 : lead < 0xe0 ? 1
                                        : lead < 0xf0   ? 2
                                                        : 3;
        uint32_t value = extra == 0 ? lead : (uint32_t) (lead & (0x3f >> extra));

        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it;
        // what was gathered so far still becomes a code point.
        for (int k = 1; k <= extra && i + (size_t) k < text.size(); ++k)
            value = (value << 6) | ((unsigned char) text[i + (size_t) k] & 0x3fu);

        codePoints.push_back (value);
        i += (size_t) extra + 1;
    }

    return codePoints;
}

// Drops comment lines but keeps blank ones, which is why reported line numbers count blanks and
// not comments. A comment must start in the first column; slashes later in a line are content.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);

    for (std::string line; std::getline (in, line);)
    {
        // parseFile reads in binary mode, so a CRLF file still has its '\r' here. Left in place,
        // it would make each pixel row one character too long for readRows.
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        if (line.rfind ("//", 0) != 0)
            lines.push_back (line);
    }

    return lines;
}

ParseResult failure (const std::string& message)
{
    ParseResult result;
    result.error = message;
    return result;
}

// A cursor over the lines, where next is the index of the first line not yet consumed.
struct Reader
{
    std::vector<std::string> lines;
    size_t next = 0;
    std::string error;

    // After nextNonBlankLine, next is one past the line just returned, which is that line's number
    // counted from 1.
    std::string where() const { return "line " + std::to_string (next) + " (not counting comments): "; }

    // The next line that is not blank, or false at the end.
    bool nextNonBlankLine (std::string& line)
    {
        while (next < lines.size() && lines[next].empty())
            ++next;

        if (next >= lines.size())
            return false;

        line = lines[next++];
        return true;
    }

    // Takes exactly height lines of exactly width bytes and appends them to rows. A blank line
    // does not match the width, so it may separate blocks but not interrupt one. On failure the
    // message is left in error for the caller to pass on.
    bool readRows (int width, int height, std::vector<std::string>& rows)
    {
        for (int y = 0; y < height; ++y)
        {
            if (next >= lines.size() || (int) lines[next].size() != width)
            {
                error = where() + "expected " + std::to_string (height) + " rows of " + std::to_string (width) + " characters";
                return false;
            }

            rows.push_back (lines[next++]);
        }

        return true;
    }
};

// Starts from a fully transparent strip and inks one cell per glyph block. Blocks may come in any
// order, since the character decides the cell, and characters without a block stay blank.
ParseResult parseFont (Reader& reader, int cellWidth)
{
    using namespace pixel_font_layout;
    ParseResult result;
    result.cellWidth = cellWidth;
    auto& bitmap = result.bitmap;
    bitmap.width = cellsPerRow * cellWidth;
    bitmap.height = rows * cellHeight;
    bitmap.pixels.assign ((size_t) (bitmap.width * bitmap.height), 0);

    const auto alphabet = alphabetCodePoints();
    std::string line;

    while (reader.nextNonBlankLine (line))
    {
        if (line.rfind ("glyph ", 0) != 0)
            return failure (reader.where() + "expected 'glyph <character>'");

        const auto character = decodeUtf8 (line.substr (6));
        size_t index = 0;

        // When the text after "glyph " is not exactly one code point, the condition holds for each
        // entry, so the search runs to the end and lands in the same error as an unknown
        // character.
        while (index < alphabet.size() && (character.size() != 1 || alphabet[index] != character[0]))
            ++index;

        if (index == alphabet.size())
            return failure (reader.where() + "'" + line.substr (6) + "' is not one character of the alphabet");

        std::vector<std::string> cellRows;

        if (! reader.readRows (cellWidth, cellHeight, cellRows))
            return failure (reader.error);

        // With 53 cells per row and a cell width of 6, index 60 is column 7 of the second row:
        // originX is 42 and originY is one cellHeight.
        const auto originX = (int) index % cellsPerRow * cellWidth;
        const auto originY = (int) index / cellsPerRow * cellHeight;

        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                if (cellRows[(size_t) y][(size_t) x] == '#')
                    bitmap.pixels[(size_t) ((originY + y) * bitmap.width + originX + x)] = ink;
    }

    return result;
}

// Reads the colour key, then the rows, and looks up each character in the key. cellWidth stays 0,
// which is how parseScene tells that a source is not a font.
ParseResult parsePicture (Reader& reader, int width, int height)
{
    ParseResult result;
    std::map<char, uint32_t> key;
    std::string line;

    // The key ends at the first line that is neither blank nor starts with "colour "; that line is
    // already the first pixel row, so it must not be consumed here.
    while (reader.next < reader.lines.size() && (reader.lines[reader.next].empty() || reader.lines[reader.next].rfind ("colour ", 0) == 0))
    {
        line = reader.lines[reader.next++];

        // In "colour # ff102030" the symbol is at position 7 and the digits start at 9, so a line
        // needs at least 10 characters to hold both. Shorter lines are skipped.
        if (line.size() >= 10)
            key[line[7]] = (uint32_t) std::stoul (line.substr (9), nullptr, 16);
    }

    std::vector<std::string> rows;

    if (! reader.readRows (width, height, rows))
        return failure (reader.error);

    result.bitmap.width = width;
    result.bitmap.height = height;

    for (const auto& row : rows)
    {
        for (const auto symbol : row)
        {
            if (key.count (symbol) == 0)
                return failure (std::string ("no colour for '") + symbol + "'");

            result.bitmap.pixels.push_back (key[symbol]);
        }
    }

    return result;
}
// A scene: named colours, then drawing commands painted in order onto the canvas.
//   colour <name> <aarrggbb>
//   fill <colour>
//   rect <label> <x> <y> <w> <h> <colour>         a filled rectangle
//   frame <label> <x> <y> <w> <h> <colour>        its 1-pixel outline only
//   text <label> <font source> <scale> <x> <y> <colour> <text to the end of the line>
// Labels only name the part for the reader. Font sources are found beside the scene.
struct SceneCanvas
{
    Bitmap& bitmap;

    // Clips to the canvas, so shapes may lie partly or wholly outside it: x = -2 with w = 5 paints
    // columns 0 to 2. Pixels are replaced, not blended, alpha included.
    void fillRect (int x, int y, int w, int h, uint32_t colour)
    {
        for (int yy = std::max (0, y); yy < std::min (bitmap.height, y + h); ++yy)
            for (int xx = std::max (0, x); xx < std::min (bitmap.width, x + w); ++xx)
                bitmap.pixels[(size_t) (yy * bitmap.width + xx)] = colour;
    }

    void drawText (const ParseResult& font, int scale, int x, int y, uint32_t colour, const std::string& text)
    {
        const auto alphabet = alphabetCodePoints();
        const auto cellsPerRow = pixel_font_layout::cellsPerRow;

        // Going by code points rather than bytes gives an accented letter one cell, not two.
        for (const auto c : decodeUtf8 (text))
        {
            const auto found = std::find (alphabet.begin(), alphabet.end(), c);
            const auto index = (int) (found - alphabet.begin());

            // A character outside the alphabet draws nothing because found is at the end, yet x
            // still advances below, leaving a gap one cell wide.
            for (int cy = 0; found != alphabet.end() && cy < pixel_font_layout::cellHeight; ++cy)
                for (int cx = 0; cx < font.cellWidth; ++cx)
                    if ((font.bitmap.at (index % cellsPerRow * font.cellWidth + cx, index / cellsPerRow * pixel_font_layout::cellHeight + cy) >> 24) != 0)
                        fillRect (x + cx * scale, y + cy * scale, scale, scale, colour);

            x += font.cellWidth * scale;
        }
    }
};

// Executes one command per line on a transparent canvas; later commands overwrite earlier ones,
// and the first bad line ends the parse. Colours must be defined before use, and redefining one
// affects only the lines after it.
ParseResult parseScene (Reader& reader, int width, int height, const std::string& baseDirectory)
{
    ParseResult result;
    result.bitmap.width = width;
    result.bitmap.height = height;
    result.bitmap.pixels.assign ((size_t) (width * height), 0);
    SceneCanvas canvas { result.bitmap };
    std::map<std::string, uint32_t> colours;
    // Parsed fonts by name, so a font used by several text lines is read from disk once.
    std::map<std::string, ParseResult> fonts;
    std::string line;

    // Leaves colour untouched and returns false for an unknown name. In the conditions below that
    // makes a fill, rect or frame fall through to the final error branch.
    const auto colourNamed = [&] (const std::string& name, uint32_t& colour) {
        const auto found = colours.find (name);
        if (found != colours.end())
            colour = found->second;
        return found != colours.end();
    };

    while (reader.nextNonBlankLine (line))
    {
        std::istringstream words (line);
        std::string command, label, colourName;
        words >> command;
        uint32_t colour = 0;
        int x = 0, y = 0, w = 0, h = 0;

        if (command == "colour")
        {
            std::string value;
            words >> label >> value;
            // Checked before the conversion because std::stoul would also accept a sign or a 0x
            // prefix, and throws when there are no digits.
            if (value.size() != 8 || value.find_first_not_of ("0123456789abcdefABCDEF") != std::string::npos)
                return failure (reader.where() + "a colour is eight hex digits, aarrggbb");
            colours[label] = (uint32_t) std::stoul (value, nullptr, 16);
        }
        else if (command == "fill" && (words >> colourName) && colourNamed (colourName, colour))
        {
            canvas.fillRect (0, 0, width, height, colour);
        }
        else if ((command == "rect" || command == "frame") && (words >> label >> x >> y >> w >> h >> colourName) && colourNamed (colourName, colour))
        {
            if (command == "rect")
            {
                canvas.fillRect (x, y, w, h, colour);
            }
            else
            {
                // Four strips that overlap at the corners. The far edges are inclusive, hence the
                // - 1: x = 2 with w = 5 has its sides in columns 2 and 6.
                canvas.fillRect (x, y, w, 1, colour);
                canvas.fillRect (x, y + h - 1, w, 1, colour);
                canvas.fillRect (x, y, 1, h, colour);
                canvas.fillRect (x + w - 1, y, 1, h, colour);
            }
        }
        else if (command == "text")
        {
            std::string fontName, text;
            int scale = 0;
            if (! (words >> label >> fontName >> scale >> x >> y >> colourName) || scale < 1 || ! colourNamed (colourName, colour))
                return failure (reader.where() + "expected 'text <label> <font> <scale> <x> <y> <colour> <text>'");

            // std::ws skips the blanks after the colour name, which would otherwise be drawn as
            // leading spaces. Spaces inside the text are kept.
            std::getline (words >> std::ws, text);

            if (fonts.count (fontName) == 0)
                fonts[fontName] = parseFile (baseDirectory + fontName);

            const auto& font = fonts[fontName];
            // parse accepts a font only with a positive cell width, so 0 here means the file
            // parsed as a picture or a scene.
            if (! font.error.empty() || font.cellWidth == 0)
                return failure (reader.where() + fontName + " is not a font: " + font.error);

            canvas.drawText (font, scale, x, y, colour, text);
        }
        else
        {
            return failure (reader.where() + "unknown command, or a colour not defined above: '" + line + "'");
        }
    }

    return result;
}
} // namespace

std::vector<uint32_t> alphabetCodePoints()
{
    return decodeUtf8 (pixel_font_layout::alphabetUtf8);
}

// A failed read leaves zero in the number, so a missing or malformed size ends in the error at the
// bottom. A font needs only the width, as its cell height is fixed by the layout.
ParseResult parse (const std::string& text, const std::string& baseDirectory)
{
    Reader reader { splitLines (text) };
    std::string header;

    if (! reader.nextNonBlankLine (header))
        return failure ("empty source");

    std::istringstream words (header);
    std::string kind;
    int width = 0, height = 0;
    words >> kind >> width >> height;

    if (kind == "font" && width > 0)
        return parseFont (reader, width);

    if (kind == "picture" && width > 0 && height > 0)
        return parsePicture (reader, width, height);

    if (kind == "scene" && width > 0 && height > 0)
        return parseScene (reader, width, height, baseDirectory);

    return failure ("the first line must be 'font <cell width>', 'picture <width> <height>' or 'scene <width> <height>'");
}

ParseResult parseFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        return failure ("cannot read " + path);

    std::stringstream content;
    content << in.rdbuf();
    // The directory keeps its slash because font names are appended directly: "art/logo.txt" gives
    // "art/". Without a slash it is empty, and fonts are looked up relative to the working
    // directory.
    const auto slash = path.find_last_of ('/');
    return parse (content.str(), slash == std::string::npos ? std::string() : path.substr (0, slash + 1));
}
} // namespace pixel_art
