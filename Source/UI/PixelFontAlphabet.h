#pragma once

// The characters of a glyph strip in cell order, as UTF-8: 53 cells a row, two rows.
// Plain C++ so that the build-time artwork tools can share it with the plug-in.
namespace pixel_font_layout
{
constexpr int cellsPerRow = 53;
constexpr int rows = 2;
constexpr int cellHeight = 8;

constexpr const char* alphabetUtf8 =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "                 "
    "abcdefghijklmnopqrstuvwxyz .,:|#%/-+@!?()[]"
    "'\\\"><"
    "*=_";
} // namespace pixel_font_layout
