#include "PixelDoubler.h"

#include <cstring>

PixelDoubler::PixelDoubler (juce::Component& c) : owner (c)
{
}

void PixelDoubler::paint (juce::Graphics& g)
{
    const auto bounds = owner.getLocalBounds();

    if (bounds.isEmpty())
        return;

    prepareImages (bounds);

    if (! validArea.containsRectangle (bounds))
        paintInvalidAreas (bounds);

    // The owner's transform doubles, the half here undoes it: a copy, not a resampling.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (owner.getAlpha());
    g.drawImageTransformed (doubled, juce::AffineTransform::scale (0.5f), false);
}

bool PixelDoubler::invalidateAll()
{
    validArea.clear();
    return true;
}

bool PixelDoubler::invalidate (const juce::Rectangle<int>& area)
{
    validArea.subtract (area);
    return true;
}

void PixelDoubler::releaseResources()
{
    single = {};
    doubled = {};
    validArea.clear();
}

void PixelDoubler::prepareImages (juce::Rectangle<int> bounds)
{
    if (single.isValid() && single.getBounds() == bounds)
        return;

    // Without alpha the doubled picture is copied to the window, not blended: the owner
    // paints every pixel of itself.
    const auto format = owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB;
    single = juce::Image (format, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    doubled = juce::Image (format, bounds.getWidth() * 2, bounds.getHeight() * 2, true, juce::SoftwareImageType());
    validArea.clear();
}

void PixelDoubler::paintInvalidAreas (juce::Rectangle<int> bounds)
{
    juce::RectangleList<int> invalid (bounds);
    invalid.subtract (validArea);

    // What the owner does not paint over must not keep an older picture; an opaque
    // owner paints every pixel.
    if (! owner.isOpaque())
        for (const auto& area : invalid)
            single.clear (area);

    {
        juce::Graphics g (single);
        auto& context = g.getInternalContext();

        for (const auto& valid : validArea)
            context.excludeClipRectangle (valid);

        owner.paintEntireComponent (g, true);
    }

    for (const auto& area : invalid)
        doubleArea (area);

    validArea = bounds;
}

namespace
{
// Each pixel of a row twice, at a pixel size known to the compiler so that the copies
// are plain moves.
template <size_t pixelSize>
void doubleRow (const juce::uint8* source, juce::uint8* target, int width) noexcept
{
    for (int x = 0; x < width; ++x, source += pixelSize, target += 2 * pixelSize)
    {
        std::memcpy (target, source, pixelSize);
        std::memcpy (target + pixelSize, source, pixelSize);
    }
}

#if JUCE_LITTLE_ENDIAN
// Three-byte pixels are read four bytes at a time and written eight at a time, each store
// overlapping the next one; the last pixel is copied exactly so nothing past the row is touched.
template <>
void doubleRow<3> (const juce::uint8* source, juce::uint8* target, int width) noexcept
{
    int x = 0;

    for (; x < width - 1; ++x, source += 3, target += 6)
    {
        juce::uint32 pixel;
        std::memcpy (&pixel, source, 4);
        const auto bits = (juce::uint64) (pixel & 0xffffffu);
        const auto pair = bits | (bits << 24);
        std::memcpy (target, &pair, 8);
    }

    for (; x < width; ++x, source += 3, target += 6)
    {
        std::memcpy (target, source, 3);
        std::memcpy (target + 3, source, 3);
    }
}
#endif
} // namespace

void PixelDoubler::doubleArea (juce::Rectangle<int> area)
{
    const juce::Image::BitmapData from (single, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (doubled, area.getX() * 2, area.getY() * 2, area.getWidth() * 2, area.getHeight() * 2, juce::Image::BitmapData::writeOnly);
    const auto width = area.getWidth();

    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* top = to.getLinePointer (2 * y);

        if (from.pixelStride == 3)
            doubleRow<3> (from.getLinePointer (y), top, width);
        else
            doubleRow<4> (from.getLinePointer (y), top, width);

        std::memcpy (to.getLinePointer (2 * y + 1), top, (size_t) (width * 2 * to.pixelStride));
    }
}
