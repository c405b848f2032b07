#pragma once

#include "PluginProcessor.h"
#include "gui/LookAndFeel.h"
#include "gui/PowerSwitch.h"
#include "gui/VuMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The plug-in window: a fixed 960 x 420 faceplate of a rack-mount FET limiting amplifier. */
class VuskCompAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                           public juce::Timer
{
public:
    explicit VuskCompAudioProcessorEditor (VuskCompAudioProcessor&);
    ~VuskCompAudioProcessorEditor() override;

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
    void setUpKnob (Knob& knob, const juce::String& paramID, const juce::String& labelText, bool large);
    void setMeterMode (VuMeter::Mode mode);
    void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear) const;

    void setUpRatioButtons();
    void setUpSwitches();
    void setUpMeter();

    // Members are built in this order and destroyed in reverse: every attachment goes
    // before the control it binds, and every component before the look-and-feel.
    VuskCompAudioProcessor& audioProcessor;
    VuskCompLookAndFeel lookAndFeel;
    const Theme& theme;

    Knob inputKnob;
    Knob outputKnob;
    Knob attackKnob;
    Knob releaseKnob;
    Knob mixKnob;

    juce::OwnedArray<juce::ToggleButton> ratioButtons;
    std::unique_ptr<juce::ParameterAttachment> ratioAttachment;

    juce::ToggleButton trimButton { "TRIM" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> trimAttachment;

    PowerSwitch powerSwitch;
    juce::Label powerLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;

    VuMeter vuMeter;
    juce::ToggleButton grButton { "GR" };
    juce::ToggleButton outButton { "OUT" };
    float meterValue = 0.0f;

    juce::Image logo;

    std::vector<Section> sections;
    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> leftEar;
    juce::Rectangle<int> rightEar;
    juce::Rectangle<int> footerArea;

    // The update check's members (settings file, checker, last result, status link and
    // the AUTO toggle) belong here, between the rectangles and the tooltip window.

    juce::TooltipWindow tooltipWindow { this };

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompAudioProcessorEditor)
};
