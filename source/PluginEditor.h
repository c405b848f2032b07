#pragma once

#include "PluginProcessor.h"
#include "gui/Captions.h"
#include "gui/LookAndFeel.h"
#include "gui/PowerSwitch.h"
#include "gui/StatusLink.h"
#include "gui/VuMeter.h"
#include "update/BrowserLauncher.h"
#include "update/UpdateChecker.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

struct EditorTestAccess; // the editor tests' window onto its parts

namespace vuskcomp
{

/** The plug-in window: a fixed 960 x 420 faceplate of a rack-mount FET limiting amplifier. */
class VuskCompAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                           public juce::Timer
{
public:
    /** What the editor reaches outside the plug-in. A default-constructed one is what hosts
        get: the per-user settings file and the real update server. Tests and tools hand in
        a file and a server of their own, so they never touch either. */
    struct Environment
    {
        /** The settings file to use; when it is the default File(), the per-user one. */
        juce::File settingsFile;
        /** Where the version file is fetched from; when empty, the update server. */
        juce::URL versionFileUrl;
    };

    explicit VuskCompAudioProcessorEditor (VuskCompAudioProcessor&, Environment environment = {});
    ~VuskCompAudioProcessorEditor() override;

    /** How the per-user settings file is named and placed; its only key is "autoCheckUpdates". */
    static juce::PropertiesFile::Options settingsOptions();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Drains the processor's meter feeds and moves the VU reading (30 times a second). */
    void timerCallback() override;

    /** One rotary control with its caption above it. */
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        // Declared last so that it is destroyed before the slider it binds.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    /** One captioned box of the faceplate. */
    struct Section
    {
        juce::Rectangle<int> area;
        juce::String title;
    };

private:
    void setUpKnob (Knob& knob, const juce::String& paramID, const gui::captions::ControlText& text, bool large);
    /** Chooses the meter mode: the processor keeps it, the meter shows it. */
    void setMeterMode (gui::VuMeter::Mode mode);
    /** Shows a mode on the meter and its buttons, and restarts the reading. */
    void showMeterMode (gui::VuMeter::Mode mode);
    /** One rack ear, left or right; paint() draws both. */
    void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear) const;

    // resized() in parts: the footer's widgets, then each section's controls in its content.
    void layOutFooter();
    void layOutGain (juce::Rectangle<int> content);
    void layOutTime (juce::Rectangle<int> content);
    void layOutRatio (juce::Rectangle<int> content);
    void layOutMeterAndMix (juce::Rectangle<int> content);

    void setUpRatioButtons();
    void setUpSwitches();
    void setUpMeter();

    void openSettings (const Environment& environment);
    void setUpUpdateWidgets();
    void startUpdateCheck();
    void showUpdateResult (const update::UpdateChecker::Result& result);
    void statusLinkClicked();

    // Members are built in this order and destroyed in reverse: every attachment goes
    // before the control it binds, and every component before the look-and-feel.
    VuskCompAudioProcessor& audioProcessor;
    gui::VuskCompLookAndFeel lookAndFeel;
    const gui::Theme& theme;

    Knob inputKnob;
    Knob outputKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob mixKnob;

    juce::OwnedArray<juce::ToggleButton> ratioButtons;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    juce::ToggleButton trimButton { gui::captions::trim.caption };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trimAttachment;

    gui::PowerSwitch powerSwitch;
    juce::Label powerLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    gui::VuMeter vuMeter;
    juce::ToggleButton grButton { gui::captions::gainReduction.caption };
    juce::ToggleButton outButton { gui::captions::outputLevel.caption };
    float meterValue = 0.0f;

    juce::Image logo;

    std::vector<Section> sections;
    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> leftEar;
    juce::Rectangle<int> rightEar;
    juce::Rectangle<int> footerArea;

    // Declared before the checker, so that a running check has ended before the file closes.
    std::unique_ptr<juce::PropertiesFile> settings;
    update::UpdateChecker updateChecker;
    update::UpdateChecker::Result lastUpdateResult;
    // True from starting a check until its result has been shown: the checker's thread may
    // still be unwinding for a moment after it posted the result.
    bool updateCheckPending = false;
    gui::StatusLink statusLink;
    juce::ToggleButton autoCheckButton { gui::captions::autoCheck.caption };

    /** Opens the download page; the system's web browser unless a test replaces it. */
    std::function<void (const juce::String&)> openUrl { [] (const juce::String& address) { update::browserlauncher::open (address); } };
    /** Starts the checker's thread; false if it could not start. Tests replace it to see
        a thread that never starts. */
    std::function<bool()> startCheckerThread { [this] { return updateChecker.startThread (juce::Thread::Priority::background); } };

    juce::TooltipWindow tooltipWindow { this };

    friend struct ::EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompAudioProcessorEditor)
};

} // namespace vuskcomp
