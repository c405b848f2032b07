#pragma once

#include "PluginEditor.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce::detail
{
// JUCE's own message-loop step on Linux; runDispatchLoopUntil is compiled out without
// modal loops, so the tests pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

/** Reaches the editor's private members from the tests. */
struct EditorTestAccess
{
    using Editor = VuskCompAudioProcessorEditor;

    static Editor::Knob& inputKnob (Editor& e) { return e.inputKnob; }
    static Editor::Knob& outputKnob (Editor& e) { return e.outputKnob; }
    static Editor::Knob& attackKnob (Editor& e) { return e.attackKnob; }
    static Editor::Knob& releaseKnob (Editor& e) { return e.releaseKnob; }
    static Editor::Knob& mixKnob (Editor& e) { return e.mixKnob; }
    static juce::OwnedArray<juce::ToggleButton>& ratioButtons (Editor& e) { return e.ratioButtons; }
    static juce::ToggleButton& trimButton (Editor& e) { return e.trimButton; }
    static PowerSwitch& powerSwitch (Editor& e) { return e.powerSwitch; }
    static juce::Label& powerLabel (Editor& e) { return e.powerLabel; }
    static VuMeter& vuMeter (Editor& e) { return e.vuMeter; }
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

/** A click as a user makes it: posted, then delivered by the message loop. */
inline void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages();
}

/** One processor with its editor open; the editor goes before the processor. */
class EditorTest : public ::testing::Test
{
protected:
    void openEditor() { editor = std::make_unique<VuskCompAudioProcessorEditor> (*processor); }
    void closeEditor() { editor.reset(); }

    void TearDown() override
    {
        closeEditor();
        pumpMessages();
    }

    std::unique_ptr<VuskCompAudioProcessor> processor = testhelpers::makePrepared();
    std::unique_ptr<VuskCompAudioProcessorEditor> editor = std::make_unique<VuskCompAudioProcessorEditor> (*processor);
};
} // namespace editortest
