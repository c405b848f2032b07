#include "FixedSizeWindow.h"

#include "OptionsMenu.h"

#if JUCE_LINUX || JUCE_BSD
    #include "X11SizeHints.h"
#endif

namespace vuskcomp::standalone
{

namespace
{
// A foreign size is answered once the window system's events for it have arrived, so
// that a late notice of the old request does not undo the answer.
constexpr int settleMs = 50;
}

FixedSizeWindow::~FixedSizeWindow()
{
    stopTimer();
}

void FixedSizeWindow::buttonClicked (juce::Button* button)
{
    makeOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                                     [safeThis = SafePointer<FixedSizeWindow> (this)] (int result) {
                                         if (safeThis != nullptr && result != 0)
                                             handleOptionsMenuResult (result, *safeThis);
                                     });
}

juce::Rectangle<int> FixedSizeWindow::getSizeForContent() const
{
    if (auto* content = getContentComponent())
    {
        const auto border = getContentComponentBorder();
        return { content->getWidth() + border.getLeftAndRight(),
                 content->getHeight() + border.getTopAndBottom() };
    }

    return getLocalBounds();
}

void FixedSizeWindow::resized()
{
    const auto wanted = getSizeForContent();

    if (getWidth() != wanted.getWidth() || getHeight() != wanted.getHeight())
    {
        startTimer (settleMs);
        return;
    }

    juce::StandaloneFilterWindow::resized();
    holdSizeHints();
}

void FixedSizeWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    holdSizeHints();
}

void FixedSizeWindow::visibilityChanged()
{
    juce::StandaloneFilterWindow::visibilityChanged();
    holdSizeHints();
}

void FixedSizeWindow::timerCallback()
{
    stopTimer();
    const auto wanted = getSizeForContent();

    if (auto* peer = getPeer())
    {
        // The peer is asked directly: after a foreign resize the component and the native
        // window may disagree about the size, and only the native one counts.
        const auto bounds = peer->getBounds().withSize (wanted.getWidth(), wanted.getHeight());
        setSize (wanted.getWidth(), wanted.getHeight());
        peer->setBounds (bounds, false);
    }

    holdSizeHints();
}

void FixedSizeWindow::holdSizeHints()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* peer = getPeer())
    {
        const auto scale = peer->getPlatformScaleFactor();
        const auto bounds = peer->getBounds();
        holdX11WindowSize (reinterpret_cast<unsigned long> (peer->getNativeHandle()),
                           juce::roundToInt (bounds.getX() * scale),
                           juce::roundToInt (bounds.getY() * scale),
                           juce::roundToInt (getWidth() * scale),
                           juce::roundToInt (getHeight() * scale));
    }
#endif
}

} // namespace vuskcomp::standalone
