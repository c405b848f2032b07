#pragma once

#include "StandaloneIncludes.h"

#if JUCE_LINUX || JUCE_BSD
    #include "X11WindowWatch.h"
#endif

namespace vuskcomp::standalone
{

/** The Standalone application's window. The editor has one size, so the window keeps the size
    that holds it (plus the title bar) whatever a window manager asks: resize, maximise or a
    tiling layout. Window managers are told the window's one size (minimum = maximum); one
    that resizes it anyway is answered by asking for our size back, and the children are
    never laid out at the foreign size, so the editor is not squeezed even for a moment.
*/
class FixedSizeWindow final : public juce::StandaloneFilterWindow,
                              private juce::Timer
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;
    ~FixedSizeWindow() override;

    /** The size that holds the content (the editor, and the audio-input notice while it
        shows) with the window's title bar and frame. */
    juce::Rectangle<int> getSizeForContent() const;

    /** Scales the editor down when the window would not fit the work area of its screen (see
        editorScaleToFit), and keeps the window inside that area. */
    void fitOnScreen();

    void resized() override;
    void moved() override;
    void visibilityChanged() override;

private:
    /** The Options button: JUCE's menu with the factory presets added. */
    void buttonClicked (juce::Button*) override;

    void timerCallback() override;
    void holdSizeHints();

#if JUCE_LINUX || JUCE_BSD
    /** Watches the native window's size on a connection of our own (X11WindowWatch) and
        answers a foreign size that JUCE has not passed on. holdSizeHints, called after
        anything that sets the window's bounds, writes the hints there and takes its news. */
    void watchNativeSize();
    void nativeSizeNews();

    X11WindowWatch nativeWatch;
    bool nativeWatchPolled = false;
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedSizeWindow)
};

} // namespace vuskcomp::standalone
