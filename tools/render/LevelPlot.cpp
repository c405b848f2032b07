/*
 * Draws a level history as two panels over the same time axis, levels above and gain reduction
 * below. toColumns first reduces the windows to about one column per pixel, and bandShape turns
 * one reading of those columns into a closed outline, so both panels share the same columns. The
 * axis ranges come from the largest readings, so the columns must exist before either PlotArea is
 * built. Within a panel the order is background, shapes, frame.
 */
#include "LevelPlot.h"

#include "PlotArea.h"
#include "RenderStats.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
constexpr int imageWidth = 1400, imageHeight = 820;

// One horizontal step of the plot, with its time span in seconds.
struct Column
{
    double startSeconds, endSeconds;
    LevelHistory::Window low, high; // the smallest and the largest readings within the column
};

/** Squeezes the history into at most maxColumns columns. When a column holds several
    windows it keeps their range, so that a long file shows its quiet and loud moments as
    an envelope instead of a solid band of peaks; a column of one window reaches down to
    the baseline. */
std::vector<Column> toColumns (const LevelHistory& history, int maxColumns)
{
    const auto& windows = history.getWindows();
    const auto numWindows = (int) windows.size();
    // Never more columns than windows, so each column has at least one window to read. An empty
    // history gives no columns, and the division in the loop is not reached.
    const auto numColumns = juce::jmin (numWindows, maxColumns);
    const bool envelope = numWindows > numColumns;
    std::vector<Column> columns;

    for (int c = 0; c < numColumns; ++c)
    {
        // Spreads the windows evenly without gaps or overlaps: 2500 windows in 1060 columns give 0
        // to 2, 2 to 4, then 4 to 7, the end being exclusive. The product needs 64 bits, as three
        // hours of 5 ms windows times 1060 is already about 2.29 billion.
        const auto first = (int) ((juce::int64) c * numWindows / numColumns);
        const auto last = (int) ((juce::int64) (c + 1) * numWindows / numColumns);
        Column column { first * history.getWindowSeconds(),
                        juce::jmin (history.getLengthSeconds(), last * history.getWindowSeconds()),
                        windows[(size_t) first], windows[(size_t) first] };

        for (int w = first; w < last; ++w)
        {
            const auto& window = windows[(size_t) w];
            column.high.inputPeak = juce::jmax (column.high.inputPeak, window.inputPeak);
            column.high.outputPeak = juce::jmax (column.high.outputPeak, window.outputPeak);
            column.high.gainReductionDb = juce::jmax (column.high.gainReductionDb, window.gainReductionDb);
            column.low.inputPeak = juce::jmin (column.low.inputPeak, window.inputPeak);
            column.low.outputPeak = juce::jmin (column.low.outputPeak, window.outputPeak);
            column.low.gainReductionDb = juce::jmin (column.low.gainReductionDb, window.gainReductionDb);
        }

        // Zero readings put the lower edge on the floor of the level panel and on the 0 dB line of
        // the gain-reduction panel.
        if (! envelope)
            column.low = {};

        columns.push_back (column);
    }

    return columns;
}

/** A filled step shape between value(column.low) and value(column.high). */
template <typename Value>
juce::Path bandShape (const PlotArea& area, const std::vector<Column>& columns, Value&& value)
{
    // The outline runs forwards along the high readings and back along the low ones, so the closed
    // path encloses just the band between them.
    juce::Path path;
    if (columns.empty())
        return path;

    // Starts on the first column's upper edge; otherwise the path would begin with a stray line
    // from the origin.
    path.startNewSubPath (area.xToScreen (columns.front().startSeconds), area.yToScreen (value (columns.front().high)));
    for (const auto& column : columns)
    {
        const auto y = area.yToScreen (value (column.high));
        path.lineTo (area.xToScreen (column.startSeconds), y);
        path.lineTo (area.xToScreen (column.endSeconds), y);
    }

    for (auto column = columns.rbegin(); column != columns.rend(); ++column)
    {
        const auto y = area.yToScreen (value (column->low));
        path.lineTo (area.xToScreen (column->endSeconds), y);
        path.lineTo (area.xToScreen (column->startSeconds), y);
    }

    path.closeSubPath();
    return path;
}

juce::String secondsText (double seconds, double step)
{
    // The decimals follow the tick step: 0.05 gives two, 0.2 gives one, and 1 or more gives none.
    return juce::String (seconds + 0.0, step < 0.1 ? 2 : step < 1.0 ? 1
                                                                    : 0); // no "-0.0"
}

// The minimum length keeps the axis from collapsing when the history is empty, as PlotArea divides
// by its span. For 95 s the step is 10 s, with labels from 0 to 90.
PlotAxis timeAxis (double lengthSeconds)
{
    const auto length = juce::jmax (lengthSeconds, 0.01);
    const auto step = niceStep (length, 10);
    return { 0.0, length, step, "Time (s)", [step] (double v) { return secondsText (v, step); } };
}
} // namespace

juce::Image drawLevelPlot (const LevelHistory& history, const juce::String& title, const juce::String& subtitle)
{
    juce::Image image (juce::Image::RGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (plotstyle::page);

    g.setColour (plotstyle::text);
    g.setFont (plotstyle::font (24.0f, true));
    g.drawText (title, 110, 14, imageWidth - 140, 30, juce::Justification::centredLeft, true);
    g.setColour (plotstyle::dimText);
    g.setFont (plotstyle::font (15.0f));
    g.drawText (subtitle, 110, 46, imageWidth - 140, 22, juce::Justification::centredLeft, true);

    const juce::Rectangle<float> levelBounds (110.0f, 92.0f, 1060.0f, 400.0f);
    const juce::Rectangle<float> grBounds (110.0f, 520.0f, 1060.0f, 220.0f);
    // One column per pixel at most. Both panels have the same left edge and width, so these
    // columns fit either of them.
    const auto columns = toColumns (history, (int) levelBounds.getWidth());

    float loudest = 0.0f, deepestGrDb = 0.0f;
    for (const auto& column : columns)
    {
        loudest = juce::jmax (loudest, column.high.inputPeak, column.high.outputPeak);
        deepestGrDb = juce::jmax (deepestGrDb, column.high.gainReductionDb);
    }

    // Level panel: 60 dB down from the loudest peak, rounded up to 6 dB, never below 0 dBFS.
    const auto topDb = juce::jmax (0.0, std::ceil (SignalStats::toDecibels (loudest) / 6.0) * 6.0);
    // A loudest peak of 3.5 dB gives a top of 6 and a floor of -54; one of -6 dB gives 0 and -60.
    const auto floorDb = topDb - 60.0;
    const auto dbText = [] (double v) { return juce::String (juce::roundToInt (v)); };
    const PlotArea levels (levelBounds, timeAxis (history.getLengthSeconds()),
                           { floorDb, topDb, 6.0, "Peak level (dBFS)", dbText });

    // Readings below the floor are held on it. PlotArea does not clip, so silence would otherwise
    // be drawn far below the panel.
    const auto levelDb = [floorDb] (float peak) { return juce::jmax (floorDb, SignalStats::toDecibels (peak)); };
    // No time labels here: the panel below shows them for the same axis.
    levels.drawBackground (g, false);
    g.setColour (plotstyle::inputLevel.withAlpha (0.85f));
    g.fillPath (bandShape (levels, columns, [&] (const LevelHistory::Window& w) { return levelDb (w.inputPeak); }));
    // The output is laid over the input half transparent, so the input stays visible through it,
    // and the outline marks its edge where the two overlap.
    g.setColour (plotstyle::outputLevel.withAlpha (0.55f));
    const auto outputShape = bandShape (levels, columns, [&] (const LevelHistory::Window& w) { return levelDb (w.outputPeak); });
    g.fillPath (outputShape);
    g.setColour (plotstyle::outputLevel);
    g.strokePath (outputShape, juce::PathStrokeType (1.2f));
    levels.drawFrame (g);

    // Gain-reduction panel: 0 dB at the top, reduction drawn downwards.
    const auto grRange = juce::jmax (6.0, std::ceil (deepestGrDb / 3.0) * 3.0);
    // The range is rounded up to 3 dB and is at least 6 dB, so slight reduction is not blown up to
    // fill the panel. A deepest reading of 7.2 dB gives 9, with a tick every 5 dB.
    const PlotArea reduction (grBounds, timeAxis (history.getLengthSeconds()),
                              { -grRange, 0.0, niceStep (grRange, 4), "Gain reduction (dB)", dbText });
    reduction.drawBackground (g, true);
    // Negated because the history stores reduction as positive dB while this axis runs from
    // -grRange up to 0.
    const auto grShape = bandShape (reduction, columns, [] (const LevelHistory::Window& w) { return -(double) w.gainReductionDb; });
    g.setColour (vuskcolour::blood.withAlpha (0.35f));
    g.fillPath (grShape);
    g.setColour (vuskcolour::blood);
    g.strokePath (grShape, juce::PathStrokeType (1.5f));
    reduction.drawFrame (g);

    // Stands in the free strip to the right of the panels, which end at x = 1170.
    drawLegend (g, { (float) imageWidth - 14.0f, levelBounds.getY() },
                { { "Input", plotstyle::inputLevel, false, true },
                  { "Output", plotstyle::outputLevel, false, true },
                  { "Gain reduction", vuskcolour::blood, false, true } });

    return image;
}

} // namespace vuskcomp::render
