/*
 * Draws popup menus with a bitmap font and plain rectangles. The size an item asks for and the
 * place its parts are painted rest on the same constants and on the font's cell size, so a change
 * to one side must be carried to the other.
 */
#include "PixelMenuLook.h"

#include "PixelFont.h"
#include "PixelPalette.h"

namespace
{
// Room for the tick's square on the left and the submenu's arrow on the right.
constexpr int textLeft = 12;
constexpr int arrowRoom = 12;
} // namespace

// Keeps a reference, so the font must outlive this object.
PixelMenuLook::PixelMenuLook (const PixelFont& fontToUse) : font (fontToUse) {}

PixelMenuLook::~PixelMenuLook() = default;

void PixelMenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (PixelPalette::stripFill);
    g.setColour (PixelPalette::standardOn);
    g.drawRect (0, 0, width, height, 1);
}

int PixelMenuLook::getPopupMenuBorderSize()
{
    // One pixel for the outline drawn above and one of gap before the items.
    return 2;
}

void PixelMenuLook::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    idealHeight = isSeparator ? 5 : itemHeight;
    // Ten characters in 6-pixel cells ask for 12 + 60 + 12 = 84 pixels.
    idealWidth = textLeft + text.length() * font.cellWidth + arrowRoom;
}

void PixelMenuLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                       bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        g.setColour (PixelPalette::standardOn);
        g.fillRect (area.getX() + 2, area.getCentreY(), area.getWidth() - 4, 1);
        return;
    }

    // A disabled item stays unlit under the pointer.
    const auto lit = isHighlighted && isActive;

    if (lit)
    {
        g.setColour (PixelPalette::standardOn);
        g.fillRect (area);
    }

    const auto colour = ! isActive ? PixelPalette::standardOn : (lit ? juce::Colours::white : PixelPalette::greenText);
    // In a 12-pixel item an 8-pixel cell starts 2 pixels down; the tick and the arrow are placed
    // from this line too.
    const auto textY = area.getY() + (area.getHeight() - font.cellHeight) / 2;
    g.setColour (colour);

    if (isTicked)
        g.fillRect (area.getX() + 4, textY + 2, 4, 4);

    // An arrow of whole pixels, pointing at the submenu.
    if (hasSubMenu)
        for (int i = 0; i < 4; ++i)
            g.fillRect (area.getRight() - 8 + i, textY + i, 1, 7 - 2 * i);

    font.drawText (g, text, area.getX() + textLeft, textY, colour);
}
