#include "standalone/X11WindowWatch.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
using vuskcomp::standalone::X11WindowWatch;

/** A connection to the X server the tests run on. Xvfb starts over when its last client has
    left, and refuses connections meanwhile: one refused is tried again, for up to 2 s. */
Display* openDisplay()
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (auto* display = XOpenDisplay (nullptr))
            return display;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return nullptr;
}

/** The tests that need an X server: skipped where there is none (no DISPLAY). */
class X11WindowWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display";
    }
};

/** A client of the X server with one window of its own, as the application's toolkit is. */
struct WindowOwner final
{
    Display* display = openDisplay();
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
    Display* other = openDisplay();
    ASSERT_NE (other, nullptr);
    XResizeWindow (other, window, static_cast<unsigned int> (width), static_cast<unsigned int> (height));
    XSync (other, False);
    XCloseDisplay (other);
}

TEST_F (X11WindowWatchTest, HearsOfAnotherClientsResizeAndAsksForASizeAtOnce)
{
    WindowOwner owner;
    ASSERT_NE (owner.display, nullptr) << "no connection to the X server";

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

TEST_F (X11WindowWatchTest, WatchesOnlyTheLatestWindow)
{
    WindowOwner first, second;
    ASSERT_NE (first.display, nullptr) << "no connection to the X server";
    ASSERT_NE (second.display, nullptr) << "no connection to the X server";

    X11WindowWatch watch;
    watch.watch (first.window);
    watch.watch (second.window);

    // The first window's resize comes last: were it still watched, its size would count.
    resizeFromElsewhere (second.window, 600, 350);
    resizeFromElsewhere (first.window, 500, 300);
    EXPECT_TRUE (newsOfSize (watch, 600, 350));
}

TEST_F (X11WindowWatchTest, TellsWindowManagersTheWindowsOneSize)
{
    WindowOwner owner;
    ASSERT_NE (owner.display, nullptr) << "no connection to the X server";

    X11WindowWatch watch;
    watch.watch (owner.window);
    watch.holdSize (40, 30, { 962, 478 });

    // The watch's request travels on its own connection: wait until the server has it.
    XSizeHints hints {};
    long supplied = 0;
    bool written = false;
    for (int attempt = 0; attempt < 250 && ! written; ++attempt)
    {
        written = XGetWMNormalHints (owner.display, owner.window, &hints, &supplied) != 0;
        if (! written)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    ASSERT_TRUE (written) << "no size hints within 5 s";
    EXPECT_EQ (hints.flags & (PMinSize | PMaxSize | USPosition | USSize), PMinSize | PMaxSize | USPosition | USSize);
    EXPECT_EQ (hints.min_width, 962);
    EXPECT_EQ (hints.max_width, 962);
    EXPECT_EQ (hints.min_height, 478);
    EXPECT_EQ (hints.max_height, 478);
    EXPECT_EQ (hints.x, 40);
    EXPECT_EQ (hints.y, 30);
}

TEST (X11WindowWatchOffline, DoesNothingWithoutADisplay)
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
    watch.holdSize (0, 0, { 100, 100 });
    EXPECT_FALSE (watch.takeLatestSize().has_value());
}

} // namespace
