/*
 * Keeps a separate X connection that follows one window at a time: watch selects its events,
 * takeLatestSize drains them, and resize and holdSize send requests the other way. The methods
 * share the display and the current window ID, and do nothing while the display is null.
 */
#include "X11WindowWatch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vuskcomp::standalone
{

X11WindowWatch::X11WindowWatch() : display (XOpenDisplay (nullptr)) {}

X11WindowWatch::~X11WindowWatch()
{
    if (display == nullptr)
        return;

    // A window destroyed by now answers with an error, which the application's X error
    // handler (JUCE's) ignores.
    if (window != 0)
        XSelectInput (display, window, NoEventMask);

    XCloseDisplay (display);
}

int X11WindowWatch::getFileDescriptor() const noexcept
{
    return display != nullptr ? ConnectionNumber (display) : -1;
}

void X11WindowWatch::watch (unsigned long windowId)
{
    // Repeated calls with the same window cost nothing, so callers may call this before each use.
    if (display == nullptr || windowId == window)
        return;

    if (window != 0)
        XSelectInput (display, window, NoEventMask);

    window = windowId;

    // Each client chooses its own events from a window: this leaves JUCE's choice as it is.
    if (window != 0)
        XSelectInput (display, window, StructureNotifyMask);

    XFlush (display);
}

std::optional<X11WindowWatch::Size> X11WindowWatch::takeLatestSize()
{
    std::optional<Size> latest;

    if (display == nullptr)
        return latest;

    // Draining only while events are pending keeps XNextEvent from blocking the caller.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        // Later notices overwrite earlier ones: 800 x 600 followed by 640 x 480 yields 640 x 480.
        // Notices still queued for a previously watched window are discarded.
        if (event.type == ConfigureNotify && event.xconfigure.window == window)
            latest = Size { event.xconfigure.width, event.xconfigure.height };
    }

    return latest;
}

void X11WindowWatch::resize (Size size)
{
    // X rejects a zero size, and a negative one would turn huge in the unsigned casts below.
    if (display == nullptr || window == 0 || size.width <= 0 || size.height <= 0)
        return;

    XResizeWindow (display, window, static_cast<unsigned int> (size.width), static_cast<unsigned int> (size.height));
    // Without the flush the request could sit in Xlib's buffer until a later call on this
    // connection.
    XFlush (display);
}

void X11WindowWatch::holdSize (int x, int y, Size size)
{
    if (display == nullptr || window == 0 || size.width <= 0 || size.height <= 0)
        return;

    XSizeHints hints {};
    hints.flags = PMinSize | PMaxSize | USPosition | USSize;
    hints.x = x;
    hints.y = y;
    // Equal minimum and maximum leave a window manager no range to resize within.
    hints.width = hints.min_width = hints.max_width = size.width;
    hints.height = hints.min_height = hints.max_height = size.height;
    XSetWMNormalHints (display, window, &hints);
    XFlush (display);
}

} // namespace vuskcomp::standalone
