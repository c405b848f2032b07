#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vuskcomp::gui
{

/** A backlit moving-needle VU meter. It draws the reading it was last given and has no
    ballistics of its own: the editor smooths the reading before handing it over. */
class VuMeter final : public juce::Component
{
public:
    /** Stored as an integer in the plug-in state, so the numbers must not change. */
    enum Mode : int
    {
        gainReduction = 0,
        outputLevel = 1
    };

    VuMeter() = default;
    ~VuMeter() override;

    void setMode (Mode newMode);
    Mode getMode() const noexcept { return mode; }

    /** Takes the reading in dB on the VU scale (0 is the "0" mark, +3 full scale). */
    void setValue (float newValueDb);
    float getValue() const noexcept { return valueDb; }

    /** The needle's angle in radians, clockwise from twelve o'clock, for a reading in dB:
        linear in amplitude, with +3 dB at full deflection. */
    static float needleAngle (float valueDb);

    void paint (juce::Graphics&) override;

private:
    Mode mode = gainReduction;
    float valueDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};

} // namespace vuskcomp::gui
