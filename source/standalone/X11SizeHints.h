#pragma once

namespace vuskcomp::standalone
{

/** Tells the window manager that an X11 window has one size: its minimum and its maximum are
    the given size. JUCE 8 writes these hints for a non-resizable window and overwrites them
    at once with position-and-size hints of its own, so window managers offer resize and
    maximise. Call again after anything that sets the window's bounds. Does nothing without an
    X display. Kept free of JUCE headers: Xlib's macros clash with JUCE names.
*/
void holdX11WindowSize (unsigned long windowId, int x, int y, int width, int height);

} // namespace vuskcomp::standalone
