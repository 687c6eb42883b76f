/*
 * On Linux, moves the X input focus from our window to the host's top-level window around it, and
 * tells whether that window has the focus. Both entry points open a display connection of their
 * own, climb from our native window to the host's, and close the connection before returning. The
 * Xlib functions come from one table shared by both and filled on first use; if a function is
 * missing, the focus stays put and the answer is false. Other platforms get stubs with the same
 * outcome.
 */
#include "HostKeyboard.h"

#if JUCE_LINUX

#include <X11/Xlib.h>

namespace
{
// Xlib through the framework's dynamic loading, as the framework itself reaches it: the
// plug-in links no X library, and without one nothing happens.
class Xlib final
{
public:
    Xlib()
    {
        if (! library.open ("libX11.so.6"))
            return;

        openDisplay = (decltype (openDisplay)) library.getFunction ("XOpenDisplay");
        closeDisplay = (decltype (closeDisplay)) library.getFunction ("XCloseDisplay");
        queryTree = (decltype (queryTree)) library.getFunction ("XQueryTree");
        internAtom = (decltype (internAtom)) library.getFunction ("XInternAtom");
        getWindowProperty = (decltype (getWindowProperty)) library.getFunction ("XGetWindowProperty");
        setInputFocus = (decltype (setInputFocus)) library.getFunction ("XSetInputFocus");
        getInputFocus = (decltype (getInputFocus)) library.getFunction ("XGetInputFocus");
        flush = (decltype (flush)) library.getFunction ("XFlush");
        release = (decltype (release)) library.getFunction ("XFree");
    }

    bool usable() const
    {
        return openDisplay != nullptr && closeDisplay != nullptr && queryTree != nullptr && internAtom != nullptr
               && getWindowProperty != nullptr && setInputFocus != nullptr && getInputFocus != nullptr && flush != nullptr
               && release != nullptr;
    }

    // The top-level window (the one the window manager knows, by its WM_STATE) that holds
    // `window`; 0 when there is none above it.
    ::Window topLevelAbove (::Display* display, ::Window window) const
    {
        // True asks for the atom only if it already exists. Where no client has created it, the
        // result is None, no window is tested and the function returns 0.
        const auto wmState = internAtom (display, "WM_STATE", True);
        ::Window found = 0;

        // The climb is bounded at 32 parents; a deeper nesting yields the outermost match found so
        // far.
        for (int depth = 0; depth < 32; ++depth)
        {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;

            if (queryTree (display, window, &root, &parent, &children, &count) == 0)
                break;

            // Only the parent is wanted, but the query also allocates the child list, which must
            // be freed at each step.
            if (children != nullptr)
                release (children);

            if (parent == 0 || parent == root)
                break;

            window = parent;

            // The climb continues after a match, so the outermost one wins. With ours inside a
            // container, inside a host window with WM_STATE, inside a window manager's frame
            // without it, the host window is kept. The starting window itself is never tested.
            if (wmState != None && hasProperty (display, window, wmState))
                found = window;
        }

        return found;
    }

    ::Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (::Display*) = nullptr;
    int (*setInputFocus) (::Display*, ::Window, int, ::Time) = nullptr;
    int (*getInputFocus) (::Display*, ::Window*, int*) = nullptr;
    int (*flush) (::Display*) = nullptr;

private:
    bool hasProperty (::Display* display, ::Window window, ::Atom property) const
    {
        ::Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A length of 0 fetches no contents: the returned type alone tells whether the property
        // exists, being None when it does not.
        getWindowProperty (display, window, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);

        if (data != nullptr)
            release (data);

        return type != None;
    }

    // Unloads the library when destroyed, so it must live as long as the pointers taken from it.
    juce::DynamicLibrary library;
    int (*queryTree) (::Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned int*) = nullptr;
    ::Atom (*internAtom) (::Display*, const char*, int) = nullptr;
    int (*getWindowProperty) (::Display*, ::Window, ::Atom, long, long, int, ::Atom, ::Atom*, int*, unsigned long*, unsigned long*,
                              unsigned char**) = nullptr;
    int (*release) (void*) = nullptr;
};

Xlib& xlib()
{
    static Xlib loaded;
    return loaded;
}

::Window windowOf (juce::ComponentPeer& peer)
{
    // On X11 the native handle carries a window id, not an address.
    return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
}
} // namespace

void HostKeyboard::giveBack (juce::Component& window)
{
    auto* peer = window.getPeer();

    // Only keys that are ours to give: never take them from another application.
    if (peer == nullptr || ! peer->isFocused())
        return;

    auto& x = xlib();
    auto* display = x.usable() ? x.openDisplay (nullptr) : nullptr;

    if (display == nullptr)
        return;

    if (const auto host = x.topLevelAbove (display, windowOf (*peer)); host != 0)
    {
        x.setInputFocus (display, host, RevertToParent, CurrentTime);
        x.flush (display);
    }

    x.closeDisplay (display);
}

bool HostKeyboard::hostHasThem (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto& x = xlib();
    // A null peer also ends in a null display, so the return below guards the later use of *peer.
    auto* display = peer != nullptr && x.usable() ? x.openDisplay (nullptr) : nullptr;

    if (display == nullptr)
        return false;

    ::Window focused = 0;
    int revert = 0;
    x.getInputFocus (display, &focused, &revert);
    const auto host = x.topLevelAbove (display, windowOf (*peer));
    x.closeDisplay (display);
    // Without the test for 0, no focused window (None, which is 0) and no host window found would
    // compare as equal.
    return host != 0 && focused == host;
}

#else

void HostKeyboard::giveBack (juce::Component&) {}
bool HostKeyboard::hostHasThem (juce::Component&) { return false; }

#endif
