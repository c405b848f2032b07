/*
 * Maps values to pixels and draws what surrounds the curves: panel, grid, labels, frame and
 * legend. A caller builds a PlotArea from its bounds and two axes, calls drawBackground, draws its
 * own shapes through xToScreen and yToScreen, and finishes with drawFrame so that the border lies
 * on top. niceStep supplies round tick distances for the axes, and encodePng turns the finished
 * image into bytes.
 */
#include "PlotArea.h"

#include <cmath>

namespace vuskcomp::render
{

juce::Font plotstyle::font (float height, bool bold)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

PlotArea::PlotArea (juce::Rectangle<float> areaBounds, PlotAxis xAxis, PlotAxis yAxis)
    : bounds (areaBounds), x (std::move (xAxis)), y (std::move (yAxis))
{
    // The mappings divide by max - min and the ticks by the step, so none of these may be zero.
    jassert (x.max > x.min && y.max > y.min && x.tickStep > 0.0 && y.tickStep > 0.0);
}

// Values outside the axis are not clamped; they land outside the bounds.
float PlotArea::xToScreen (double value) const noexcept
{
    return bounds.getX() + (float) ((value - x.min) / (x.max - x.min)) * bounds.getWidth();
}

// Screen y grows downwards, so the value is measured up from the bottom. On an axis from -60 to 0
// in a panel with its top at 92 and a height of 400, -15 lies at 492 - 0.75 * 400 = 192.
float PlotArea::yToScreen (double value) const noexcept
{
    return bounds.getBottom() - (float) ((value - y.min) / (y.max - y.min)) * bounds.getHeight();
}

template <typename Visitor>
void PlotArea::forEachTick (const PlotAxis& axis, Visitor&& visit)
{
    // Ticks are multiples of the step and need not start at the minimum: -9 to 0 in steps of 5
    // gives -5 and 0. The small tolerance keeps a tick that rounding puts just outside an end of
    // the axis. For a minimum of 0, ceil returns -0.0, which the tick formatter receives.
    const auto first = std::ceil (axis.min / axis.tickStep - 1.0e-9);
    // Multiplying a whole count by the step avoids the error that repeated addition would build
    // up.
    for (auto i = first; i * axis.tickStep <= axis.max + 1.0e-9 * axis.tickStep; i += 1.0)
        visit (i * axis.tickStep);
}

void PlotArea::drawBackground (juce::Graphics& g, bool showXTicks) const
{
    g.setColour (plotstyle::panel);
    g.fillRect (bounds);

    g.setFont (plotstyle::font (15.0f));

    forEachTick (x, [&] (double value) {
        const auto sx = xToScreen (value);
        g.setColour (plotstyle::grid);
        g.drawVerticalLine (juce::roundToInt (sx), bounds.getY(), bounds.getBottom());

        if (showXTicks)
        {
            g.setColour (plotstyle::dimText);
            g.drawText (x.formatTick (value), juce::Rectangle<float> (sx - 40.0f, bounds.getBottom() + 4.0f, 80.0f, 18.0f),
                        juce::Justification::centredTop, false);
        }
    });

    forEachTick (y, [&] (double value) {
        const auto sy = yToScreen (value);
        g.setColour (plotstyle::grid);
        g.drawHorizontalLine (juce::roundToInt (sy), bounds.getX(), bounds.getRight());
        g.setColour (plotstyle::dimText);
        // The box ends 6 pixels left of the panel, and the text is aligned to that edge.
        g.drawText (y.formatTick (value), juce::Rectangle<float> (bounds.getX() - 66.0f, sy - 9.0f, 60.0f, 18.0f),
                    juce::Justification::centredRight, false);
    });

    g.setColour (plotstyle::text);
    g.setFont (plotstyle::font (16.0f, true));

    if (showXTicks)
        g.drawText (x.label, juce::Rectangle<float> (bounds.getX(), bounds.getBottom() + 24.0f, bounds.getWidth(), 20.0f),
                    juce::Justification::centred, false);

    // The y label runs upwards along the left edge.
    const auto centre = juce::Point<float> (bounds.getX() - 84.0f, bounds.getCentreY());
    // Restores the unrotated state on return, so the caller's next drawing is not turned as well.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    // Laid out as wide as the panel is high; the quarter turn about its centre then makes it span
    // the panel's height.
    g.drawText (y.label, juce::Rectangle<float> (centre.x - bounds.getHeight() * 0.5f, centre.y - 10.0f, bounds.getHeight(), 20.0f),
                juce::Justification::centred, false);
}

void PlotArea::drawFrame (juce::Graphics& g) const
{
    g.setColour (plotstyle::frame);
    g.drawRect (bounds, 1.0f);
}

void drawLegend (juce::Graphics& g, juce::Point<float> topRight, const std::vector<LegendEntry>& entries)
{
    constexpr float rowHeight = 22.0f, swatchWidth = 30.0f, padding = 10.0f;
    const auto font = plotstyle::font (15.0f);

    float textWidth = 0.0f;
    for (const auto& entry : entries)
        textWidth = juce::jmax (textWidth, juce::GlyphArrangement::getStringWidth (font, entry.name));

    // Padding counts three times: before the swatch, between swatch and text, and after the widest
    // name. The box grows left and down from topRight, so longer names do not push it off the
    // right edge.
    const auto width = padding * 3.0f + swatchWidth + textWidth;
    const auto box = juce::Rectangle<float> (topRight.x - width, topRight.y, width,
                                             padding * 2.0f + rowHeight * (float) entries.size());

    g.setColour (plotstyle::page.withAlpha (0.92f));
    g.fillRect (box);
    g.setColour (plotstyle::frame);
    g.drawRect (box, 1.0f);
    g.setFont (font);

    auto row = box.reduced (padding).withHeight (rowHeight);
    for (const auto& entry : entries)
    {
        const auto swatch = row.withWidth (swatchWidth);
        const auto midY = swatch.getCentreY();
        g.setColour (entry.colour);

        // Filled wins when an entry is marked both filled and dashed.
        if (entry.filled)
            g.fillRect (swatch.reduced (0.0f, 5.0f));
        else if (entry.dashed)
        {
            const float dashes[] { 6.0f, 4.0f };
            g.drawDashedLine ({ swatch.getX(), midY, swatch.getRight(), midY }, dashes, 2, 2.0f);
        }
        else
            g.drawLine (swatch.getX(), midY, swatch.getRight(), midY, 3.0f);

        g.setColour (plotstyle::text);
        g.drawText (entry.name, row.withTrimmedLeft (swatchWidth + padding), juce::Justification::centredLeft, false);
        row.translate (0.0f, rowHeight);
    }
}

// Rounds span / targetTicks up to 1, 2, 5 or 10 times a power of ten, so no more than targetTicks
// steps fit in the span. A span of 9 with 4 ticks gives 2.25 and so 5; a span of 0.3 with 10 gives
// 0.03 and so 0.05. The span must be above zero for the logarithm.
double niceStep (double span, int targetTicks)
{
    const auto rough = span / juce::jmax (1, targetTicks);
    const auto power = std::pow (10.0, std::floor (std::log10 (rough)));

    for (const auto multiple : { 1.0, 2.0, 5.0 })
        if (multiple * power >= rough)
            return multiple * power;

    return 10.0 * power;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

} // namespace vuskcomp::render
