/*
 * Gathers the editor's panel colours into one value and supplies the drawing overrides JUCE calls
 * for toggle buttons, rotary sliders, labels and slider popups. Theme copies its shades from the
 * palette when a VuskCompLookAndFeel is constructed, and widgets read them back through
 * getTheme(). As with any JUCE look-and-feel, the object must outlive the components that use it.
 */
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vuskcomp::gui
{

/** The panel colours that the editor and its widgets share; fixed after construction. */
struct Theme
{
    juce::Colour panelTop { vuskcolour::panel::top };
    juce::Colour panelBottom { vuskcolour::panel::bottom };
    juce::Colour rackEar { vuskcolour::panel::rackEar };
    juce::Colour text { vuskcolour::bone };
    juce::Colour textDim { vuskcolour::dimChrome };
    juce::Colour edge { vuskcolour::panel::edge };
    juce::Colour well { vuskcolour::panel::well };
    juce::Colour buttonTop { vuskcolour::pushButton::faceTop };
    juce::Colour buttonBottom { vuskcolour::pushButton::faceBottom };
};

/** Draws the editor's knobs and push-buttons as dark hardware with chrome and red lamps. */
class VuskCompLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    VuskCompLookAndFeel();
    ~VuskCompLookAndFeel() override;

    // The reference points into this object, so it must not be kept beyond the look-and-feel's
    // lifetime.
    const Theme& getTheme() const noexcept { return theme; }

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    // Being const, it cannot change under a caller that holds the reference.
    const Theme theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuskCompLookAndFeel)
};

} // namespace vuskcomp::gui
