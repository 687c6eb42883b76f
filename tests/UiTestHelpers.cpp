/*
 * Lets tests paint a component and build mouse events for it without a window on screen. Painting
 * goes to an in-memory canvas whose pixels can be read back, and what was left unpainted reads as
 * 0. The fonts are loaded once and shared by the whole test binary.
 */
#include "UiTestHelpers.h"

namespace ui_testing
{
juce::Image makeCanvas (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Image paintComponent (juce::Component& component)
{
    auto image = makeCanvas (component.getWidth(), component.getHeight());
    juce::Graphics g (image);
    // Calls paint directly, so child components are not drawn.
    component.paint (g);
    return image;
}

juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

juce::MouseEvent mouseEventAt (juce::Component& component, int x, int y, int clicks)
{
    const auto position = juce::Point<float> ((float) x, (float) y);
    const auto now = juce::Time::getCurrentTime();
    // Press and event share one position and time: a click, not a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                             &component, &component, now, position, now, clicks, false);
}

namespace
{
struct Fonts
{
    Fonts() { loadPixelFonts (small, large); }
    PixelFont small, large;
};

Fonts& fonts()
{
    // Loaded on the first call, not before main starts.
    static Fonts loaded;
    return loaded;
}
} // namespace

PixelFont& largeFont() { return fonts().large; }
PixelFont& smallFont() { return fonts().small; }
juce::File freshFolder (const juce::String& area, const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (area).getChildFile (name);
    // The whole tree goes, so the path must belong to one test alone.
    dir.deleteRecursively();
    dir.createDirectory();
    return dir;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // Stays empty if the file is missing.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace ui_testing
