/*
 * Checks the look and feel by drawing knobs and buttons into transparent images and comparing
 * single pixels with values worked out from the geometry and the palette. Two fixtures own the
 * look and feel together with the control it draws, and call its drawing methods directly, so
 * position, hover and press are plain arguments. The enabled state is read from the control, so
 * tests set it there before drawing. GoogleTest builds a new fixture for each test, so such
 * changes do not carry over.
 */
#include "PixelTesting.h"

#include "gui/LookAndFeel.h"

#include <cmath>

using namespace pixeltesting;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Angles run clockwise from twelve o'clock, in radians. The sweep is 1.5 pi, or 270 degrees, from
// 225 to 495 degrees, so position 0.5 lands on 2 pi, straight up.
constexpr float startAngle = 1.25f * pi;
constexpr float endAngle = 2.75f * pi;

// A 201 px knob centres on a pixel centre, so axis-aligned strokes cover whole pixels:
// centre 100.5, outer radius R = 98.5, cap radius r = R - 15 = 83.5.
constexpr int knobSize = 201;
const juce::Point<float> knobCentre { 100.5f, 100.5f };
constexpr float outerRadius = 98.5f;
constexpr float capRadius = outerRadius - 15.0f;

// Shrinks each channel's distance to 255 by the factor 1 + amount and leaves alpha alone. With
// amount 0.35, a channel of 0 becomes 255 - 255 / 1.35 = 66 after truncation, and 255 stays 255.
juce::Colour brightened (juce::Colour c, float amount)
{
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

struct KnobFixture : public testing::Test
{
    juce::Image drawKnob (float position)
    {
        return render (knobSize, knobSize, [&] (juce::Graphics& g) { lookAndFeel.drawRotarySlider (g, 0, 0, knobSize, knobSize, position, startAngle, endAngle, slider); });
    }

    vuskcomp::gui::VuskCompLookAndFeel lookAndFeel;
    juce::Slider slider;
};

// The look and feel is declared before the button so that it is destroyed after it; the destructor
// also detaches the two before either goes away.
struct ButtonFixture : public testing::Test
{
    ButtonFixture()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 68, 41); // a ratio button's size in the editor
    }

    ~ButtonFixture() override { button.setLookAndFeel (nullptr); }

    juce::Image drawButton (bool isOn, bool isHighlighted = false, bool isDown = false)
    {
        // Sets the button's own toggle state, which stays until the next call; hover and press
        // affect this one drawing only.
        button.setToggleState (isOn, juce::dontSendNotification);
        return render (68, 41, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, isHighlighted, isDown); });
    }

    /** The face's vertical gradient at a pixel row, for a face whose top is at faceTop. */
    juce::Colour faceColourAt (int row, float faceTop) const
    {
        const auto& theme = lookAndFeel.getTheme();
        // Samples at the pixel's centre, over a face 39 px high (41 less 1 px at the top and
        // bottom). Row 21 with the top at 1.0 gives t = 20.5 / 39, about 0.53.
        const auto t = ((float) row + 0.5f - faceTop) / 39.0f;
        return theme.buttonTop.interpolatedWith (theme.buttonBottom, t);
    }

    vuskcomp::gui::VuskCompLookAndFeel lookAndFeel;
    juce::ToggleButton button { "4" };
};

// Taking the maximum over the whole caption area avoids depending on where the glyph's strokes
// fall. Red is enough to tell the two caption colours apart, 0xE6 against 0x6D.
int brightestRedInCaption (const juce::Image& image)
{
    int brightest = 0;

    // The caption sits right of trunc(2.2 * lamp diameter) = 15 px.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 15; x < image.getWidth() - 2; ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());

    return brightest;
}
} // namespace

//==============================================================================
TEST (LookAndFeelTest, SetsColourIdsFromThemeAndPalette)
{
    vuskcomp::gui::VuskCompLookAndFeel lookAndFeel;
    const auto& theme = lookAndFeel.getTheme();
    const auto highlight = juce::Colour (0x66B01020);

    // The expected colours are written out as numbers rather than read from the theme, so a
    // changed theme value fails here instead of moving both sides together.
    const std::pair<int, juce::Colour> expected[] = {
        { juce::ResizableWindow::backgroundColourId, juce::Colour (0xFF0E0F11) },
        { juce::Label::textColourId, juce::Colour (0xFFE6E2D8) },
        { juce::Slider::textBoxTextColourId, juce::Colour (0xFF6D7176) },
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000) },
        { juce::Slider::textBoxHighlightColourId, highlight },
        { juce::TextEditor::textColourId, juce::Colour (0xFFE6E2D8) },
        { juce::TextEditor::highlightColourId, highlight },
        { juce::CaretComponent::caretColourId, juce::Colour (0xFFE6E2D8) },
        { juce::TooltipWindow::backgroundColourId, juce::Colour (0xFF0D0E0F) },
        { juce::TooltipWindow::textColourId, juce::Colour (0xFFE6E2D8) },
        { juce::TooltipWindow::outlineColourId, juce::Colour (0xFF6D7176) },
    };

    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id), colour) << "colour id 0x" << juce::String::toHexString (id);

    EXPECT_EQ (theme.panelBottom, juce::Colour (0xFF0E0F11));
    EXPECT_EQ (theme.text, vuskcolour::bone);
    EXPECT_EQ (theme.textDim, vuskcolour::dimChrome);
}

TEST (LookAndFeelTest, LabelsDrawPlainAtTheirFontHeightWhileCaptionsAreBold)
{
    vuskcomp::gui::VuskCompLookAndFeel lookAndFeel;
    juce::Label label;
    juce::Slider slider;

    for (const auto height : { 9.5f, 12.0f })
    {
        // The label itself carries a bold font, so a plain result can only come from the look and
        // feel, which keeps the height and drops the style.
        label.setFont (juce::Font (juce::FontOptions (height, juce::Font::bold))); // as the editor's captions
        ASSERT_TRUE (label.getFont().isBold());

        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_FALSE (font.isBold());
        EXPECT_FALSE (font.isItalic());
    }

    const auto popup = lookAndFeel.getSliderPopupFont (slider);
    EXPECT_FLOAT_EQ (popup.getHeight(), 13.0f);
    EXPECT_FALSE (popup.isBold());
}

//==============================================================================
TEST_F (KnobFixture, PointerLinesUpWithTheTickOfItsPosition)
{
    struct Case
    {
        float position;
        int tick;
    };

    for (const auto [position, tick] : { Case { 0.0f, 0 }, Case { 0.5f, 5 }, Case { 1.0f, 10 } })
    {
        SCOPED_TRACE (position);
        // Ticks divide the sweep into ten steps of 27 degrees, so tick 5 lies 135 degrees past the
        // start, straight up. There the two samples fall on pixels (100, 50) and (100, 6).
        const auto angle = startAngle + (float) tick / 10.0f * (endAngle - startAngle);
        const auto image = drawKnob (position);

        // Mid-pointer (between r - 3 and r/4 - 3 from the centre) and mid-tick (R - 8 .. R - 1.5),
        // both on the same ray.
        const auto onPointer = pixelAt (knobCentre, 0.6f * capRadius, angle);
        const auto onTick = pixelAt (knobCentre, outerRadius - 4.75f, angle);

        EXPECT_TRUE (coloursMatch (image.getPixelAt (onPointer.x, onPointer.y), vuskcolour::bone, 12));
        const auto tickPixel = image.getPixelAt (onTick.x, onTick.y);
        // The tick is translucent, so only its colour is compared here; the alpha check below
        // makes sure that it was really drawn.
        EXPECT_TRUE (coloursMatch (tickPixel, vuskcolour::bone, 12, false));
        EXPECT_GT (tickPixel.getAlpha(), 120);
    }

    // At position 0 the far end of the sweep shows the dark cap, not the pointer.
    const auto farEnd = pixelAt (knobCentre, 0.6f * capRadius, endAngle);
    // The pointer's bone colour has a red of 0xE6 (230), so a value under 100 rules it out.
    EXPECT_LT (drawKnob (0.0f).getPixelAt (farEnd.x, farEnd.y).getRed(), 100);
}

TEST_F (KnobFixture, MinorTicksAreDimAndValueArcFollowsPosition)
{
    const auto full = drawKnob (1.0f);

    // Tick 3 lies 0.3 * 270 = 81 degrees past the start. The sample sits nearer the rim than the
    // one for major ticks, at 95.25 px from the centre.
    const auto minorTick = pixelAt (knobCentre, outerRadius - 3.25f, startAngle + 0.3f * (endAngle - startAngle));
    EXPECT_TRUE (coloursMatch (full.getPixelAt (minorTick.x, minorTick.y), vuskcolour::dimChrome, 12, false));

    // The arc at radius R - 10.5 passes straight above the centre at row 12.
    EXPECT_TRUE (coloursMatch (full.getPixelAt (100, 12), vuskcolour::blood.withAlpha (0.9f), 3));
    EXPECT_EQ (drawKnob (0.45f).getPixelAt (100, 12).getAlpha(), 0); // ends 13.5 degrees short
    // At position 0 the arc has no length, so nothing may cover this pixel.
    EXPECT_EQ (drawKnob (0.0f).getPixelAt (100, 12).getAlpha(), 0);
}

// The reduced alpha applies to each drawn item, not to the finished picture, so pixels covered
// once and pixels covered twice fade by different amounts.
TEST_F (KnobFixture, DisabledKnobDrawsEverythingAtReducedAlpha)
{
    const auto enabled = drawKnob (1.0f);
    slider.setEnabled (false);
    const auto disabled = drawKnob (1.0f);

    struct Case
    {
        const char* what;
        int x, y;
        float enabledAlpha, disabledAlpha;
    };

    // The arc and tick pixels are covered by one item each, so their alpha is simply multiplied:
    // 0.9 * 0.35 = 0.315 and 0.85 * 0.35 = 0.2975. The centre comes to 1 - 0.4225 = 0.5775; the
    // pointer starts further out and adds nothing there.
    const Case cases[] = {
        { "value arc", 100, 12, 0.9f, 0.9f * 0.35f },
        { "major tick 5", 100, 6, 0.85f, 0.85f * 0.35f },
        // Bezel and cap overlap at the centre: 1 - (1 - 0.35)^2 when disabled.
        { "knob centre", 100, 100, 1.0f, 1.0f - 0.65f * 0.65f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (enabled.getPixelAt (c.x, c.y).getFloatAlpha(), c.enabledAlpha, 0.015f) << c.what;
        EXPECT_NEAR (disabled.getPixelAt (c.x, c.y).getFloatAlpha(), c.disabledAlpha, 0.015f) << c.what;
    }

    // The arc keeps its colour, only fainter.
    EXPECT_TRUE (coloursMatch (disabled.getPixelAt (100, 12), vuskcolour::blood, 4, false));
}

TEST_F (KnobFixture, DisabledThroughAncestorCounts)
{
    juce::Component parent;
    // The parent does not own the slider, which belongs to the fixture, so the slider is taken out
    // again before the parent goes out of scope.
    parent.addChildComponent (slider);
    const auto enabled = drawKnob (0.7f);

    parent.setEnabled (false);
    EXPECT_LT (drawKnob (0.7f).getPixelAt (100, 100).getAlpha(), enabled.getPixelAt (100, 100).getAlpha());
    parent.removeChildComponent (&slider);
}

TEST_F (KnobFixture, RepeatedPaintsAreIdentical)
{
    EXPECT_TRUE (samePixels (drawKnob (0.37f), drawKnob (0.37f)));
    // The counter-check keeps the first one from passing on pictures that ignore the position:
    // 0.01 of the sweep is 2.7 degrees, about 4 px along the value arc.
    EXPECT_FALSE (samePixels (drawKnob (0.37f), drawKnob (0.38f)));
}

//==============================================================================
// A 68 x 41 button: lamp diameter min(0.32 * 39, 7) = 7, centred at x = 1 + 1.4 * 7 = 10.8 and at
// the face's centre, y = 20.5 (21.1 when latched).

TEST_F (ButtonFixture, LatchedButtonLightsItsLampWithGlow)
{
    const auto off = drawButton (false);
    const auto on = drawButton (true);

    // Pixel (10, 20) has its centre at (10.5, 20.5), within 0.7 px of the lamp's centre in both
    // states and so well inside its 3.5 px radius.
    EXPECT_TRUE (coloursMatch (on.getPixelAt (10, 20), brightened (vuskcolour::blood, 0.35f), 3));
    EXPECT_TRUE (coloursMatch (off.getPixelAt (10, 20), juce::Colour (0xFF2E3135), 3));

    // Left of the lamp, inside its glow ring (distance about 5.3 from the lamp's centre).
    const auto glowed = faceColourAt (21, 1.6f).overlaidWith (vuskcolour::blood.withAlpha (0.35f));
    EXPECT_TRUE (coloursMatch (on.getPixelAt (5, 21), glowed, 6));
    EXPECT_TRUE (coloursMatch (off.getPixelAt (5, 21), faceColourAt (21, 1.0f), 6));
}

TEST_F (ButtonFixture, CaptionBrightensWhenLatched)
{
    const auto onRed = brightestRedInCaption (drawButton (true));
    const auto offRed = brightestRedInCaption (drawButton (false));

    // The limits sit below the full caption colours, since antialiased strokes may not cover a
    // pixel completely.
    EXPECT_GT (onRed, 190); // bone: 0xE6
    EXPECT_GT (offRed, 80); // dim chrome: 0x6D, the caption is there
    EXPECT_LT (offRed, 125);
}

TEST_F (ButtonFixture, PressedOrLatchedFaceSitsLower)
{
    // The outline of a resting face (top edge at y = 1, 1 px wide) reaches into row 0;
    // moved down by 0.6 it no longer does.
    EXPECT_GT (drawButton (false).getPixelAt (34, 0).getAlpha(), 40);
    // At rest the outline covers y = 0.5 to 1.5, half of row 0; lowered by 0.6 it covers 1.1 to
    // 2.1. Column 34 is the middle of the top edge, away from the corners.
    EXPECT_EQ (drawButton (true).getPixelAt (34, 0).getAlpha(), 0);
    EXPECT_EQ (drawButton (false, false, true).getPixelAt (34, 0).getAlpha(), 0);
}

TEST_F (ButtonFixture, HoverLightensOnlyEnabledButtons)
{
    const auto plain = drawButton (false).getPixelAt (60, 10);
    const auto hovered = drawButton (false, true).getPixelAt (60, 10);
    // Hovering lays white at alpha 15 of 255, about 6 percent, over the face.
    EXPECT_TRUE (coloursMatch (hovered, plain.overlaidWith (juce::Colour (0x0FFFFFFF)), 2));
    EXPECT_GT (hovered.getBrightness(), plain.getBrightness());

    button.setEnabled (false);
    const auto disabled = drawButton (true);
    // With the button disabled, the hover flag must not change a single pixel.
    EXPECT_TRUE (samePixels (disabled, drawButton (true, true)));
    EXPECT_NEAR (disabled.getPixelAt (60, 20).getFloatAlpha(), 0.3f, 0.01f);
}

TEST_F (ButtonFixture, ComponentPaintGoesThroughTheLookAndFeel)
{
    button.setToggleState (true, juce::dontSendNotification);
    // Painting the component itself reaches the look and feel only through the constructor's
    // setLookAndFeel call, unlike drawButton, which bypasses the button's own paint. The lamp must
    // come out in the same colour either way.
    const auto image = renderComponent (button);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 20), brightened (vuskcolour::blood, 0.35f), 3));
    EXPECT_TRUE (samePixels (image, renderComponent (button)));
}
