#include "FixedSizeWindow.h"
#include "WindowScale.h"

#include "OptionsMenu.h"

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

#if JUCE_LINUX || JUCE_BSD
    if (nativeWatchPolled)
        juce::LinuxEventLoop::unregisterFdCallback (nativeWatch.getFileDescriptor());
#endif
}

void FixedSizeWindow::buttonClicked (juce::Button* button)
{
    makeOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                                     [safeThis = SafePointer<FixedSizeWindow> (this)] (int result) {
                                         if (safeThis == nullptr || result == 0)
                                             return;
                                         auto* holder = safeThis->getPluginHolder();
                                         if (holder == nullptr || holder->processor == nullptr || ! applyPresetResult (result, *holder->processor))
                                             safeThis->handleMenuResult (result);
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

void FixedSizeWindow::fitOnScreen()
{
    auto* content = getContentComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (content == nullptr || display == nullptr)
        return;

    for (auto* child : content->getChildren())
    {
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (child))
        {
            const auto window = getSizeForContent();
            auto shownWidth = (float) editor->getWidth(), shownHeight = (float) editor->getHeight();
            editor->getTransform().transformPoint (shownWidth, shownHeight);
            const juce::Point<int> frame { window.getWidth() - juce::roundToInt (shownWidth), window.getHeight() - juce::roundToInt (shownHeight) };
            const auto scale = editorScaleToFit ({ editor->getWidth(), editor->getHeight() }, frame, display->userArea, display->scale);

            // The content follows the editor's new size, and the window the content's.
            if (! juce::approximatelyEqual (scale, 1.0f))
                editor->setScaleFactor (scale);
            break;
        }
    }

    const auto area = display->userArea;
    const auto size = getSizeForContent();
    setBounds (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - size.getWidth()), getX()),
               juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - size.getHeight()), getY()),
               size.getWidth(), size.getHeight());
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

#if JUCE_LINUX || JUCE_BSD
        // The size JUCE has just asked for, asked again on our own connection: JUCE asks
        // nothing where it has not heard of the foreign size, and it may send its request
        // only with its next read.
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
        nativeWatch.resize ({ physical.getWidth(), physical.getHeight() });
#endif
    }

    holdSizeHints();
}

void FixedSizeWindow::holdSizeHints()
{
#if JUCE_LINUX || JUCE_BSD
    watchNativeSize();

    if (auto* peer = getPeer())
    {
        const auto scale = peer->getPlatformScaleFactor();
        const auto bounds = peer->getBounds();
        nativeWatch.holdSize (juce::roundToInt (bounds.getX() * scale),
                              juce::roundToInt (bounds.getY() * scale),
                              { juce::roundToInt (getWidth() * scale), juce::roundToInt (getHeight() * scale) });
    }

    // Sending the hints, Xlib may have read news that the socket will not show again.
    nativeSizeNews();
#endif
}

#if JUCE_LINUX || JUCE_BSD
void FixedSizeWindow::watchNativeSize()
{
    if (auto* peer = getPeer())
        nativeWatch.watch (reinterpret_cast<unsigned long> (peer->getNativeHandle()));

    if (! nativeWatchPolled && nativeWatch.getFileDescriptor() >= 0)
    {
        // The event loop may already hold a copy of the callback when the window goes.
        juce::LinuxEventLoop::registerFdCallback (nativeWatch.getFileDescriptor(), [safeThis = SafePointer<FixedSizeWindow> (this)] (int) {
            if (safeThis != nullptr)
                safeThis->nativeSizeNews();
        });
        nativeWatchPolled = true;
    }
}

void FixedSizeWindow::nativeSizeNews()
{
    const auto latest = nativeWatch.takeLatestSize();
    auto* peer = getPeer();

    if (! latest.has_value() || peer == nullptr)
        return;

    // Within a pixel of ours is ours: the screen's pixels may round the scaled size either way.
    const auto wanted = getSizeForContent().toDouble() * peer->getPlatformScaleFactor();

    if (std::abs (latest->width - wanted.getWidth()) > 1.0 || std::abs (latest->height - wanted.getHeight()) > 1.0)
        startTimer (settleMs);
}
#endif

} // namespace vuskcomp::standalone
