/*
 * Draws a one-pixel trace with a glow into an image. begin() comes first: it sets the size, paints
 * the background and resets the extents of each column. plot() and line() draw in the colour the
 * caller has set and widen those extents, which drawGlow() reads, so it belongs after the last
 * line.
 */
#include "TraceCanvas.h"

#include <cstdlib>

const juce::Colour TraceCanvas::background { 0xff000d08 };
const juce::Colour TraceCanvas::grid { 0x66005032 };
const juce::Colour TraceCanvas::trace { 0xff00ff77 };
const juce::Colour TraceCanvas::glow { 0x4000ff77 };

bool TraceCanvas::begin (juce::Image& image, int width, int height)
{
    w = width;
    h = height;

    if (w <= 0 || h <= 0)
        return false;

    if (! image.isValid() || image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::RGB, w, h, true);

    // Starting values beyond both edges: the first pixel in a column replaces both, and a bottom
    // still at -1 marks a column without trace.
    top.assign ((size_t) w, h);
    bottom.assign ((size_t) w, -1);

    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (grid);

    // Below 8 x 4 pixels a grid step would be 0 and the lines would never advance.
    const auto columnStep = w / 8;
    const auto rowStep = h / 4;

    if (columnStep > 0 && rowStep > 0)
    {
        for (int x = 0; x <= w; x += columnStep)
            g.fillRect (x, 0, 1, h);

        for (int y = 0; y <= h; y += rowStep)
            g.fillRect (0, y, w, 1);
    }

    return true;
}

void TraceCanvas::plot (juce::Graphics& g, int x, int y)
{
    // Points outside are dropped, which also keeps the column index within the vectors.
    if (x < 0 || x >= w || y < 0 || y >= h)
        return;

    g.fillRect (x, y, 1, 1);
    top[(size_t) x] = juce::jmin (top[(size_t) x], y);
    bottom[(size_t) x] = juce::jmax (bottom[(size_t) x], y);
}

// Bresenham's algorithm in whole numbers, both ends included. From (0, 0) to (3, 1) err starts at
// 2 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
void TraceCanvas::line (juce::Graphics& g, int x0, int y0, int x1, int y1)
{
    const auto dx = std::abs (x1 - x0);
    const auto dy = std::abs (y1 - y0);
    const auto sx = x0 < x1 ? 1 : -1;
    const auto sy = y0 < y1 ? 1 : -1;
    auto err = dx - dy;

    for (;;)
    {
        plot (g, x0, y0);

        if (x0 == x1 && y0 == y1)
            return;

        const auto e2 = 2 * err;

        if (e2 >= -dy)
        {
            err -= dy;
            x0 += sx;
        }

        if (e2 <= dx)
        {
            err += dx;
            y0 += sy;
        }
    }
}

void TraceCanvas::drawGlow (juce::Graphics& g)
{
    g.setColour (glow);

    for (int x = 0; x < w; ++x)
    {
        if (bottom[(size_t) x] < 0)
            continue;

        // The glow sits just outside the column's extents, so it does not cover the trace.
        if (top[(size_t) x] - 1 >= 0)
            g.fillRect (x, top[(size_t) x] - 1, 1, 1);

        if (bottom[(size_t) x] + 1 < h)
            g.fillRect (x, bottom[(size_t) x] + 1, 1, 1);
    }
}

void TraceCanvas::present (juce::Graphics& g, const juce::Image& image)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageAt (image, 0, 0);
}
