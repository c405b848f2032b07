#pragma once

#include "gui/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vuskcomp::render
{

/** Shared look of the tool's pictures: the product palette's plot colours (a white page,
    grey grid, dark text) and one font. */
namespace plotstyle
{
using namespace vuskcolour::plot;
juce::Font font (float height, bool bold = false);
} // namespace plotstyle

struct PlotAxis
{
    double min = 0.0, max = 1.0;
    double tickStep = 0.1;
    juce::String label;
    std::function<juce::String (double)> formatTick;
};

/** A rectangle of the picture with two linear axes, their grid, ticks and labels. */
class PlotArea final
{
public:
    PlotArea (juce::Rectangle<float> bounds, PlotAxis xAxis, PlotAxis yAxis);

    float xToScreen (double x) const noexcept;
    float yToScreen (double y) const noexcept;
    const juce::Rectangle<float>& getBounds() const noexcept { return bounds; }

    /** Panel, grid lines, tick labels and axis names. showXTicks false leaves the x labels
        to a panel below that shares the axis. */
    void drawBackground (juce::Graphics& g, bool showXTicks = true) const;
    void drawFrame (juce::Graphics& g) const;

private:
    template <typename Visitor>
    static void forEachTick (const PlotAxis& axis, Visitor&& visit);

    juce::Rectangle<float> bounds;
    PlotAxis x, y;
};

struct LegendEntry
{
    juce::String name;
    juce::Colour colour;
    bool dashed = false;
    bool filled = false;
};

/** A boxed legend with its top-right corner at the given point. */
void drawLegend (juce::Graphics& g, juce::Point<float> topRight, const std::vector<LegendEntry>& entries);

/** A step for about targetTicks ticks over span: 1, 2 or 5 times a power of ten. */
double niceStep (double span, int targetTicks);

/** The picture as PNG bytes. */
juce::MemoryBlock encodePng (const juce::Image& image);

} // namespace vuskcomp::render
