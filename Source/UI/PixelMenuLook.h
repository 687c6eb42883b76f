#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PixelFont;

/** The window's right-click menu in the window's own style: the small bitmap font on a
    black strip, the buttons' blue for the item under the pointer, a square for the item
    chosen and an arrow for a submenu. Only the menus use it. */
class PixelMenuLook final : public juce::LookAndFeel_V4
{
public:
    explicit PixelMenuLook (const PixelFont& fontToUse);
    ~PixelMenuLook() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    static constexpr int itemHeight = 12;

private:
    const PixelFont& font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelMenuLook)
};
