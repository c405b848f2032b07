#pragma once

#include <optional>

struct _XDisplay;

namespace vuskcomp::standalone
{

/** Watches the size the X server gives a window, on an X connection of our own, and asks for
    sizes on it. JUCE reads its own connection only when the socket has news; a resize notice
    that one of its requests has already read off the socket then waits unseen until the next
    event, which without a window manager or a pointer may never come. The same holds for
    this connection: sending a request, Xlib reads what has arrived. So the caller runs
    takeLatestSize whenever the socket has news and after every watch and resize.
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

    X11WindowWatch (const X11WindowWatch&) = delete;
    X11WindowWatch& operator= (const X11WindowWatch&) = delete;

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};

} // namespace vuskcomp::standalone
