#include "standalone/X11WindowWatch.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <cstdlib>
#include <string>

namespace
{
using vuskcomp::standalone::X11WindowWatch;

/** A client of the X server with one window of its own, as the application's toolkit is. */
struct WindowOwner final
{
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;

    WindowOwner()
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 10, 10, 300, 200, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~WindowOwner()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    X11WindowWatch::Size size() const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        return { attributes.width, attributes.height };
    }
};

/** Takes the news as the application does, waiting for news on the watch's socket if none has
    been read yet, and checks the size it brings. */
testing::AssertionResult newsOfSize (X11WindowWatch& watch, int width, int height)
{
    auto size = watch.takeLatestSize();
    pollfd socket { watch.getFileDescriptor(), POLLIN, 0 };

    if (! size.has_value() && poll (&socket, 1, 5000) == 1)
        size = watch.takeLatestSize();

    if (! size.has_value())
        return testing::AssertionFailure() << "no resize notice within 5 s";

    if (size->width != width || size->height != height)
        return testing::AssertionFailure() << "heard of " << size->width << " x " << size->height;

    return testing::AssertionSuccess();
}

/** Another client's resize, as a window manager's or a tool's. */
void resizeFromElsewhere (Window window, int width, int height)
{
    Display* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    XResizeWindow (other, window, static_cast<unsigned int> (width), static_cast<unsigned int> (height));
    XSync (other, False);
    XCloseDisplay (other);
}

TEST (X11WindowWatch, HearsOfAnotherClientsResizeAndAsksForASizeAtOnce)
{
    WindowOwner owner;
    if (owner.display == nullptr)
        GTEST_SKIP() << "no X display";

    X11WindowWatch watch;
    ASSERT_GE (watch.getFileDescriptor(), 0);
    watch.watch (owner.window);

    resizeFromElsewhere (owner.window, 700, 400);
    EXPECT_TRUE (newsOfSize (watch, 700, 400));
    EXPECT_FALSE (watch.takeLatestSize().has_value()) << "the same notice twice";

    // Two resizes before the watch reads: the later size is the one that counts.
    resizeFromElsewhere (owner.window, 640, 480);
    resizeFromElsewhere (owner.window, 1280, 1024);
    EXPECT_TRUE (newsOfSize (watch, 1280, 1024));

    watch.resize ({ 962, 478 });
    EXPECT_TRUE (newsOfSize (watch, 962, 478));
    EXPECT_EQ (owner.size().width, 962);
    EXPECT_EQ (owner.size().height, 478);
}

TEST (X11WindowWatch, WatchesOnlyTheLatestWindow)
{
    WindowOwner first, second;
    if (first.display == nullptr)
        GTEST_SKIP() << "no X display";

    X11WindowWatch watch;
    watch.watch (first.window);
    watch.watch (second.window);

    // The first window's resize comes last: were it still watched, its size would count.
    resizeFromElsewhere (second.window, 600, 350);
    resizeFromElsewhere (first.window, 500, 300);
    EXPECT_TRUE (newsOfSize (watch, 600, 350));
}

TEST (X11WindowWatch, DoesNothingWithoutADisplay)
{
    const char* previous = std::getenv ("DISPLAY");
    const std::string kept = previous != nullptr ? previous : "";
    setenv ("DISPLAY", ":no-such-display", 1);
    X11WindowWatch watch;
    if (previous != nullptr)
        setenv ("DISPLAY", kept.c_str(), 1);
    else
        unsetenv ("DISPLAY");

    EXPECT_EQ (watch.getFileDescriptor(), -1);
    watch.watch (42);
    watch.resize ({ 100, 100 });
    EXPECT_FALSE (watch.takeLatestSize().has_value());
}

} // namespace
