/*
 * Paints the round switch in layers, back to front: metal bezel, cap, halo when on, then the power
 * icon. Sizes derive from the bezel's diameter, so the drawing scales with the component. The
 * toggle state picks the colours, and the helpers keep nothing between paints.
 */
#include "PowerSwitch.h"

#include "Palette.h"

namespace vuskcomp::gui
{

namespace
{
void fillDiagonalGradientEllipse (juce::Graphics& g, juce::Rectangle<float> area,
                                  juce::Colour topLeft, juce::Colour bottomRight)
{
    g.setGradientFill ({ topLeft, area.getTopLeft(), bottomRight, area.getBottomRight(), false });
    g.fillEllipse (area);
}

void drawHalo (juce::Graphics& g, juce::Rectangle<float> bezel, bool isHighlighted)
{
    const auto size = bezel.getWidth();
    // The cast selects the 8-bit alpha overload; a plain int would be ambiguous between that and
    // the float one.
    g.setColour (vuskcolour::blood.withAlpha ((juce::uint8) (isHighlighted ? 0x80 : 0x52)));
    // The stroke is centred outside the bezel: for a 40 px bezel the line runs 2.8 px out and is
    // 2.2 px thick.
    g.drawEllipse (bezel.expanded (0.07f * size), 0.055f * size);
}

/** The usual power symbol: a ring open at the top with a bar through the gap. */
void drawPowerIcon (juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour colour)
{
    const auto box = cap.reduced (0.3f * cap.getWidth());
    const auto size = box.getWidth();
    const auto centre = box.getCentre();

    juce::Path ring;
    // JUCE measures arc angles clockwise from twelve o'clock, so running from 45 to 315 degrees
    // leaves a 90 degree gap centred at the top, where the bar goes.
    ring.addCentredArc (centre.x, centre.y + 0.07f * size, 0.44f * size, 0.44f * size, 0.0f,
                        juce::MathConstants<float>::pi / 4.0f,
                        7.0f * juce::MathConstants<float>::pi / 4.0f, true);

    g.setColour (colour);
    g.strokePath (ring, juce::PathStrokeType (0.15f * size));
    g.fillRect (juce::Rectangle<float> (centre.x - 0.075f * size, box.getY() - 0.05f * size,
                                        0.15f * size, 0.52f * size));
}
} // namespace

PowerSwitch::~PowerSwitch() = default;

void PowerSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto lit = getToggleState();
    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    // The shorter side sets the diameter, which keeps the switch round and centred in bounds that
    // are not square.
    const auto size = juce::jmin (area.getWidth(), area.getHeight());
    const auto bezel = juce::Rectangle<float> (size, size).withCentre (area.getCentre());
    const auto cap = bezel.reduced (0.13f * size);

    fillDiagonalGradientEllipse (g, bezel, vuskcolour::chrome, vuskcolour::powerSwitch::bezelShade);

    if (lit)
        fillDiagonalGradientEllipse (g, cap, vuskcolour::blood.brighter (0.15f), vuskcolour::powerSwitch::litCapShade);
    else
        fillDiagonalGradientEllipse (g, cap, vuskcolour::powerSwitch::darkCapTop, vuskcolour::powerSwitch::darkCapBottom);

    if (lit)
        drawHalo (g, bezel, shouldDrawButtonAsHighlighted);

    drawPowerIcon (g, cap, lit ? vuskcolour::bone : vuskcolour::powerSwitch::darkIcon);
}

} // namespace vuskcomp::gui
