/*
 * Checks the clickable status text by its stored state and by its pixels. The drawing tests paint
 * the component into an off-screen image that starts fully transparent, so whatever has alpha
 * afterwards was drawn by the component. inkOf boils such an image down to the bounds of the ink
 * and its most opaque colour, which are then compared with the expected place and pen colour. A
 * test must give the component its size before painting, since one without a size has no area to
 * draw in.
 */
#include "gui/StatusLink.h"

#include <gtest/gtest.h>

namespace
{
constexpr int widthPx = 210;
constexpr int heightPx = 18;

/** Where the drawn pixels are, and the colour of the most opaque one (full coverage shows
    the pen colour itself). */
struct Ink
{
    juce::Rectangle<int> bounds;
    juce::Colour strongest;
};

Ink inkOf (vuskcomp::gui::StatusLink& link)
{
    juce::Image image (juce::Image::ARGB, widthPx, heightPx, true, juce::SoftwareImageType());

    {
        // The inner block ends the Graphics before the pixels are read, so that the drawing is
        // complete by then.
        juce::Graphics g (image);
        link.paintEntireComponent (g, false);
    }

    Ink ink;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < heightPx; ++y)
    {
        for (int x = 0; x < widthPx; ++x)
        {
            const auto pixel = pixels.getPixelColour (x, y);

            if (pixel.getAlpha() == 0)
                continue;

            // The first inked pixel becomes the rectangle and later ones stretch it: (200, 5) and
            // then (203, 7) give x 200, y 5, 4 wide and 3 high. With no ink it stays empty.
            ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : ink.bounds.getUnion ({ x, y, 1, 1 });

            // Antialiased edges are only partly opaque. The colour starts at alpha 0, so the first
            // inked pixel replaces it, and of equals the first one stays.
            if (pixel.getAlpha() > ink.strongest.getAlpha())
                ink.strongest = pixel;
        }
    }

    return ink;
}

void expectSameColour (juce::Colour actual, juce::Colour expected)
{
    // Full alpha is required exactly: without one fully covered pixel the colour would prove
    // little. The channels may be 2 off for rounding.
    EXPECT_EQ (actual.getAlpha(), 255);
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2);
}
} // namespace

TEST (StatusLink, StartsAsAnInvitationToCheck)
{
    vuskcomp::gui::StatusLink link;

    EXPECT_EQ (link.getName(), "update status");
    EXPECT_EQ (link.getStatusText(), "CHECK FOR UPDATES");
    EXPECT_EQ (link.getStatusColour(), juce::Colour (0xFF6D7176));
    EXPECT_TRUE (link.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (link.getTooltip().isEmpty());
}

TEST (StatusLink, SetStatusStoresTextAndColour)
{
    vuskcomp::gui::StatusLink link;
    link.setStatus ("UPDATE AVAILABLE: v1.1.0", juce::Colour (0xFFB01020));

    EXPECT_EQ (link.getStatusText(), "UPDATE AVAILABLE: v1.1.0");
    EXPECT_EQ (link.getStatusColour(), juce::Colour (0xFFB01020));
}

TEST (StatusLink, DrawsItsTextRightAlignedInItsColourAndNothingElse)
{
    vuskcomp::gui::StatusLink link;
    link.setSize (widthPx, heightPx);
    const juce::Colour blood (0xFFB01020);
    link.setStatus ("UP TO DATE", blood);

    const auto ink = inkOf (link);

    ASSERT_FALSE (ink.bounds.isEmpty());
    EXPECT_GT (ink.bounds.getX(), widthPx / 2);             // left part stays empty: no background
    EXPECT_GE (ink.bounds.getRight(), widthPx - 3);         // hugs the right edge
    EXPECT_NEAR (ink.bounds.getCentreY(), heightPx / 2, 2); // centred vertically
    EXPECT_LE (ink.bounds.getHeight(), 12);                 // a 10 px font, no underline or frame
    expectSameColour (ink.strongest, blood);
}

TEST (StatusLink, HoverDrawsTheContrastingShade)
{
    vuskcomp::gui::StatusLink link;
    link.setSize (widthPx, heightPx);
    const juce::Colour dim (0xFF6D7176);
    link.setStatus ("CHECK FAILED - RETRY", dim);

    link.setState (juce::Button::buttonOver);
    expectSameColour (inkOf (link).strongest, dim.contrasting (0.3f));

    // Pressed looks the same as hovered, and going back to normal below must bring the plain
    // colour back.
    link.setState (juce::Button::buttonDown);
    expectSameColour (inkOf (link).strongest, dim.contrasting (0.3f));

    link.setState (juce::Button::buttonNormal);
    expectSameColour (inkOf (link).strongest, dim);
}

TEST (StatusLink, LongTextIsShortenedToItsOwnWidth)
{
    vuskcomp::gui::StatusLink narrow;
    narrow.setSize (60, heightPx);
    narrow.setStatus ("UPDATE AVAILABLE: v1.2.3 with a very long tail", juce::Colours::white);

    // Painted at the right end of a wider canvas with no clip to its bounds: text that ran
    // out of the component to the left would show there.
    constexpr int canvasWidthPx = 600;
    // The component covers x 540 to 599 of the canvas, so ink at 539 or less has left it.
    constexpr int originX = canvasWidthPx - 60;
    juce::Image canvas (juce::Image::ARGB, canvasWidthPx, heightPx, true, juce::SoftwareImageType());

    {
        juce::Graphics g (canvas);
        g.setOrigin (originX, 0);
        narrow.paintEntireComponent (g, false);
    }

    // Starting at 600 makes an empty canvas fail the last check, which wants less than 550.
    auto leftmostInk = canvasWidthPx;

    for (int y = 0; y < heightPx; ++y)
        for (int x = 0; x < canvasWidthPx; ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > 0)
                leftmostInk = juce::jmin (leftmostInk, x);

    EXPECT_GE (leftmostInk, originX);
    EXPECT_LT (leftmostInk, originX + 10); // still fills the width it has
}
