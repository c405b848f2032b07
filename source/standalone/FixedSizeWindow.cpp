#include "FixedSizeWindow.h"
#include "WindowScale.h"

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
