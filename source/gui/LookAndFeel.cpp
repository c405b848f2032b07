/*
 * Draws the rotary knobs and toggle buttons, sets the default colours of the standard widgets and
 * picks the fonts of labels and slider popups. JUCE calls the drawing methods on each repaint;
 * they work out the geometry and an alpha once, then pass both to small helpers that paint one
 * layer each, from back to front. The order of those calls matters, since later layers partly
 * cover earlier ones. The alpha is multiplied into the layers' colours, which is how a disabled
 * control fades as a whole.
 */
#include "LookAndFeel.h"

namespace vuskcomp::gui
{

namespace
{
constexpr float disabledKnobAlpha = 0.35f;
constexpr float disabledButtonAlpha = 0.3f;
constexpr int knobTickCount = 11;
// Keep this even: light and dark lines alternate, and with an odd count two light ones would meet
// where the circle closes.
constexpr int knurlCount = 26;

// Angles are in radians, clockwise from twelve o'clock, as JUCE's rotary sliders and arcs count
// them. Since y grows downwards, the cosine is subtracted: angle 0 gives the top of the circle and
// pi / 2 its right side.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

void drawRadialLine (juce::Graphics& g, juce::Point<float> centre, float angle,
                     float innerRadius, float outerRadius, float thickness)
{
    g.drawLine ({ pointOnCircle (centre, innerRadius, angle), pointOnCircle (centre, outerRadius, angle) },
                thickness);
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius,
                float fromAngle, float toAngle, const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    // The final true starts a subpath of its own, so no line leads to the arc from the path's
    // origin.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath (arc, stroke);
}

//==============================================================================
struct KnobGeometry
{
    // Filled once per paint by drawRotarySlider and shared by the ticks, the value arc and the
    // pointer, so that they agree on where a value lies.
    juce::Point<float> centre;
    // The rings around the cap are measured inwards from this radius.
    float outerRadius;
    float startAngle;
    float span;
    // startAngle plus the slider's proportional position times span.
    float valueAngle;
};

void drawKnobTicks (juce::Graphics& g, const KnobGeometry& k, const Theme& theme, float alpha)
{
    for (int i = 0; i < knobTickCount; ++i)
    {
        // Eleven ticks make ten steps, so dividing by the count less one puts the first and last
        // tick exactly on the ends of the travel. Ticks 0, 5 and 10 are the major ones: start,
        // middle and end.
        const auto angle = k.startAngle + ((float) i / (float) (knobTickCount - 1)) * k.span;
        const auto isMajor = (i % 5) == 0;

        g.setColour ((isMajor ? theme.text : theme.textDim).withAlpha (0.85f * alpha));
        drawRadialLine (g, k.centre, angle, k.outerRadius - (isMajor ? 8.0f : 5.0f),
                        k.outerRadius - 1.5f, isMajor ? 1.6f : 1.0f);
    }
}

void drawKnobValueArc (juce::Graphics& g, const KnobGeometry& k, float alpha)
{
    g.setColour (vuskcolour::blood.withAlpha (0.9f * alpha));
    strokeArc (g, k.centre, k.outerRadius - 10.5f, k.startAngle, k.valueAngle,
               { 2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

// The bezel is a full disc 2.5 pixels larger than the cap, which is then painted over it, leaving
// a ring.
void drawKnobBezelAndCap (juce::Graphics& g, juce::Point<float> c, float r, float alpha)
{
    juce::ColourGradient bezel (vuskcolour::chrome.withAlpha (0.9f * alpha), c.x - r, c.y - r,
                                vuskcolour::knob::bezelShade.withAlpha (alpha), c.x + r, c.y + r, false);
    bezel.addColour (0.5, vuskcolour::knob::bezelMid.withAlpha (alpha));
    g.setGradientFill (bezel);
    g.fillEllipse (circleBounds (c, r + 2.5f));

    // The cap's light comes from above left, so its bright spot sits off-centre.
    g.setGradientFill ({ vuskcolour::knob::capLight.withAlpha (alpha), c.x - 0.4f * r, c.y - r,
                         vuskcolour::knob::capShade.withAlpha (alpha), c.x + 0.6f * r, c.y + r, true });
    // The radial blend reaches about 2.24 r from its bright spot, and the cap's farthest point is
    // about 2.08 r away, so the shading keeps changing across the whole cap.
    g.fillEllipse (circleBounds (c, r));
}

void drawKnobKnurling (juce::Graphics& g, juce::Point<float> c, float r, float alpha)
{
    const auto light = vuskcolour::knob::knurlLight.withAlpha (0.75f * alpha);
    const auto dark = vuskcolour::knob::knurlShade.withAlpha (0.75f * alpha);

    for (int i = 0; i < knurlCount; ++i)
    {
        g.setColour (i % 2 == 0 ? light : dark);
        // The angle depends on the index alone, so the knurls stand still while the pointer turns.
        drawRadialLine (g, c, (float) i * juce::MathConstants<float>::twoPi / (float) knurlCount,
                        0.8f * r, 0.99f * r, 2.0f);
    }
}

void drawKnobSheenAndRim (juce::Graphics& g, juce::Point<float> c, float r, float alpha)
{
    g.setColour (vuskcolour::light.withAlpha (0.1f * alpha));
    // A stroke 0.34 r wide centred on 0.72 r, giving a band from 0.55 r to 0.89 r on the cap's
    // left side; negative angles run anticlockwise from the top.
    strokeArc (g, c, 0.72f * r, -2.5f, -0.9f, juce::PathStrokeType (0.34f * r));

    g.setColour (vuskcolour::shadow.withAlpha (0.6f * alpha));
    g.drawEllipse (circleBounds (c, r), 1.0f);
}

void drawKnobPointer (juce::Graphics& g, const KnobGeometry& k, float r, float alpha)
{
    juce::Path pointer;
    // Built upright around the origin, because the rotation below turns about that point; moving
    // it to the knob's centre first would swing it off the knob. With r = 20 it reaches from 17 to
    // 2 pixels above the centre.
    pointer.addRoundedRectangle (-1.5f, 3.0f - r, 3.0f, 0.75f * r, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (k.valueAngle)
                                .translated (k.centre.x, k.centre.y));

    g.setColour (vuskcolour::bone.withAlpha (alpha));
    g.fillPath (pointer);
}

//==============================================================================
juce::Rectangle<float> buttonFace (const juce::ToggleButton& button, bool isDown, bool isOn)
{
    // The one-pixel margin holds the outer half of the outline, and the clamps keep a very small
    // button from getting a negative size.
    const auto face = juce::Rectangle<float> (1.0f, 1.0f,
                                              (float) juce::jmax (0, button.getWidth() - 2),
                                              (float) juce::jmax (0, button.getHeight() - 2));

    // A pressed or latched button sits a little lower in the panel.
    return (isDown || isOn) ? face.translated (0.0f, 0.6f) : face;
}

void drawButtonFace (juce::Graphics& g, juce::Rectangle<float> face, const Theme& theme,
                     float alpha, bool showHover)
{
    constexpr float cornerRadius = 2.5f;

    g.setGradientFill ({ theme.buttonTop.withAlpha (alpha), face.getX(), face.getY(),
                         theme.buttonBottom.withAlpha (alpha), face.getX(), face.getBottom(), false });
    g.fillRoundedRectangle (face, cornerRadius);

    g.setColour (vuskcolour::shadow.withAlpha (0.7f * alpha));
    g.drawRoundedRectangle (face, cornerRadius, 1.0f);

    // Painted last, so it tints the outline too. Its colour is not scaled by alpha, as the caller
    // asks for it only on enabled buttons.
    if (showHover)
    {
        g.setColour (vuskcolour::pushButton::hover);
        g.fillRoundedRectangle (face, cornerRadius);
    }
}

void drawButtonLamp (juce::Graphics& g, juce::Rectangle<float> face, float diameter,
                     float alpha, bool isOn)
{
    // Placed from the face rather than the button, so the lamp moves down with a pressed face. A
    // lamp of 7 pixels lies 6.3 to 13.3 pixels from the face's left edge.
    const auto lamp = juce::Rectangle<float> (diameter, diameter)
                          .withCentre ({ face.getX() + 1.4f * diameter, face.getCentreY() });

    if (isOn)
    {
        g.setColour (vuskcolour::blood.withAlpha (0.35f * alpha));
        // The glow goes under the lamp, which covers its middle and leaves a soft ring.
        g.fillEllipse (lamp.expanded (2.5f));
        g.setColour (vuskcolour::blood.brighter (0.35f).withAlpha (alpha));
    }
    else
    {
        g.setColour (vuskcolour::pushButton::lampOff.withAlpha (alpha));
    }

    g.fillEllipse (lamp);

    g.setColour (vuskcolour::shadow.withAlpha (0.6f * alpha));
    g.drawEllipse (lamp, 0.8f);
}

void drawButtonCaption (juce::Graphics& g, const juce::ToggleButton& button, float lampDiameter,
                        const Theme& theme, float alpha, bool isOn)
{
    g.setColour ((isOn ? theme.text : theme.textDim).withAlpha (alpha));
    g.setFont (juce::Font (juce::FontOptions (11.0f, juce::Font::bold)));
    // Centred in the space right of the lamp: for a lamp of 7 pixels the first 15 are left out. It
    // uses the button's bounds, so the text stays put when the face moves.
    g.drawText (button.getButtonText(),
                button.getLocalBounds().withTrimmedLeft ((int) (2.2f * lampDiameter)),
                juce::Justification::centred, true);
}
} // namespace

//==============================================================================
VuskCompLookAndFeel::VuskCompLookAndFeel()
{
    // 0x66 is 40% opacity. The cast selects the overload that takes 0 to 255; a plain int would be
    // ambiguous with the one that takes a float.
    const auto highlight = vuskcolour::blood.withAlpha ((juce::uint8) 0x66);

    // These are defaults: a component that sets the same colour id on itself takes precedence.
    setColour (juce::ResizableWindow::backgroundColourId, theme.panelBottom);
    setColour (juce::Label::textColourId, theme.text);
    setColour (juce::Slider::textBoxTextColourId, theme.textDim);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, highlight);
    setColour (juce::TextEditor::textColourId, theme.text);
    setColour (juce::TextEditor::highlightColourId, highlight);
    setColour (juce::CaretComponent::caretColourId, theme.text);
    setColour (juce::TooltipWindow::backgroundColourId, vuskcolour::tooltipBackground);
    setColour (juce::TooltipWindow::textColourId, vuskcolour::bone);
    setColour (juce::TooltipWindow::outlineColourId, vuskcolour::dimChrome);
}

VuskCompLookAndFeel::~VuskCompLookAndFeel() = default;

void VuskCompLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto isEnabled = button.isEnabled();
    const auto alpha = isEnabled ? 1.0f : disabledButtonAlpha;
    const auto isOn = button.getToggleState();
    const auto face = buttonFace (button, shouldDrawButtonAsDown, isOn);
    // About a third of the face's height, at most 7 pixels: a button 28 high would give 8.32 and
    // is capped, one 20 high gets 5.76.
    const auto lampDiameter = juce::jmin (0.32f * (float) (button.getHeight() - 2), 7.0f);

    drawButtonFace (g, face, theme, alpha, shouldDrawButtonAsHighlighted && isEnabled);
    drawButtonLamp (g, face, lampDiameter, alpha, isOn);
    drawButtonCaption (g, button, lampDiameter, theme, alpha, isOn);
}

juce::Font VuskCompLookAndFeel::getLabelFont (juce::Label& label)
{
    // Labels keep only the height of their font: the caption face is always drawn plain.
    return juce::Font (juce::FontOptions (label.getFont().getHeight(), juce::Font::plain));
}

void VuskCompLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider& slider)
{
    const auto alpha = slider.isEnabled() ? 1.0f : disabledKnobAlpha;
    const auto span = rotaryEndAngle - rotaryStartAngle;

    // The knob is centred in its area and sized by the shorter side: 80 by 60 gives an outer
    // radius of 28.
    const KnobGeometry knob { { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f },
                              (float) juce::jmin (width, height) * 0.5f - 2.0f,
                              rotaryStartAngle,
                              span,
                              rotaryStartAngle + sliderPosProportional * span };
    // The 15 pixels outside the cap hold the rings without overlap. Counted inwards from the outer
    // radius, the ticks end at 8, the value arc covers 9.4 to 11.6 and the bezel starts at 12.5.
    // Change one of these offsets only together with its neighbours.
    const auto capRadius = knob.outerRadius - 15.0f;

    drawKnobTicks (g, knob, theme, alpha);
    drawKnobValueArc (g, knob, alpha);
    drawKnobBezelAndCap (g, knob.centre, capRadius, alpha);
    drawKnobKnurling (g, knob.centre, capRadius, alpha);
    drawKnobSheenAndRim (g, knob.centre, capRadius, alpha);
    drawKnobPointer (g, knob, capRadius, alpha);
}

// The slider is ignored, so the popup's size does not follow the knob's.
juce::Font VuskCompLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (juce::FontOptions (13.0f, juce::Font::plain));
}

} // namespace vuskcomp::gui
