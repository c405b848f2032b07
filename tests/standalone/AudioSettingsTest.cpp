// The Standalone's audio settings dialog, as JUCE's plug-in holder opens it for this plug-in.

#include "standalone/StandaloneIncludes.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// JUCE's include helper defines Component as a macro; this file names JUCE's types in full.
#undef Component

namespace juce::detail
{
// JUCE's own message-loop step on Linux (runDispatchLoopUntil is compiled out without modal
// loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::DialogWindow* findDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

/** The texts of every visible label and button inside a component. */
void collectTexts (juce::Component& component, juce::StringArray& texts)
{
    if (! component.isVisible())
        return;

    if (auto* label = dynamic_cast<juce::Label*> (&component))
        texts.add (label->getText());
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
        texts.add (button->getButtonText());

    for (auto* child : component.getChildren())
        collectTexts (*child, texts);
}

/** Creates the atoms a desktop's window manager creates, which JUCE's windows use and look up
    once; a bare X server has none, and forgets them when its last client leaves, so the
    connection stays open for as long as this lives. */
class WindowManagerAtoms final
{
public:
    WindowManagerAtoms() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                      "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    bool hasDisplay() const { return display != nullptr; }

private:
    Display* display;
};

TEST (StandaloneAudioSettings, ShowNoMidiRowsForAPlugInThatTakesNoMidi)
{
    const WindowManagerAtoms atoms;
    if (! atoms.hasDisplay() || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display for the dialog (run under xvfb-run)";

    juce::StandalonePluginHolder holder (nullptr, false);
    ASSERT_NE (holder.processor, nullptr);
    ASSERT_FALSE (holder.processor->acceptsMidi());

    holder.showAudioSettingsDialog();
    pumpMessagesFor (300);

    auto* dialog = findDialog();
    ASSERT_NE (dialog, nullptr) << "no settings dialog opened";

    juce::StringArray texts;
    collectTexts (*dialog, texts);

    // The dialog was read: it shows its audio rows.
    EXPECT_TRUE (texts.contains ("Audio device type:") || texts.contains ("Output:")) << texts.joinIntoString (" | ");

    for (const auto& text : texts)
        EXPECT_FALSE (text.containsIgnoreCase ("MIDI")) << "a MIDI row: '" << text << "'";

    dialog->exitModalState (0);
    pumpMessagesFor (100);
}
} // namespace
