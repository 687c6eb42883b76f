/*
 * Draws and drives the window's two hand-painted controls, a push button and a slider, and spaces
 * buttons out in a row. Input from the mouse or the keys ends in a change of state, a repaint and
 * an optional callback to the owner. The setters an owner calls to show a state run no callback,
 * so a control can follow outside changes without echoing them back. A slider's value is clamped
 * to its range and snapped to its interval, and painting derives the bar and the cap from it. Both
 * controls share the same focus rules and outline.
 */
#include "PixelControls.h"

#include "PixelFont.h"
#include "PixelPalette.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
const juce::Colour disabledBackground { 0xff2f2400 };
const juce::Colour disabledText { 0xff3f3400 };
const juce::Colour toggledOutline { 0xffa3cfd3 };
const juce::Colour plainOutline { 0xff444444 };
// The picture turned a quarter turn clockwise, pixel for pixel: its row r becomes
// column (height - 1 - r). Copying the pixels keeps the cap exactly on the pixel grid,
// where a rotated drawing would resample it half a pixel off.
juce::Image turnClockwise (const juce::Image& source)
{
    const auto w = source.getWidth();
    const auto h = source.getHeight();
    // Width and height swap. A source 3 wide and 2 high gives a picture 2 wide and 3 high, and its
    // top left pixel (0, 0) lands at (1, 0), the top right.
    juce::Image turned (juce::Image::ARGB, h, w, true);
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (turned, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            to.setPixelColour (h - 1 - y, x, from.getPixelColour (x, y));

    return turned;
}

// The controls take the keyboard only from the keyboard (Tab) or a screen reader: a
// click never does, so the window looks as it always has until a key is used, and a
// click leaves the host's keys alone.
void acceptKeyboardFocus (juce::Component& control)
{
    control.setWantsKeyboardFocus (true);
    control.setMouseClickGrabsKeyboardFocus (false);
}

// Whether the window around the control has the keyboard in use (it says so once a key
// moved the focus, and no longer after a click); a control on its own shows its focus.
bool keyboardInUse (const juce::Component& control)
{
    // The nearest parent that carries the property decides, even when it says false; parents
    // further out are then not asked.
    for (auto* parent = control.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (const auto* shown = parent->getProperties().getVarPointer (PixelButton::keyboardInUseProperty))
            return (bool) *shown;

    return true;
}

// The focus outline: one pixel around what the control draws, in the window's highlight
// colour.
void paintFocusOutline (juce::Component& control, juce::Graphics& g, juce::Rectangle<int> drawn)
{
    if (! control.hasKeyboardFocus (false) || ! keyboardInUse (control))
        return;

    g.setColour (PixelPalette::focusHighlight);
    g.drawRect (drawn.getIntersection (control.getLocalBounds()), 1);
}
} // namespace

//==============================================================================
PixelButton::PixelButton()
{
    acceptKeyboardFocus (*this);
}

PixelButton::~PixelButton() = default;

// Nothing here repaints or resizes: the bounds come from whoever lays the button out. Without a
// valid font the button still paints its fill and outline, with no label.
void PixelButton::setup (PixelFont* newFont, const juce::String& newText, juce::Colour newOffTextColour, juce::Colour newOnColour)
{
    font = newFont;
    text = newText;
    offTextColour = newOffTextColour;
    onColour = newOnColour;
    offColour = juce::Colour (0xff7f7444);
    onTextColour = juce::Colour (0xffffffff);
}

// Repaints only on a real change, so it costs next to nothing to call repeatedly with the same
// state.
void PixelButton::showToggled (bool shouldBeToggled)
{
    if (toggled != shouldBeToggled)
    {
        toggled = shouldBeToggled;
        repaint();
    }
}

void PixelButton::showEnabled (bool shouldBeEnabled)
{
    if (enabled != shouldBeEnabled)
    {
        enabled = shouldBeEnabled;
        repaint();
    }

    // For screen readers, which ask the component; clicks check `enabled` themselves.
    setEnabled (shouldBeEnabled);
}

// The width stays as it was laid out, so a label longer than the one measured needs a new layout
// to keep its room.
void PixelButton::showLabel (const juce::String& label)
{
    if (text != label)
    {
        text = label;
        repaint();
    }
}

void PixelButton::mouseDown (const juce::MouseEvent&)
{
    press();
}

// The one way to a click for mouse and keys alike, so the `enabled` check here covers both. The
// mouse acts on the press, not on the release.
void PixelButton::press()
{
    if (enabled && onClick)
        onClick();
}

void PixelButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    // Disabled wins over toggled for the fill and the label, but the outline still tells a toggled
    // button from a plain one.
    g.setColour (! enabled ? disabledBackground : (toggled ? onColour : offColour));
    g.fillRect (bounds);
    g.setColour (toggled ? toggledOutline : plainOutline);
    g.drawRect (bounds, 1);

    if (font != nullptr && font->image.isValid())
        font->drawTextCentred (g, text, bounds, ! enabled ? disabledText : (toggled ? onTextColour : offTextColour));

    paintFocusOutline (*this, g, bounds);
}

bool PixelButton::keyPressed (const juce::KeyPress& key)
{
    // Other keys are refused so that they travel on to the parent, where Tab and the window's
    // commands are handled. Space and Return count as used even when the button is disabled.
    if (key != juce::KeyPress::spaceKey && key != juce::KeyPress::returnKey)
        return false;

    press();
    return true;
}

void PixelButton::focusGained (FocusChangeType) { repaint(); }
void PixelButton::focusLost (FocusChangeType) { repaint(); }

//==============================================================================
PixelSlider::PixelSlider()
{
    acceptKeyboardFocus (*this);
}

PixelSlider::~PixelSlider() = default;

// Steps are counted from zero, not from the minimum: with an interval of 0.1, 3.14 becomes 3.1.
// The range's ends should therefore be multiples of the interval too.
double PixelSlider::snap (double v) const
{
    return interval > 0.0 ? std::round (v / interval) * interval : v;
}

void PixelSlider::configure (double newMinimum, double newMaximum, double newInterval, double newValue, juce::Colour fill, bool isVertical)
{
    minimum = newMinimum;
    maximum = newMaximum;
    interval = newInterval;
    // The range and interval must be in place first, since this clamps and snaps with them.
    setValue (newValue);
    fillColour = fill;
    trackColour = PixelPalette::sliderTrack;
    vertical = isVertical;
}

// Does not call onValueChange; code that mirrors a parameter relies on this to avoid writing back
// to it. Use moveTo for a change the owner must hear of.
void PixelSlider::setValue (double newValue)
{
    value = snap (newValue < minimum ? minimum : juce::jmin (maximum, newValue));
    repaint();
}

void PixelSlider::loadThumb()
{
    thumb = juce::ImageFileFormat::loadFrom (BinaryData::Mackie1402vlzPROblack_png,
                                             (size_t) BinaryData::Mackie1402vlzPROblack_pngSize);
}

void PixelSlider::setValueFromPointer (const juce::MouseEvent& event)
{
    // An empty slider has no length to map a position onto: it reads as the minimum.
    auto t = 0.0;

    // Pointer positions count down from the top while values grow upwards, hence the 1.0 minus. In
    // a slider 200 high with a range of 0 to 4, y = 50 gives t = 0.75 and the value 3.
    if (vertical && getHeight() > 0)
        t = 1.0 - (double) event.y / (double) getHeight();
    else if (! vertical && getWidth() > 0)
        t = (double) event.x / (double) getWidth();

    // A drag can run past the slider's ends; it then holds the minimum or maximum.
    t = juce::jlimit (0.0, 1.0, t);
    value = snap (minimum + (maximum - minimum) * t);
    repaint();

    if (onValueChange)
        onValueChange();
}

void PixelSlider::mouseDown (const juce::MouseEvent& event)
{
    setValueFromPointer (event);
    showValue (true);
}

void PixelSlider::mouseDrag (const juce::MouseEvent& event)
{
    setValueFromPointer (event);
    showValue (true);
}

// After a drag the pointer may have ended up elsewhere: the value stays shown only if it is still
// on the part that can be grabbed.
void PixelSlider::mouseUp (const juce::MouseEvent& event) { showValue (hitTest (event.x, event.y)); }
void PixelSlider::mouseEnter (const juce::MouseEvent&) { showValue (true); }
void PixelSlider::mouseMove (const juce::MouseEvent&) { showValue (true); }

void PixelSlider::mouseExit (const juce::MouseEvent& event)
{
    // Leaving in the middle of a drag keeps the value shown; mouseUp settles it afterwards.
    if (! event.mouseWasDraggedSinceMouseDown() || ! isMouseButtonDown())
        showValue (false);
}

void PixelSlider::showValue (bool shown)
{
    if (onValueShown)
        onValueShown (shown);
}

// A negative margin makes the whole bounds clickable; otherwise only a band around the track
// responds. Both sides of the comparison are doubled to avoid halves: with no cap and a margin of
// 3 the band is 10 wide, so in a vertical slider 40 wide x = 25 hits (10 <= 10) and x = 26 misses
// (12).
bool PixelSlider::hitTest (int x, int y)
{
    if (grabMargin < 0)
        return true;

    const auto width = (thumb.isValid() ? thumb.getWidth() : 4) + 2 * grabMargin;
    const auto across = vertical ? 2 * x - getWidth() : 2 * y - getHeight();
    return std::abs (across) <= width;
}

void PixelSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    moveTo (defaultValue);
}

// Tells the owner even if the value ends up the same; moveBySteps checks for that itself.
void PixelSlider::moveTo (double newValue)
{
    setValue (newValue);

    if (onValueChange)
        onValueChange();
}

float PixelSlider::proportion() const
{
    // A slider without a range paints an empty bar.
    if (! (maximum > minimum))
        return 0.0f;

    return (float) ((value - minimum) / (maximum - minimum));
}

void PixelSlider::paint (juce::Graphics& g)
{
    if (vertical)
        paintVertical (g, proportion());
    else
        paintHorizontal (g, proportion());

    // A fader's bounds reach over its neighbours: the outline hugs its track and cap.
    const auto across = (thumb.isValid() ? thumb.getWidth() : 4) + 4;
    const auto drawn = vertical ? juce::Rectangle<int> ((getWidth() - across) / 2, 0, across, getHeight())
                                : juce::Rectangle<int> (0, (getHeight() - across) / 2, getWidth(), across);
    paintFocusOutline (*this, g, drawn);
}

bool PixelSlider::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Combinations with a modifier are left to the window and the host.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
        return moveTo (code == juce::KeyPress::homeKey ? minimum : maximum), true;

    const std::pair<int, int> moves[] = { { juce::KeyPress::upKey, 1 }, { juce::KeyPress::rightKey, 1 }, { juce::KeyPress::downKey, -1 }, { juce::KeyPress::leftKey, -1 }, { juce::KeyPress::pageUpKey, 10 }, { juce::KeyPress::pageDownKey, -10 } };

    for (const auto& [keyCode, steps] : moves)
        if (code == keyCode)
            return moveBySteps (steps), true;

    return false;
}

void PixelSlider::moveBySteps (int steps)
{
    auto target = value;

    // Steps are taken one by one, as each may cover a different distance when landsOn is set. At
    // the end of the range the target stays equal to the value and the owner is not called.
    for (int i = 0; i < std::abs (steps); ++i)
        target = oneStepFrom (target, steps > 0 ? 1 : -1);

    if (target != value)
        moveTo (target);
}

// Without an interval a step is a hundredth of the range. With landsOn set, steps repeat until it
// gives a different result or an end is reached, so a key press does not stop where nothing would
// change. If landsOn gave the tens of a value, one step up from 12 at interval 1 would go to 20.
double PixelSlider::oneStepFrom (double from, int direction) const
{
    const auto step = interval > 0.0 ? interval : (maximum - minimum) / 100.0;

    // No interval and no range: there is nowhere to go, and the loop below needs a positive step
    // to finish.
    if (! (step > 0.0))
        return from;

    const auto place = landsOn != nullptr ? landsOn (from) : 0;

    for (auto next = from;;)
    {
        // Clamping comes after snapping so that an end is hit exactly; the equality tests below
        // depend on it.
        next = juce::jlimit (minimum, maximum, snap (next + direction * step));

        if (next == minimum || next == maximum || landsOn == nullptr || landsOn (next) != place)
            return next;
    }
}

void PixelSlider::focusGained (FocusChangeType) { repaint(); }
void PixelSlider::focusLost (FocusChangeType) { repaint(); }

void PixelSlider::paintVertical (juce::Graphics& g, float p)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto trackX = (w - 4) / 2;
    const auto fillH = (int) (p * (float) h);

    g.setColour (trackColour);
    g.fillRect (trackX, 0, 4, h);
    g.setColour (fillColour);
    g.fillRect (trackX, h - fillH, 4, fillH);

    if (! thumb.isValid())
        return;

    const auto thumbX = (w - thumb.getWidth()) / 2;
    // Centres the cap on the top of the fill, then keeps it inside. With h = 200 and a cap 30
    // high, half way gives 85, and the minimum gives 185, held at 170.
    auto thumbY = h - thumb.getHeight() / 2 - fillH;
    thumbY = thumbY < 0 ? 0 : juce::jmin (thumbY, h - thumb.getHeight());
    g.drawImageAt (thumb, thumbX, thumbY);
}

void PixelSlider::paintHorizontal (juce::Graphics& g, float p)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto trackY = (h - 4) / 2;
    const auto fillW = (int) (p * (float) w);

    g.setColour (trackColour);
    g.fillRect (0, trackY, w, 4);
    g.setColour (fillColour);
    g.fillRect (0, trackY, fillW, 4);

    if (! thumb.isValid())
        return;

    // The cap is turned a quarter turn so that its long side runs across the bar.
    const auto tw = thumb.getWidth();
    const auto th = thumb.getHeight();
    auto x0 = fillW - th / 2;
    // As in the vertical slider, the cap stops at the ends; its length along the bar is the
    // unturned picture's height.
    x0 = x0 < 0 ? 0 : juce::jmin (x0, w - th);
    const auto top = (h - tw) / 2;

    g.drawImageAt (turnClockwise (thumb), x0, top);
}

// Fills a strip 500 pixels wide from x = 50, with one pixel between buttons. Each gets its label's
// width, counted as at least four characters, plus an equal share of the spare room. PLAY, STOP
// and REC at a cell width of 8 take 96, leaving (500 - 96 - 2) / 3 = 134 each: three buttons of
// 166 at x = 50, 217 and 384. A remainder of the division stays free at the right end.
void layOutButtonRow (const std::vector<PixelButton*>& row, int cellWidth, int y)
{
    if (row.empty())
        return;

    auto labels = 0;

    for (auto* button : row)
        labels += juce::jmax (4, button->text.length()) * cellWidth;

    const auto count = (int) row.size();
    const auto spare = (500 - labels - count + 1) / count;
    auto x = 50;

    for (auto* button : row)
    {
        const auto width = juce::jmax (4, button->text.length()) * cellWidth + spare;
        button->setBounds (x, y, width, 10);
        x += width + 1;
    }
}
