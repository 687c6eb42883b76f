// The window without a mouse: the order Tab follows, what screen readers read of the
// strips and hear announced, and the keys given back to the host.

#include "VexelSamplerAudioProcessorEditor.h"

#include "HostKeyboard.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <algorithm>

namespace
{
bool reachable (const juce::Component& control, const juce::Component& window)
{
    if (! control.getWantsKeyboardFocus() || ! control.isEnabled())
        return false;

    for (auto* c = &control; c != nullptr && c != &window; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

// A part's own controls, top to bottom and left to right as the window shows them.
void addInRows (std::vector<juce::Component*>& order, juce::Component& window, std::initializer_list<juce::Component*> parts)
{
    std::vector<juce::Component*> found;

    for (auto* part : parts)
    {
        if (part->getWantsKeyboardFocus())
            found.push_back (part);

        for (auto* child : part->getChildren())
        {
            found.push_back (child);

            for (auto* grandChild : child->getChildren())
                found.push_back (grandChild);
        }
    }

    std::stable_sort (found.begin(), found.end(), [&window] (juce::Component* a, juce::Component* b) {
        const auto pa = window.getLocalPoint (a, juce::Point<int>());
        const auto pb = window.getLocalPoint (b, juce::Point<int>());
        return std::make_pair (pa.y, pa.x) < std::make_pair (pb.y, pb.x);
    });

    order.insert (order.end(), found.begin(), found.end());
}

// Tab, Shift+Tab and the screen readers' own navigation follow the window's order.
class ReadingOrder final : public juce::ComponentTraverser
{
public:
    explicit ReadingOrder (VexelSamplerAudioProcessorEditor& windowToFollow) : window (windowToFollow) {}

    juce::Component* getDefaultComponent (juce::Component*) override
    {
        const auto all = window.focusOrder();
        return all.empty() ? nullptr : all.front();
    }

    juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return window.focusOrder(); }

private:
    juce::Component* step (juce::Component* current, int direction)
    {
        const auto all = window.focusOrder();
        const auto at = std::find (all.begin(), all.end(), current);

        if (at == all.end())
            return nullptr;

        const auto index = (at - all.begin()) + direction;
        return index >= 0 && index < (long) all.size() ? all[(size_t) index] : nullptr;
    }

    VexelSamplerAudioProcessorEditor& window;
};
} // namespace

std::vector<juce::Component*> VexelSamplerAudioProcessorEditor::focusOrder()
{
    std::vector<juce::Component*> order { &inputGainSlider, &protrackerButton, &oktalyzerButton, &octamedButton, &palButton, &ntscButton };

    for (auto* note : noteButtons)
        order.push_back (note);

    // The save buttons sit between the transport's.
    addInRows (order, *this, { &transport, &saves });
    order.push_back (&outputGainSlider);
    order.push_back (&zoomButton);
    addInRows (order, *this, { &sampleView.startSlider, &sampleView.zoomSlider, &sampleView.toolsStrip });

    order.erase (std::remove_if (order.begin(), order.end(), [this] (juce::Component* c) { return ! reachable (*c, *this); }), order.end());
    return order;
}

void VexelSamplerAudioProcessorEditor::moveFocus (bool forward)
{
    const auto order = focusOrder();

    if (order.empty())
        return;

    showKeyboardInUse (true);
    const auto at = std::find (order.begin(), order.end(), getCurrentlyFocusedComponent());
    const auto count = (long) order.size();
    const auto index = at == order.end() ? (forward ? 0 : count - 1) : ((at - order.begin()) + (forward ? 1 : count - 1)) % count;
    order[(size_t) index]->grabKeyboardFocus();
}

std::unique_ptr<juce::ComponentTraverser> VexelSamplerAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<ReadingOrder> (*this);
}

// The focus outline is for the keyboard: a click anywhere puts the focus back on the
// window itself, where E and the undo keys still work.
void VexelSamplerAudioProcessorEditor::pointerPressed()
{
    keysWanted = true;
    showKeyboardInUse (false);

    if (hasKeyboardFocus (true) && ! hasKeyboardFocus (false))
        grabKeyboardFocus();
}

// A host's window may hand the focus back to the control Tab last reached (on a click,
// the focus can leave our window and return): the outline follows the keyboard's use,
// not only where the focus is.
void VexelSamplerAudioProcessorEditor::showKeyboardInUse (bool inUse)
{
    if ((bool) getProperties()[PixelButton::keyboardInUseProperty] == inUse)
        return;

    getProperties().set (PixelButton::keyboardInUseProperty, inUse);

    if (auto* focused = getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focused->repaint();
}

// Back over the window after a click had given it the keys: E and Tab work over it
// again, as long as the keys are in the host's window around it and not elsewhere.
void VexelSamplerAudioProcessorEditor::pointerEntered()
{
    if (keysWanted && ! standalone() && ! hasKeyboardFocus (true) && HostKeyboard::hostHasThem (*this))
        grabKeyboardFocus();
}

// The window holds the keyboard only while the pointer is over it: a host's own keys
// (Space for its transport) work again once the pointer has left.
void VexelSamplerAudioProcessorEditor::pointerLeft (const juce::MouseEvent& event)
{
    if (getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;

    // The standalone app's window is the app's own: it keeps the keys.
    if (standalone())
        return;

    HostKeyboard::giveBack (*this);

    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

juce::String VexelSamplerAudioProcessorEditor::firstStripText() const
{
    const auto factsShown = sampleView.isShown() && sampleView.facts().isNotEmpty();
    return ! factsShown || status.isAlert() || status.isLayered() ? status.text() : juce::String();
}

juce::String VexelSamplerAudioProcessorEditor::secondStripText() const
{
    if (sampleView.isShown() && sampleView.facts().isNotEmpty())
        return sampleView.facts() + (processor.getTake().saved ? " SAVED" : " UNSAVED");

    return infoText;
}

// What the first strip says is announced when it says something new: a new state, and
// every new text of a result, a notice, a warning or an alert. The recording's running
// time is not read out on every tick.
void VexelSamplerAudioProcessorEditor::announceStatus()
{
    using Kind = StatusLine::Kind;
    const auto kind = status.shownKind();
    const auto& text = status.text();
    const auto everyText = kind == Kind::recorded || kind == Kind::notice || kind == Kind::warning || kind == Kind::alert || kind == Kind::noAudio;

    if (text.isEmpty() || (kind == announcedKind && (! everyText || text == lastAnnouncement)))
        return;

    announcedKind = kind;
    lastAnnouncement = text;
    const auto urgent = kind == Kind::alert || kind == Kind::warning || kind == Kind::noAudio;
    juce::AccessibilityHandler::postAnnouncement (text, urgent ? juce::AccessibilityHandler::AnnouncementPriority::high
                                                               : juce::AccessibilityHandler::AnnouncementPriority::medium);
}
