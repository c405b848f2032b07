/*
 * Checks how the editor's meter reading follows the two feeds the audio thread fills: its speed
 * per tick, its clamping, its restart on a mode change and its recovery from non-finite input. The
 * usual test picks a mode by clicking a button, puts values in the processor's feeds and calls the
 * timer callback by hand. It then compares the smoothed reading and the value the meter holds. The
 * callback empties both feeds, so they have to be filled again before each tick that needs them.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using Access = EditorTestAccess;
using editortest::click;
using editortest::EditorTest;

// The meter ignores changes of 0.01 dB or less, so a settling reading may stop that short.
constexpr float meterResolutionDb = 0.01f;

/** What the audio thread left in the feeds before one tick. */
struct Feeds
{
    float grDb = 0.0f;
    // Mean square, not amplitude: a full-scale sine gives 0.5, which is -3.01 dBFS and so 14.99 VU
    // with 0 VU at -18 dBFS.
    float power = 0.0f;
};

struct BallisticsCase
{
    const char* name;
    vuskcomp::gui::VuMeter::Mode mode;
    Feeds feeds;
    int ticks;
    float expectedMeterValue; // the smoothed, unclamped reading
    float expectedShown;      // what the meter holds
    float tolerance;
};

class MeterBallistics : public EditorTest
{
protected:
    // Goes through the real button click, which also puts the reading back to the rest of the
    // mode: 0 for reduction, -24 for output. The tests rely on that to start from a known place.
    void selectMode (vuskcomp::gui::VuMeter::Mode mode)
    {
        click (mode == vuskcomp::gui::VuMeter::gainReduction ? Access::grButton (*editor) : Access::outButton (*editor));
    }

    void tick (Feeds feeds)
    {
        processor->grPeakDb.store (feeds.grDb);
        processor->outPeakPower.store (feeds.power);
        editor->timerCallback();
    }

    // Stores the feeds again before each step because a step leaves them at 0; one store followed
    // by many steps would give a single push and then a decay.
    void ticks (Feeds feeds, int count)
    {
        for (int i = 0; i < count; ++i)
            tick (feeds);
    }

    float meterValue() const { return Access::meterValue (*editor); }
    float shown() { return Access::vuMeter (*editor).getValue(); }
};

TEST_F (MeterBallistics, ReadingsFollowTheirTargets)
{
    // 10^-1.8 is about 0.0158, and 10 * log10 of it is -18 dB, the level that reads 0 VU.
    const auto vuZeroPower = std::pow (10.0f, -1.8f);

    // From rest, one step covers 0.55 * 10 = 5.5 dB of reduction, or 0.12 * 24 = 2.88 dB of
    // output, which gives -24 + 2.88 = -21.12.
    const BallisticsCase cases[] = {
        // First steps show the per-tick coefficients.
        { "reduction falls 55 % per tick", vuskcomp::gui::VuMeter::gainReduction, { 10.0f, 0.0f }, 1, -5.5f, -5.5f, 1e-5f },
        { "output moves 12 % per tick", vuskcomp::gui::VuMeter::outputLevel, { 0.0f, vuZeroPower }, 1, -21.12f, -21.12f, 1e-3f },
        // Settled readings.
        { "30 dB of reduction pins the meter at -24", vuskcomp::gui::VuMeter::gainReduction, { 30.0f, 0.0f }, 60, -30.0f, -24.0f, 1e-3f },
        { "silence rests at the bottom", vuskcomp::gui::VuMeter::outputLevel, { 0.0f, 0.0f }, 100, -24.0f, -24.0f, 0.0f },
        { "-18 dBFS mean square reads 0 VU", vuskcomp::gui::VuMeter::outputLevel, { 0.0f, vuZeroPower }, 200, 0.0f, 0.0f, 1e-3f },
        { "full-scale sine pins the meter at +4", vuskcomp::gui::VuMeter::outputLevel, { 0.0f, 0.5f }, 200, 14.9897f, 4.0f, 1e-3f },
        // Output mode ignores the reduction feed, reduction mode the power feed.
        { "output mode ignores reduction", vuskcomp::gui::VuMeter::outputLevel, { 12.0f, 0.0f }, 20, -24.0f, -24.0f, 0.0f },
        { "reduction mode ignores power", vuskcomp::gui::VuMeter::gainReduction, { 0.0f, 0.5f }, 20, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The restart matters between cases: after the full-scale sine at 14.99, 20 silent ticks
        // without it would only reach about -20.98, not the exact -24 the next case asks for.
        selectMode (c.mode);
        ticks (c.feeds, c.ticks);
        EXPECT_NEAR (meterValue(), c.expectedMeterValue, c.tolerance);
        EXPECT_NEAR (shown(), c.expectedShown, juce::jmax (c.tolerance, meterResolutionDb));
        // Every tick drains both feeds, whichever mode is shown.
        EXPECT_EQ (processor->grPeakDb.load(), 0.0f);
        EXPECT_EQ (processor->outPeakPower.load(), 0.0f);
    }
}

TEST_F (MeterBallistics, ReductionRecoversSlowlyAndSnapsToZero)
{
    selectMode (vuskcomp::gui::VuMeter::gainReduction);
    ticks ({ 10.0f, 0.0f }, 40);
    ASSERT_NEAR (meterValue(), -10.0f, 1e-3f);

    tick ({});
    EXPECT_NEAR (meterValue(), -8.2f, 1e-3f); // 18 % of the way back per tick

    int ticksToRest = 1;
    while (! juce::exactlyEqual (meterValue(), 0.0f) && ticksToRest < 200)
    {
        // The last value before the snap is -10 * 0.82^34, about -0.0117, which still passes this
        // limit of -0.0082.
        EXPECT_LT (meterValue(), -0.01f * 0.82f); // never left hanging just below 0
        tick ({});
        ++ticksToRest;
    }

    EXPECT_EQ (meterValue(), 0.0f);
    EXPECT_EQ (shown(), 0.0f);
    // -10 * 0.82^n passes -0.01 after 35 steps.
    EXPECT_EQ (ticksToRest, 35);
}

TEST_F (MeterBallistics, SwitchingModeRestartsFromTheRestPosition)
{
    selectMode (vuskcomp::gui::VuMeter::gainReduction);
    ticks ({ 10.0f, 0.0f }, 5);
    ASSERT_LT (meterValue(), -5.0f);

    selectMode (vuskcomp::gui::VuMeter::outputLevel);
    EXPECT_EQ (meterValue(), -24.0f);
    ticks ({ 0.0f, 0.5f }, 5);

    selectMode (vuskcomp::gui::VuMeter::outputLevel); // the same mode still resets
    EXPECT_EQ (meterValue(), -24.0f);

    selectMode (vuskcomp::gui::VuMeter::gainReduction);
    EXPECT_EQ (meterValue(), 0.0f);
}

TEST_F (MeterBallistics, FirstTickDrainsWhatGatheredWhileClosed)
{
    closeEditor();
    processor->grPeakDb.store (6.0f);
    openEditor();

    // One attack step towards -6 gives 0.55 * -6 = -3.3, so the peak stored before opening is
    // shown and not thrown away.
    editor->timerCallback();
    EXPECT_NEAR (shown(), -3.3f, 1e-5f);
    EXPECT_EQ (processor->grPeakDb.load(), 0.0f);
}

TEST_F (MeterBallistics, AStoredModeIsValidatedAndFollowed)
{
    // A state written elsewhere may hold any number: it restores as gain reduction.
    const auto stateWithMode = [] (const char* mode) {
        const auto text = juce::String ("<?xml version=\"1.0\"?> <VUSKCOMP meterMode=\"") + mode + "\"/>";
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), blob);
        return blob;
    };

    // Output is chosen first so that falling back to gain reduction is a visible change; the
    // processor outlives the closed editor.
    selectMode (vuskcomp::gui::VuMeter::outputLevel);
    closeEditor();
    const auto unknown = stateWithMode ("7");
    processor->setStateInformation (unknown.getData(), (int) unknown.getSize());
    openEditor();
    EXPECT_TRUE (Access::grButton (*editor).getToggleState());
    EXPECT_FALSE (Access::outButton (*editor).getToggleState());
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), vuskcomp::gui::VuMeter::gainReduction);

    // A state restored while the editor is open shows from the next tick, without a click.
    const auto output = stateWithMode ("1");
    processor->setStateInformation (output.getData(), (int) output.getSize());
    // An empty tick on a reading carried over from 0 would give -2.88; only a restart at -24 stays
    // at -24.
    tick ({});
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), vuskcomp::gui::VuMeter::outputLevel);
    EXPECT_TRUE (Access::outButton (*editor).getToggleState());
    EXPECT_FALSE (Access::grButton (*editor).getToggleState());
    EXPECT_NEAR (meterValue(), -24.0f, 1e-3f) << "the reading restarts from the rest of the new mode";
}

TEST_F (MeterBallistics, AnOverflowingFeedDoesNotJamTheNeedle)
{
    const std::pair<vuskcomp::gui::VuMeter::Mode, Feeds> overflows[] = {
        { vuskcomp::gui::VuMeter::outputLevel, { 0.0f, std::numeric_limits<float>::infinity() } },
        { vuskcomp::gui::VuMeter::outputLevel, { 0.0f, std::numeric_limits<float>::quiet_NaN() } },
        { vuskcomp::gui::VuMeter::gainReduction, { std::numeric_limits<float>::infinity(), 0.0f } },
        { vuskcomp::gui::VuMeter::gainReduction, { std::numeric_limits<float>::quiet_NaN(), 0.0f } },
    };

    for (const auto& [mode, feeds] : overflows)
    {
        selectMode (mode);
        // In a smoothing step that adds part of the distance to the old value, one NaN or infinity
        // would stay for good.
        tick (feeds);
        EXPECT_TRUE (std::isfinite (shown()));

        // The meter keeps working once the feeds are sane again.
        const Feeds sane { 0.0f, std::pow (10.0f, -1.8f) };
        // Works for both modes: the power settles at 0 VU, and the reduction of 0 settles at 0
        // too.
        ticks (sane, 200);
        EXPECT_NEAR (meterValue(), 0.0f, 1e-3f);
        EXPECT_NEAR (shown(), 0.0f, meterResolutionDb);
    }
}
} // namespace
