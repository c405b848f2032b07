/*
 * Paints the fixed parts of the faceplate: panel, rack ears, header, section boxes and footer. The
 * functions keep no state between calls; each sets the colour, gradient or font it needs on the
 * given Graphics and leaves it set, so a caller must choose its own before drawing on. The panel
 * has to come first, because its fill covers the whole clip region and would hide anything painted
 * earlier. Within the header, the logo step hands the width it used to the model name step, which
 * starts its text there.
 */
#include "Faceplate.h"

#include "Captions.h"
#include "EditorLayout.h"
#include "Palette.h"

#include <cmath>

namespace vuskcomp::gui::faceplate
{

namespace
{
namespace layout = editorlayout;

// The grain: one faint line every other row, white or black, at a random strength.
constexpr int grainRowStep = 2;
// Any fixed number works; a different one gives a different pattern of lines.
constexpr int grainSeed = 5;
// Both the base and the spread: paintPanel adds up to as much again, so a line's alpha runs from
// 0.012 to just under 0.024.
constexpr float grainAlpha = 0.012f;

// A mounting point: an upright slot with a round screw head in it.
constexpr float slotHalfWidth = 5.0f, slotHalfHeight = 8.0f, slotCornerRadius = 5.0f;
// Half a pixel less than the slot's half width, so a thin edge of the slot shows at either side of
// the head, and 3.5 pixels above and below it.
constexpr float screwRadius = 4.5f;
constexpr float screwSlotHalfLength = 2.5f, screwSlotThickness = 1.2f;
constexpr float earEdgeWidth = 1.5f;
constexpr float earEdgeAlpha = 0.45f;

constexpr float sectionTitleAlpha = 0.95f;

// Layers the slot, the head and the head's groove from back to front around the centre (cx, cy).
// The slot is 10 by 16 pixels with a corner radius of half its width, which makes its ends full
// half circles.
void paintMountingPoint (juce::Graphics& g, float cx, float cy)
{
    g.setColour (vuskcolour::panel::earSlot);
    g.fillRoundedRectangle (cx - slotHalfWidth, cy - slotHalfHeight, 2.0f * slotHalfWidth, 2.0f * slotHalfHeight, slotCornerRadius);

    // A linear blend between opposite corners of the head's bounding square, so the light seems to
    // come from the upper left.
    g.setGradientFill (juce::ColourGradient (vuskcolour::chrome, cx - screwRadius, cy - screwRadius,
                                             vuskcolour::panel::screwShade, cx + screwRadius, cy + screwRadius, false));
    g.fillEllipse (cx - screwRadius, cy - screwRadius, 2.0f * screwRadius, 2.0f * screwRadius);

    g.setColour (vuskcolour::panel::screwSlot);
    g.drawLine (cx - screwSlotHalfLength, cy, cx + screwSlotHalfLength, cy, screwSlotThickness);
}

/** Draws the logo, or the maker's name in its place; returns the width it took. */
int paintLogo (juce::Graphics& g, juce::Rectangle<int> content, const juce::Image& logo, CaptionFont captionFont)
{
    // A null image reports a height of 0, so this test also guards the division below.
    if (logo.isValid())
    {
        // Scaled to the content's height with its proportions kept: a 300 by 100 image in 62
        // pixels of height becomes 186 wide.
        const auto logoWidth = (int) ((float) logo.getWidth() / (float) logo.getHeight() * (float) content.getHeight());
        g.drawImage (logo, content.getX(), content.getY(), logoWidth, content.getHeight(),
                     0, 0, logo.getWidth(), logo.getHeight());
        // The cap keeps the width left for the model name from going below zero.
        return juce::jmin (content.getWidth(), logoWidth + layout::header::logoGap);
    }

    const auto width = juce::jmin (content.getWidth(), layout::header::fallbackLogoWidth);
    g.setColour (vuskcolour::blood);
    g.setFont (captionFont (layout::header::fallbackLogoFontHeight));
    g.drawText ("VUSK", content.withWidth (width), juce::Justification::centredLeft, true);
    return width;
}

/** The model name and, under it, the description, right of the logo. */
void paintModelName (juce::Graphics& g, juce::Rectangle<int> content, int taken, const Theme& theme, CaptionFont captionFont)
{
    using namespace layout::header;

    // Places the name relative to the content's middle. With 62 pixels of height the trim is 31 -
    // 21 = 10, so the name row covers 10 to 38 and the description, hung from its bottom, 38 to
    // 50.
    const auto nameTrim = content.getHeight() / 2 - nameRise;
    const auto nameSpace = juce::jmax (0, content.getHeight() - nameTrim);
    const juce::Rectangle<int> nameRow (content.getX() + taken,
                                        content.getY() + nameTrim,
                                        content.getWidth() - taken,
                                        juce::jmin (nameSpace, nameHeight));
    g.setColour (theme.text);
    g.setFont (captionFont (nameFontHeight));
    g.drawText (captions::modelName, nameRow, juce::Justification::centredLeft, true);

    g.setColour (theme.textDim);
    g.setFont (captionFont (descriptionFontHeight));
    g.drawText (captions::description, juce::Rectangle<int> (nameRow.getX(), nameRow.getBottom(), descriptionWidth, descriptionHeight),
                juce::Justification::centredLeft, true);
}
} // namespace

void paintPanel (juce::Graphics& g, int width, int height, const Theme& theme)
{
    g.setGradientFill (juce::ColourGradient (theme.panelTop, 0.0f, 0.0f, theme.panelBottom, 0.0f, (float) height, false));
    // Uses the gradient just set and fills the clip region, not a width by height rectangle.
    g.fillAll();

    // Seeded afresh on every paint so that the grain never shimmers between repaints.
    juce::Random grain (grainSeed);
    for (int y = 0; y < height; y += grainRowStep)
    {
        // The two draws must keep their order and number per row; one more or one fewer shifts the
        // sequence and changes the grain.
        const auto isLight = grain.nextBool();
        const auto strength = grain.nextFloat();
        g.setColour ((isLight ? vuskcolour::light : vuskcolour::shadow).withAlpha (grainAlpha + grainAlpha * strength));
        g.fillRect (0, y, width, 1);
    }
}

void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear, const Theme& theme)
{
    const auto r = ear.toFloat();
    g.setColour (theme.rackEar);
    g.fillRect (r);

    // In an ear 26 wide and 420 high, the screws sit at x = 13 and y = 34 and 386.
    const auto cx = r.getX() + r.getWidth() / 2.0f;
    for (const auto cy : { r.getY() + layout::rackEar::screwInset, r.getBottom() - layout::rackEar::screwInset })
        paintMountingPoint (g, cx, cy);

    // The shadow falls on the side that faces the panel.
    const auto edgeWidth = juce::jmin (earEdgeWidth, r.getWidth());
    // Only the x position tells the ears apart: one that starts at 0 counts as the left ear and
    // gets its shadow on the right edge. Ears must therefore be given in the editor's own
    // coordinates.
    const auto edgeX = ear.getX() == 0 ? r.getRight() - edgeWidth : r.getX();
    g.setColour (vuskcolour::shadow.withAlpha (earEdgeAlpha));
    g.fillRect (juce::Rectangle<float> (edgeX, r.getY(), edgeWidth, r.getHeight()));
}

void paintHeader (juce::Graphics& g, juce::Rectangle<int> header, const juce::Image& logo, const Theme& theme, CaptionFont captionFont)
{
    using namespace layout::header;

    g.setColour (vuskcolour::blood);
    g.fillRect (header.getX(), header.getBottom() - stripeHeight, header.getWidth(), stripeHeight);

    const juce::Rectangle<int> content (header.getX() + contentLeft,
                                        header.getY() + contentTop,
                                        juce::jmax (0, header.getWidth() - contentLeft),
                                        juce::jmax (0, header.getHeight() - contentTop - contentBottom));

    // The logo is painted while the arguments are evaluated, so its width is known before the name
    // is placed.
    paintModelName (g, content, paintLogo (g, content, logo, captionFont), theme, captionFont);

    g.setColour (theme.textDim);
    g.setFont (captionFont (characterFontHeight));
    g.drawText (captions::character,
                juce::Rectangle<int> (header.getX(), header.getY(),
                                      juce::jmax (0, header.getWidth() - characterRightMargin),
                                      juce::jmax (0, header.getHeight() - stripeHeight)),
                juce::Justification::centredRight, true);
}

void paintSectionBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title, const Theme& theme, CaptionFont captionFont)
{
    using namespace layout::sectionBox;

    g.setColour (theme.well);
    g.fillRoundedRectangle (box.toFloat(), cornerRadius);
    g.setColour (theme.edge);
    // Moving in by half a pixel centres the one-pixel outline on the pixel grid and keeps it
    // inside the box.
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), cornerRadius, 1.0f);

    const auto titleFont = captionFont (titleFontHeight);
    // Measured in the font it is drawn with and rounded up, so a fraction of a pixel cannot cut
    // the title short.
    const auto titleWidth = (int) std::ceil (juce::GlyphArrangement::getStringBounds (titleFont, title).getWidth());
    g.setColour (vuskcolour::blood.withAlpha (sectionTitleAlpha));
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<int> (box.getX() + titleLeft, box.getY() + titleTop, titleWidth + titlePadding, titleHeight),
                juce::Justification::centredLeft, true);

    g.setColour (theme.edge);
    // Starts after the title and stops 14 pixels before the box's right edge. For a title 30 wide
    // in a box of 330, the title's area ends at 48 and the rule runs from 50 to 316.
    g.fillRect (box.getX() + titleWidth + ruleLeft, box.getY() + ruleY, box.getWidth() - titleWidth - ruleLeft - ruleRightMargin, 1);
}

void paintFooter (juce::Graphics& g, juce::Rectangle<int> footer, const juce::String& productLine, const Theme& theme, CaptionFont captionFont)
{
    g.setColour (theme.edge);
    g.fillRect (footer.getX(), footer.getY(), footer.getWidth(), 1);
    g.setColour (theme.textDim);
    g.setFont (captionFont (layout::footer::fontHeight));
    g.drawText (productLine, footer.reduced (layout::footer::textPadding, 0), juce::Justification::centredLeft, true);
}
} // namespace vuskcomp::gui::faceplate
