#pragma once

#include <optional>

struct _XDisplay;

namespace vuskcomp::standalone
{

/** Our own X connection to a window: it watches the size the X server gives the window, asks
    for sizes, and tells window managers the one size the window has. JUCE reads its own
    connection only when the socket has news; a resize notice that one of its requests has
    already read off the socket then waits unseen until the next event, which without a
    window manager or a pointer may never come. The same holds for this connection: sending a
    request, Xlib reads what has arrived. So the caller runs takeLatestSize whenever the
    socket has news and after every other call.
    Does nothing without an X display. Kept free of JUCE headers: Xlib's macros clash with
    JUCE names.
*/
class X11WindowWatch final
{
public:
    struct Size
    {
        int width = 0, height = 0;
    };

    X11WindowWatch();
    ~X11WindowWatch();

    /** The connection's socket, for the event loop to poll; -1 without an X display. */
    int getFileDescriptor() const noexcept;

    /** Watches this window from now on instead of the last one. */
    void watch (unsigned long windowId);

    /** Takes everything the server has sent, read by now or waiting on the socket: the
        window's size in the last resize notice among it, if there was one. */
    std::optional<Size> takeLatestSize();

    /** Asks the server for this size of the window, at once. */
    void resize (Size size);

    /** Tells window managers that the window has one size, at this place: its minimum and its
        maximum are the given size. JUCE 8 writes these hints for a non-resizable window and
        overwrites them at once with position-and-size hints of its own, so window managers
        offer resize and maximise. Call again after anything that sets the window's bounds. */
    void holdSize (int x, int y, Size size);

    X11WindowWatch (const X11WindowWatch&) = delete;
    X11WindowWatch& operator= (const X11WindowWatch&) = delete;

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};

} // namespace vuskcomp::standalone
