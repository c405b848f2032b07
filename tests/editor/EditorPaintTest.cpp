/*
 * Renders the editor into an image and compares chosen pixels with colours worked out here from
 * the layout, the gradients and the seeded grain. The helpers rebuild what the painting should
 * produce at a point, and colourNear compares that with the snapshot within a tolerance per
 * channel. The remaining tests render twice, with no change in between or after changing the
 * switch or the logo, and count or compare pixels.
 */
#include "EditorTestSupport.h"

#include "gui/Palette.h"

namespace
{
using Access = EditorTestAccess;
using editortest::EditorTest;

// The panel colours, as the faceplate's theme fixes them.
const juce::Colour panelTop { 0xFF1A1B1E };
const juce::Colour panelBottom { 0xFF0E0F11 };
const juce::Colour rackEar { 0xFF232528 };
const juce::Colour edge { 0xFF2B2E32 };
const juce::Colour well { 0xFF141517 };

juce::Image render (vuskcomp::VuskCompAudioProcessorEditor& e)
{
    return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
}

::testing::AssertionResult colourNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);
    // The worst channel decides, so a tolerance of 1 allows each of red, green and blue to be off
    // by 1; alpha is not compared.
    const auto worst = juce::jmax (std::abs ((int) actual.getRed() - (int) expected.getRed()),
                                   std::abs ((int) actual.getGreen() - (int) expected.getGreen()),
                                   std::abs ((int) actual.getBlue() - (int) expected.getBlue()));
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (false)
                                         << ", expected " << expected.toDisplayString (false) << " within " << tolerance;
}

juce::Colour panelAt (int y)
{
    // Rebuilt over the full 420 px height and sampled at the pixel centre: row 201 lies at 201.5 /
    // 420, about 0.48 of the way down.
    return juce::ColourGradient (panelTop, 0.0f, 0.0f, panelBottom, 0.0f, 420.0f, false)
        .getColourAtPosition ((y + 0.5) / 420.0);
}

/** The grain colour of an even row, drawn from the same seeded sequence as the panel's. */
juce::Colour grainAt (int y)
{
    juce::Random grain (5);
    // Only an even, non-negative y ends this loop. Row 200 takes the 101st pair of draws.
    for (int row = 0;; row += 2)
    {
        // Both values are drawn for skipped rows too, in this order; a different order or number
        // of draws would shift the colours of the later rows.
        const auto light = grain.nextBool();
        const auto strength = grain.nextFloat();
        if (row == y)
            return (light ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + 0.012f * strength);
    }
}

/** The colour of a diagonal linear gradient at a pixel centre, the way the power switch's cap is filled. */
juce::Colour capGradientAt (juce::Rectangle<float> cap, juce::Colour from, juce::Colour to, float x, float y)
{
    // Runs from 0 at the top left to 1 at the bottom right, which matches a diagonal gradient
    // because the cap is square. For the pixel (13, 25) it is (7.08 + 19.08) / 50.32, about 0.52.
    const auto t = ((x - cap.getX()) + (y - cap.getY())) / (cap.getWidth() + cap.getHeight());
    return from.interpolatedWith (to, t);
}

// The grain comes from a random generator, so this fails if that generator carries state from one
// paint to the next.
TEST_F (EditorTest, TwoPaintsGiveIdenticalPixels)
{
    const auto first = render (*editor);
    const auto second = render (*editor);
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 960, 420));

    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            differing += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST_F (EditorTest, FaceplateColoursSitWhereTheGeometryPutsThem)
{
    const auto image = render (*editor);
    const auto shadow = juce::Colours::black.withAlpha ((juce::uint8) 0x73);

    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour expected;
        int tolerance;
    };

    // Tolerance 0 asks for the exact colour; the others leave room for rounding in blends. The ear
    // probes mirror each other, 25 against 959 - 25 = 934, to catch a shadow drawn on the wrong
    // side.
    const Probe probes[] = {
        { "header stripe", 400, 82, vuskcolour::blood, 0 },
        { "panel, odd row without grain", 377, 201, panelAt (201), 1 },
        { "panel, even row with its grain", 377, 200, panelAt (200).overlaidWith (grainAt (200)), 1 },
        { "ratio box well", 520, 200, well, 1 },
        { "ratio box outline", 516, 200, edge, 1 },
        { "gain box title rule", 300, 107, edge, 0 },
        { "footer rule", 600, 390, edge, 0 },
        { "left ear", 5, 200, rackEar, 0 },
        { "left ear, inner edge on its right", 25, 200, rackEar.overlaidWith (shadow), 1 },
        { "left ear, outer side", 0, 200, rackEar, 0 },
        { "right ear", 950, 200, rackEar, 0 },
        { "right ear, inner edge on its left", 934, 200, rackEar.overlaidWith (shadow), 1 },
        { "right ear, outer side", 959, 200, rackEar, 0 },
        { "left ear, top slot above the screw", 13, 27, rackEar.overlaidWith (juce::Colour (0xE60A0A0B)), 2 },
        { "right ear, bottom slot below the screw", 947, 392, rackEar.overlaidWith (juce::Colour (0xE60A0A0B)), 2 },
        // Ratio "4" is lit at the default ratio: lamp 7 px, centred 9.8 px into the face, pressed 0.6 px down.
        { "lit ratio lamp", 538, 147, vuskcolour::blood.brighter (0.35f), 1 },
        { "unlit ratio lamp", 538, 195, juce::Colour (0xFF2E3135), 1 },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (colourNear (image, p.x, p.y, p.expected, p.tolerance)) << p.what;
}

TEST_F (EditorTest, PowerSwitchCapGlowsOnlyWhenOn)
{
    // The switch's cap at (634, 298) + 38 x 38: a 34 px circle inset by 13 %, i.e. 4.42 px.
    const juce::Rectangle<float> cap (2.0f + 4.42f, 2.0f + 4.42f, 34.0f - 8.84f, 34.0f - 8.84f);
    const int localX = 13, localY = 25; // on the cap, clear of the power icon
    const auto centreX = (float) localX + 0.5f, centreY = (float) localY + 0.5f;

    const auto on = capGradientAt (cap, vuskcolour::blood.brighter (0.15f), juce::Colour (0xFF5C0810), centreX, centreY);
    EXPECT_TRUE (colourNear (render (*editor), 634 + localX, 298 + localY, on, 6)) << "on";

    testhelpers::setPlain (*processor, "active", 0.0f);
    // Stops here if the parameter change has not reached the button, since the second render would
    // still show the lit cap.
    ASSERT_FALSE (Access::powerSwitch (*editor).getToggleState());

    const auto off = capGradientAt (cap, juce::Colour (0xFF232629), juce::Colour (0xFF101214), centreX, centreY);
    EXPECT_TRUE (colourNear (render (*editor), 634 + localX, 298 + localY, off, 6)) << "off";
}

TEST_F (EditorTest, WithoutALogoTheHeaderSpellsTheMakerAndMovesTheName)
{
    // Bone-white text pixels (the model name) in the strip just right of where the logo ends.
    auto namePixelsNearLogo = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 20; y < 48; ++y)
            for (int x = 108; x < 150; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The darkest channel must pass 140, so red lettering does not count: its green
                // and blue are too low.
                count += juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) > 140 ? 1 : 0;
            }
        return count;
    };

    auto redPixelsInMakerBox = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 10; y < 72; ++y)
            for (int x = 42; x < 162; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > 120 && c.getGreen() < 60 && c.getBlue() < 60 ? 1 : 0;
            }
        return count;
    };

    const auto withLogo = render (*editor);
    // Shows first that the strip does hold the name, so that the count of 0 later means it moved.
    EXPECT_GT (namePixelsNearLogo (withLogo), 20);

    // A null image stands for a missing logo; the next paint sees it without the editor being
    // reopened.
    Access::logo (*editor) = juce::Image();
    const auto withoutLogo = render (*editor);
    EXPECT_EQ (namePixelsNearLogo (withoutLogo), 0);
    EXPECT_GT (redPixelsInMakerBox (withoutLogo), 100);
}
} // namespace
