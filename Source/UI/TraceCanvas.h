#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The phosphor-look drawing shared by the scope and the waveform view: an off-screen
    image kept between paints, the grid, one-pixel line walks that remember each
    column's highest and lowest pixel, and the glow just outside them.
*/
class TraceCanvas final
{
public:
    static const juce::Colour background;
    static const juce::Colour grid;
    static const juce::Colour trace;
    static const juce::Colour glow;

    /** Makes the image w x h (new and transparent if its size changed), fills it with
        the background and draws the grid. Returns false when there is nothing to draw.
    */
    bool begin (juce::Image& image, int width, int height);

    /** Plots every pixel of the line from (x0, y0) to (x1, y1), both ends included. */
    void line (juce::Graphics& g, int x0, int y0, int x1, int y1);

    /** Draws one glow pixel above and below the trace in each column that has one. */
    void drawGlow (juce::Graphics& g);

    /** Puts the finished image on screen, unscaled, with nearest-neighbour drawing. */
    static void present (juce::Graphics& g, const juce::Image& image);

private:
    void plot (juce::Graphics& g, int x, int y);

    int w = 0;
    int h = 0;
    std::vector<int> top;
    std::vector<int> bottom;
};
