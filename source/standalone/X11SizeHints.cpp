#include "X11SizeHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vuskcomp::standalone
{

namespace
{
// One connection for the application's life; the hints are server-side properties, so a
// connection of our own reaches the window JUCE created on its connection.
Display* sharedDisplay()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
}

void holdX11WindowSize (unsigned long windowId, int x, int y, int width, int height)
{
    auto* display = sharedDisplay();

    if (display == nullptr || windowId == 0 || width <= 0 || height <= 0)
        return;

    XSizeHints hints {};
    hints.flags = PMinSize | PMaxSize | USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = hints.min_width = hints.max_width = width;
    hints.height = hints.min_height = hints.max_height = height;
    XSetWMNormalHints (display, static_cast<Window> (windowId), &hints);
    XFlush (display);
}

} // namespace vuskcomp::standalone
