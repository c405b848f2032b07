#include "PixelTesting.h"

#include "gui/Palette.h"
#include "gui/PowerSwitch.h"

using namespace pixeltesting;

namespace
{
// A 120 px switch: bezel circle K = (2, 2, 116, 116) about (60, 60); cap inset 0.13 * 116,
// so the cap is (17.08, 17.08, 85.84, 85.84); icon box side 0.4 * 85.84 = 34.34.
constexpr int switchSize = 120;

juce::Colour brightened (juce::Colour c, float amount)
{
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

struct PowerSwitchFixture : public testing::Test
{
    PowerSwitchFixture() { powerSwitch.setBounds (0, 0, switchSize, switchSize); }

    juce::Image draw (bool isOn, bool isHighlighted = false, bool isDown = false)
    {
        powerSwitch.setToggleState (isOn, juce::dontSendNotification);
        return render (powerSwitch.getWidth(), powerSwitch.getHeight(), [&] (juce::Graphics& g) { powerSwitch.paintButton (g, isHighlighted, isDown); });
    }

    vuskcomp::gui::PowerSwitch powerSwitch;
};

// On the cap, lower left of the icon, on the line where the diagonal gradient is half way.
constexpr int capX = 38, capY = 81;
// On the 45-degree diagonal at radius 58 + 0.07 * 116 = 66.1, the middle of the halo ring.
constexpr int haloX = 13, haloY = 13;
// The bottom of the icon's ring, (60, 62.4 + 0.44 * 34.34).
constexpr int iconX = 59, iconY = 77;
} // namespace

TEST_F (PowerSwitchFixture, LitCapIsRedAndDarkCapIsGrey)
{
    const auto litMiddle = brightened (vuskcolour::blood, 0.15f).interpolatedWith (juce::Colour (0xFF5C0810), 0.5f);
    const auto darkMiddle = juce::Colour (0xFF232629).interpolatedWith (juce::Colour (0xFF101214), 0.5f);

    EXPECT_TRUE (coloursMatch (draw (true).getPixelAt (capX, capY), litMiddle, 5));
    EXPECT_TRUE (coloursMatch (draw (false).getPixelAt (capX, capY), darkMiddle, 5));
}

TEST_F (PowerSwitchFixture, HaloOnlyWhenOnAndStrongerWhenHovered)
{
    EXPECT_EQ (draw (false).getPixelAt (haloX, haloY).getAlpha(), 0);
    EXPECT_EQ (draw (false, true).getPixelAt (haloX, haloY).getAlpha(), 0);
    EXPECT_TRUE (coloursMatch (draw (true).getPixelAt (haloX, haloY), vuskcolour::blood.withAlpha ((juce::uint8) 0x52), 2));
    EXPECT_TRUE (coloursMatch (draw (true, true).getPixelAt (haloX, haloY), vuskcolour::blood.withAlpha ((juce::uint8) 0x80), 2));
}

TEST_F (PowerSwitchFixture, IconIsBoneWhenOnAndGreyWhenOff)
{
    EXPECT_TRUE (coloursMatch (draw (true).getPixelAt (iconX, iconY), vuskcolour::bone, 3));
    EXPECT_TRUE (coloursMatch (draw (false).getPixelAt (iconX, iconY), juce::Colour (0xFF70757A), 3));

    // The bar stands in the ring's gap at the top: box top 42.83 - 1.7 to + 16.2.
    EXPECT_TRUE (coloursMatch (draw (true).getPixelAt (59, 45), vuskcolour::bone, 3));
}

TEST_F (PowerSwitchFixture, PressingAndHoveringAnOffSwitchChangeNothing)
{
    for (const auto isOn : { false, true })
        EXPECT_TRUE (samePixels (draw (isOn), draw (isOn, false, true))) << isOn;

    EXPECT_TRUE (samePixels (draw (false), draw (false, true, true)));
    EXPECT_FALSE (samePixels (draw (true), draw (true, true)));
    EXPECT_TRUE (samePixels (draw (true), draw (true)));
}

TEST_F (PowerSwitchFixture, NonSquareAreaDrawsACentredCircle)
{
    // 200 x 100: the circle is 96 px wide, centred at (100, 50), spanning x 52 to 148.
    powerSwitch.setSize (200, 100);
    const auto image = draw (false);

    struct Case
    {
        int x, y;
        bool drawn;
    };

    const Case cases[] = {
        { 30, 50, false }, { 50, 50, false }, { 150, 50, false }, { 170, 50, false }, { 54, 50, true }, { 145, 50, true }, { 100, 3, true }, { 100, 96, true }, { 60, 10, false }, // the bounding square's corner, outside the circle
    };

    for (const auto& c : cases)
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getAlpha() == 255, c.drawn) << c.x << ", " << c.y;
}

TEST_F (PowerSwitchFixture, ComponentPaintUsesTheToggleState)
{
    powerSwitch.setToggleState (true, juce::dontSendNotification);
    const auto lit = renderComponent (powerSwitch);
    powerSwitch.setToggleState (false, juce::dontSendNotification);
    const auto dark = renderComponent (powerSwitch);

    EXPECT_GT (lit.getPixelAt (capX, capY).getRed(), 100);
    EXPECT_LT (dark.getPixelAt (capX, capY).getRed(), 40);
}
