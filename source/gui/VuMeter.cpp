/*
 * Draws the meter from two stored values, the mode and the reading in dB. The setters store a
 * change and request a repaint; paint() then derives the dial's geometry from the current size and
 * draws housing, scale, legends, needle and glass in that order. Scale arcs, marks, numerals and
 * needle all take their angle from needleAngle(), so the needle stays in line with the printed
 * scale whatever the size.
 */
#include "VuMeter.h"

#include "Captions.h"
#include "Palette.h"

#include <cmath>

namespace vuskcomp::gui
{

namespace
{
/** The dial behind the glass: its face, and the needle's pivot below the face. */
struct Dial
{
    juce::Rectangle<float> face;
    juce::Point<float> pivot;
    float scaleRadius;
};

// A 6 px housing border surrounds the face, and the jmax calls keep its size from going negative
// in tiny bounds. At 212 by 112 the face is 200 by 100, the pivot sits at (106, 138), 32 px below
// the face, and the scale radius is 102, so the arc peaks at y = 36.
Dial dialFor (int width, int height)
{
    const auto faceWidth = (float) juce::jmax (0, width - 12);
    const auto faceHeight = (float) juce::jmax (0, height - 12);

    return { { 6.0f, 6.0f, faceWidth, faceHeight },
             { 6.0f + faceWidth / 2.0f, 6.0f + faceHeight + 0.32f * faceHeight },
             1.02f * faceHeight };
}

juce::Point<float> pointAt (juce::Point<float> pivot, float radius, float angle)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 points straight up and
    // positive angles lean right.
    return { pivot.x + radius * std::sin (angle), pivot.y - radius * std::cos (angle) };
}

juce::Font boldFont (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}

juce::Colour markColour (float valueDb)
{
    return valueDb > 0.0f ? vuskcolour::blood : vuskcolour::meter::ink;
}

void drawHousingAndFace (juce::Graphics& g, const juce::Component& meter, const Dial& dial)
{
    g.setColour (vuskcolour::meter::housing);
    g.fillRoundedRectangle (meter.getLocalBounds().toFloat(), 5.0f);

    // Lit from below, as if the lamp sat behind the bottom of the dial.
    const auto& f = dial.face;
    g.setGradientFill ({ vuskcolour::meter::faceLit, f.getCentreX(), f.getBottom(),
                         vuskcolour::meter::faceShade, f.getX(), f.getY(), true });
    g.fillRoundedRectangle (f, 3.0f);
}

void strokeScaleArc (juce::Graphics& g, const Dial& dial, float radius,
                     float fromDb, float toDb, float thickness)
{
    juce::Path arc;
    // JUCE's arc angles also run clockwise from twelve o'clock, so needleAngle() results go in
    // unconverted.
    arc.addCentredArc (dial.pivot.x, dial.pivot.y, radius, radius, 0.0f,
                       VuMeter::needleAngle (fromDb), VuMeter::needleAngle (toDb), true);
    g.strokePath (arc, juce::PathStrokeType (thickness));
}

void drawMark (juce::Graphics& g, const Dial& dial, float valueDb, float length, float thickness)
{
    const auto angle = VuMeter::needleAngle (valueDb);
    g.setColour (markColour (valueDb));
    g.drawLine ({ pointAt (dial.pivot, dial.scaleRadius, angle),
                  pointAt (dial.pivot, dial.scaleRadius + length, angle) },
                thickness);
}

void drawScale (juce::Graphics& g, const Dial& dial)
{
    g.setColour (vuskcolour::meter::ink);
    strokeScaleArc (g, dial, dial.scaleRadius, -20.0f, 0.0f, 1.2f);

    g.setColour (vuskcolour::blood);
    // The 5 px red band is centred 2 px further out, so its inner edge lies about level with the
    // thin black arc and it thickens outwards.
    strokeScaleArc (g, dial, dial.scaleRadius + 2.0f, 0.0f, 3.0f, 5.0f);

    g.setFont (boldFont (11.0f));

    for (const auto valueDb : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
    {
        const auto v = (float) valueDb;
        drawMark (g, dial, v, valueDb == 0 ? 12.0f : 8.0f, 1.5f);

        // Readings below zero lose their sign: -20 prints as "20", 0 as "0" and 3 as "+3". The "-"
        // and "+" in the legends mark the two sides.
        const auto numeral = valueDb > 0 ? "+" + juce::String (valueDb) : juce::String (std::abs (valueDb));
        // A distance of 21 px clears the longest mark, the 12 px one at 0 dB.
        const auto box = juce::Rectangle<float> (26.0f, 14.0f)
                             .withCentre (pointAt (dial.pivot, dial.scaleRadius + 21.0f, VuMeter::needleAngle (v)));
        g.drawText (numeral, box, juce::Justification::centred, true);
    }

    for (const auto valueDb : { -15.0f, -8.5f, -6.0f, -4.0f, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f })
        drawMark (g, dial, valueDb, 4.0f, 1.0f);
}

void drawLegends (juce::Graphics& g, const Dial& dial, VuMeter::Mode mode)
{
    const auto& f = dial.face;
    const auto middleY = f.getY() + f.getHeight() / 2.0f;

    g.setColour (vuskcolour::meter::ink);
    g.setFont (boldFont (16.0f));
    g.drawText (captions::meterName, juce::Rectangle<float> (f.getX(), middleY, f.getWidth(), 18.0f),
                juce::Justification::centred, true);

    g.setFont (boldFont (8.5f));
    g.drawText (mode == VuMeter::gainReduction ? captions::meterGainReduction : captions::meterOutput,
                juce::Rectangle<float> (f.getX(), middleY + 18.0f, f.getWidth(), 11.0f),
                juce::Justification::centred, true);

    g.setFont (boldFont (10.0f));
    g.drawText ("-", juce::Rectangle<float> (16.0f, 12.0f, 14.0f, 14.0f), juce::Justification::centred, true);

    g.setColour (vuskcolour::blood);
    const auto plusX = (float) (int) (f.getRight() - 24.0f);
    g.drawText ("+", juce::Rectangle<float> (plusX, 12.0f, 14.0f, 14.0f), juce::Justification::centred, true);
}

void drawNeedle (juce::Graphics& g, const Dial& dial, float valueDb)
{
    const auto p = dial.pivot;
    // The tip reaches 8 px past the arc, as far as the ordinary numbered marks.
    const auto tip = pointAt (p, dial.scaleRadius + 8.0f, VuMeter::needleAngle (valueDb));

    g.setColour (vuskcolour::meter::needleShadow);
    g.drawLine ({ p.translated (2.0f, 0.0f), tip.translated (2.0f, 0.0f) }, 2.0f);

    g.setColour (vuskcolour::meter::needle);
    g.drawLine ({ p, tip }, 1.6f);
}

void drawGlass (juce::Graphics& g, const Dial& dial)
{
    const auto& f = dial.face;

    g.setColour (vuskcolour::meter::glassSheen);
    g.fillRoundedRectangle (f.withHeight (juce::jmax (0.0f, 0.35f * f.getHeight())), 3.0f);

    g.setColour (vuskcolour::meter::faceRim);
    g.drawRoundedRectangle (f, 3.0f, 1.0f);
}
} // namespace

//==============================================================================
VuMeter::~VuMeter() = default;

void VuMeter::setMode (Mode newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;
    repaint();
}

void VuMeter::setValue (float newValueDb)
{
    // Changes too small to move the needle by a pixel would only cost repaints.
    if (! (std::abs (newValueDb - valueDb) > 0.01f))
        return;

    valueDb = newValueDb;
    repaint();
}

float VuMeter::needleAngle (float valueDb)
{
    // +3 dB gives 0.8 rad, 0 dB about 0.33 and -20 dB about -0.69. Very low readings approach -0.8
    // without passing it, but nothing limits readings above +3, which swing beyond 0.8.
    return -0.8f + 1.6f * std::pow (10.0f, (valueDb - 3.0f) / 20.0f);
}

void VuMeter::paint (juce::Graphics& g)
{
    const auto dial = dialFor (getWidth(), getHeight());

    drawHousingAndFace (g, *this, dial);

    {
        // The needle's pivot and the scale's ends lie outside the face: only the glass shows them.
        juce::Graphics::ScopedSaveState clipped (g);
        // Clipping ends with this scope, so the glass and its rim are drawn unclipped.
        g.reduceClipRegion (dial.face.toNearestInt());

        drawScale (g, dial);
        drawLegends (g, dial, mode);
        drawNeedle (g, dial, valueDb);
    }

    drawGlass (g, dial);
}

} // namespace vuskcomp::gui
