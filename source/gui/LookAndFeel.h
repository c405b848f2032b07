#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel colours that the editor and its widgets share; fixed after construction. */
struct Theme
{
    juce::Colour panelTop { 0xFF1A1B1E };
    juce::Colour panelBottom { 0xFF0E0F11 };
    juce::Colour rackEar { 0xFF232528 };
    juce::Colour text { vuskcolour::bone };
    juce::Colour textDim { vuskcolour::dimChrome };
    juce::Colour edge { 0xFF2B2E32 };
    juce::Colour well { 0xFF141517 };
    juce::Colour buttonTop { 0xFF2A2D31 };
    juce::Colour buttonBottom { 0xFF141618 };
};

/** The bold caption font of the faceplate. */
juce::Font silkscreen (float height);

/** Draws the editor's knobs and push-buttons as dark hardware with chrome and red lamps. */
class VuskCompLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VuskCompLookAndFeel();
    ~VuskCompLookAndFeel() override;

    const Theme& getTheme() const noexcept { return theme; }

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    const Theme theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompLookAndFeel)
};
