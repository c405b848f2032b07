#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vuskcomp::gui
{

/** The round, illuminated IN switch: a red cap with a halo when on, a dark cap when off.
    Clicking and parameter binding are those of a plain toggle button. */
class PowerSwitch final : public juce::ToggleButton
{
public:
    PowerSwitch() = default;
    ~PowerSwitch() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerSwitch)
};

} // namespace vuskcomp::gui
