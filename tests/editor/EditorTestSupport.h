#pragma once

#include "PluginEditor.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace juce::detail
{
// JUCE's own message-loop step on Linux; runDispatchLoopUntil is compiled out without
// modal loops, so the tests pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

/** Reaches the editor's private members from the tests. */
struct EditorTestAccess
{
    using Editor = vuskcomp::VuskCompAudioProcessorEditor;

    static Editor::Knob& inputKnob (Editor& e) { return e.inputKnob; }
    static Editor::Knob& outputKnob (Editor& e) { return e.outputKnob; }
    static Editor::Knob& attackKnob (Editor& e) { return e.attackKnob; }
    static Editor::Knob& releaseKnob (Editor& e) { return e.releaseKnob; }
    static Editor::Knob& mixKnob (Editor& e) { return e.mixKnob; }
    static juce::OwnedArray<juce::ToggleButton>& ratioButtons (Editor& e) { return e.ratioButtons; }
    static juce::ToggleButton& trimButton (Editor& e) { return e.trimButton; }
    static vuskcomp::gui::PowerSwitch& powerSwitch (Editor& e) { return e.powerSwitch; }
    static juce::Label& powerLabel (Editor& e) { return e.powerLabel; }
    static vuskcomp::gui::VuMeter& vuMeter (Editor& e) { return e.vuMeter; }
    static juce::ToggleButton& grButton (Editor& e) { return e.grButton; }
    static juce::ToggleButton& outButton (Editor& e) { return e.outButton; }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }
    static float meterValue (const Editor& e) { return e.meterValue; }
    static juce::Image& logo (Editor& e) { return e.logo; }
    static const std::vector<Editor::Section>& sections (const Editor& e) { return e.sections; }
    static juce::Rectangle<int> leftEar (const Editor& e) { return e.leftEar; }
    static juce::Rectangle<int> rightEar (const Editor& e) { return e.rightEar; }
    static juce::Rectangle<int> headerArea (const Editor& e) { return e.headerArea; }
    static juce::Rectangle<int> footerArea (const Editor& e) { return e.footerArea; }
    static vuskcomp::update::UpdateChecker& updateChecker (Editor& e) { return e.updateChecker; }
    static vuskcomp::update::UpdateChecker::Result& lastUpdateResult (Editor& e) { return e.lastUpdateResult; }
    static vuskcomp::gui::StatusLink& statusLink (Editor& e) { return e.statusLink; }
    static juce::ToggleButton& autoCheckButton (Editor& e) { return e.autoCheckButton; }
    static std::function<void (const juce::String&)>& openUrl (Editor& e) { return e.openUrl; }
    static std::function<bool()>& startCheckerThread (Editor& e) { return e.startCheckerThread; }
};

namespace editortest
{
/** Runs every message already waiting on the queue (clicks, async updates, repaints). */
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Keeps pumping for a while, so that timers get their turn too. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

/** Runs the message loop until done() holds or the time is up; false on time-out. */
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

/** A click as a user makes it: posted, then delivered by the message loop. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}

//==============================================================================
/** Writes a settings file as the editor's would look, with "autoCheckUpdates" set to value. */
[[nodiscard]] inline bool writeAutoCheckSetting (const juce::File& file, const juce::String& value)
{
    juce::XmlElement root ("PROPERTIES");
    auto* entry = root.createNewChildElement ("VALUE");
    entry->setAttribute ("name", "autoCheckUpdates");
    entry->setAttribute ("val", value);
    return file.getParentDirectory().createDirectory() && root.writeTo (file);
}

/** The "autoCheckUpdates" text stored in a settings file on disk, if there is one. */
inline std::optional<juce::String> readAutoCheckSetting (const juce::File& file)
{
    const auto root = juce::parseXML (file);
    if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
        return std::nullopt;

    for (auto* entry : root->getChildWithTagNameIterator ("VALUE"))
        if (entry->getStringAttribute ("name") == "autoCheckUpdates")
            return entry->getStringAttribute ("val");

    return std::nullopt;
}

/** A settings file in a temporary folder of its own, removed afterwards: no test reads or
    writes the user's settings. The file does not exist until written. */
class TestSettings
{
public:
    TestSettings() { folder.createDirectory(); }
    ~TestSettings() { folder.deleteRecursively(); }

    juce::File getFile() const { return folder.getChildFile ("VUSK ZARA DEVAZ.settings"); }
    void storeAutoCheck (const juce::String& value) const { EXPECT_TRUE (writeAutoCheckSetting (getFile(), value)); }
    std::optional<juce::String> readAutoCheck() const { return readAutoCheckSetting (getFile()); }

    /** An editor environment on this file. Unless a test names a server of its own, the
        version file address is a port on this machine where nothing should answer. */
    vuskcomp::VuskCompAudioProcessorEditor::Environment environment (juce::URL versionFileUrl = juce::URL ("http://127.0.0.1:9/")) const
    {
        return { getFile(), std::move (versionFileUrl) };
    }

private:
    // Random names: test processes run side by side and must never share a folder.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vuskcomp-editor-test-" + juce::Uuid().toString());
};

/** Points HOME at a temporary folder for as long as it lives, for tests that open the editor
    the host's way (createEditorIfNeeded): that editor uses the per-user settings file, found
    under HOME. Create it before starting any other thread. */
class ScopedPrivateHome
{
public:
    ScopedPrivateHome()
    {
        folder.createDirectory();
        if (const auto* home = std::getenv ("HOME"))
            previousHome = juce::String (home);
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedPrivateHome()
    {
        if (previousHome.has_value())
            ::setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    juce::File getFolder() const { return folder; }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("vuskcomp-home-" + juce::Uuid().toString());
    std::optional<juce::String> previousHome;
};

/** Inside a ScopedPrivateHome, stores AUTO off in the per-user settings file there, so that
    editors opened the host's way never start a check against the update server. False, and
    nothing written, if that file would not lie inside the private home. */
[[nodiscard]] inline bool switchOffAutoCheckIn (const ScopedPrivateHome& home)
{
    const auto file = vuskcomp::VuskCompAudioProcessorEditor::settingsOptions().getDefaultFile();
    if (! file.isAChildOf (home.getFolder()))
    {
        ADD_FAILURE() << "the per-user settings file is outside the private home: " << file.getFullPathName();
        return false;
    }
    return writeAutoCheckSetting (file, "0");
}

//==============================================================================
/** One processor with its editor open, on settings of its own with AUTO off; the editor goes
    before the processor. */
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        testSettings.storeAutoCheck ("0");
        openEditor();
    }

    void openEditor() { editor = std::make_unique<vuskcomp::VuskCompAudioProcessorEditor> (*processor, environment()); }
    void closeEditor() { editor.reset(); }
    vuskcomp::VuskCompAudioProcessorEditor::Environment environment() const { return testSettings.environment(); }

    void TearDown() override
    {
        closeEditor();
        pumpMessages();
    }

    std::unique_ptr<vuskcomp::VuskCompAudioProcessor> processor = testhelpers::makePrepared();
    TestSettings testSettings;
    std::unique_ptr<vuskcomp::VuskCompAudioProcessorEditor> editor;
};
} // namespace editortest
