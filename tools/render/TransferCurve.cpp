/*
 * Measures the level at which a steady sine leaves the plug-in for a range of input levels, and
 * draws the results as one curve per ratio. measureTransferCurves() sets up a processor for each
 * ratio and sweeps it from the quietest level to the loudest; drawTransferCurves() works from the
 * finished points and runs no audio. Both take the input limits from the constants below, which
 * keeps the measured range and the horizontal axis in step.
 */
#include "TransferCurve.h"

#include "ParameterText.h"
#include "PlotArea.h"
#include "ProcessorSetup.h"
#include "RenderStats.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double lowestInputDb = -60.0, highestInputDb = 0.0, inputStepDb = 1.5;
constexpr double settleSeconds = 2.5;  // five time constants of the program memory
constexpr double measureSeconds = 0.5; // 500 cycles of the test tone

/** Output level, as the peak of a sine of the same RMS, for a steady sine at inputDb. */
double measureOutputDb (VuskCompAudioProcessor& processor, double inputDb)
{
    // Runs for each level, and the settling time starts over with it, so the reading has 2.5 s to
    // leave the previous level behind.
    processor.prepareToPlay (sampleRate, blockSize);

    // The level is the sine's peak, not its RMS: -20 dB gives an amplitude of 0.1.
    const auto amplitude = std::pow (10.0, inputDb / 20.0);
    const auto phaseStep = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
    const auto settleSamples = juce::roundToInt (settleSeconds * sampleRate);
    const auto totalSamples = settleSamples + juce::roundToInt (measureSeconds * sampleRate);

    juce::AudioBuffer<float> block (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    double sumOfSquares = 0.0;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the absolute sample index, so the sine runs on across block
            // borders without a jump and without a rounding error that adds up.
            const auto value = (float) (amplitude * std::sin (phaseStep * (start + i)));
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.setSample (ch, i, value);
        }

        // The output replaces the input in the same buffer, which is why the sine is written
        // afresh for each block.
        processor.processBlock (block, midi);

        // A block counts only if it starts after the settling time; one that straddles the border
        // is left out whole.
        if (start >= settleSamples)
            for (int i = 0; i < blockSize; ++i)
                sumOfSquares += (double) block.getSample (0, i) * block.getSample (0, i);
    }

    const auto rms = std::sqrt (sumOfSquares / (totalSamples - settleSamples));
    // The factor turns a sine's RMS back into its peak, so input and output share one scale: an
    // RMS of 0.354 becomes 0.5, about -6 dB.
    return SignalStats::toDecibels (rms * juce::MathConstants<double>::sqrt2);
}

// Curves and legend both index this array modulo its size, so their colours agree; a sixth curve
// would start again at the first colour.
const juce::Colour curveColours[] { plotstyle::curveBlue, plotstyle::curveGreen, plotstyle::curveOrange,
                                    plotstyle::curvePurple, vuskcolour::blood };
} // namespace

std::vector<TransferCurve> measureTransferCurves (const ProcessorConfigurer& configure, juce::String& error)
{
    std::vector<TransferCurve> curves;

    for (const auto& ratio : ratioNames())
    {
        // A new processor for each ratio, so nothing carries over from the sweep before.
        VuskCompAudioProcessor processor;

        // Any failure discards the curves measured so far: the caller gets an empty list and the
        // reason in error.
        if (error = configure (processor); error.isNotEmpty())
            return {};

        // Applied after the configurer, so the ratio of this pass replaces one set there.
        if (error = applySetting (processor.apvts, { "--ratio", ID::ratio, ratio }); error.isNotEmpty())
            return {};

        // Mono: the detector takes the louder channel, so a second identical one changes nothing.
        if (error = prepareProcessor (processor, 1, sampleRate, blockSize); error.isNotEmpty())
            return {};

        TransferCurve curve { ratio, {} };
        // The margin keeps the end point at 0 dB should a changed step not add up exactly in
        // binary. With 1.5 dB the sweep has 41 points.
        for (auto inputDb = lowestInputDb; inputDb <= highestInputDb + 1.0e-9; inputDb += inputStepDb)
            curve.points.push_back ({ inputDb, measureOutputDb (processor, inputDb) });

        curves.push_back (std::move (curve));
    }

    return curves;
}

juce::Image drawTransferCurves (const std::vector<TransferCurve>& curves, const juce::String& title,
                                const juce::String& subtitle)
{
    constexpr int width = 1000, height = 900;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (plotstyle::page);

    g.setColour (plotstyle::text);
    g.setFont (plotstyle::font (24.0f, true));
    g.drawText (title, 110, 14, width - 130, 30, juce::Justification::centredLeft, true);
    g.setColour (plotstyle::dimText);
    g.setFont (plotstyle::font (15.0f));
    g.drawFittedText (subtitle, 110, 46, width - 130, 40, juce::Justification::topLeft, 2);

    // Starting from the input range keeps the whole uncompressed diagonal on the plot, even when
    // the curves cover less.
    double lowestOut = lowestInputDb, highestOut = highestInputDb;
    for (const auto& curve : curves)
        for (const auto& point : curve.points)
        {
            lowestOut = juce::jmin (lowestOut, point.y);
            highestOut = juce::jmax (highestOut, point.y);
        }

    const auto dbText = [] (double v) { return juce::String (juce::roundToInt (v)); };
    // The limits are moved outwards to multiples of the 6 dB grid: a lowest output of -61.5 gives
    // -66, a highest of 2.3 gives 6. The floor of -120 stops a nearly silent output from squeezing
    // the curves into a small part of the plot.
    const auto yMin = juce::jmax (-120.0, std::floor (lowestOut / 6.0) * 6.0);
    const auto yMax = std::ceil (highestOut / 6.0) * 6.0;
    const PlotArea area ({ 110.0f, 100.0f, 860.0f, 700.0f },
                         { lowestInputDb, highestInputDb, 6.0, "Input level (dBFS, sine peak)", dbText },
                         { yMin, yMax, 6.0, "Output level (dBFS, sine peak)", dbText });
    area.drawBackground (g);

    {
        // The clip keeps the strokes inside the plot and ends with this scope, so the frame and
        // the legend are drawn without it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.getBounds().toNearestInt());

        // Where the output would be without any compression, for comparison.
        const float dashes[] { 8.0f, 6.0f };
        g.setColour (plotstyle::dimText);
        // The same level goes to both axes at each end, which gives the line where output equals
        // input.
        g.drawDashedLine ({ area.xToScreen (lowestInputDb), area.yToScreen (lowestInputDb), area.xToScreen (highestInputDb),
                            area.yToScreen (highestInputDb) },
                          dashes, 2, 1.5f);

        for (size_t i = 0; i < curves.size(); ++i)
        {
            juce::Path path;
            for (const auto& point : curves[i].points)
            {
                const juce::Point<float> screen { area.xToScreen (point.x), area.yToScreen (point.y) };
                // Comparing addresses finds the first point only because the loop variable is a
                // reference; with a copy no point would match and the path would never be started
                // here.
                if (&point == &curves[i].points.front())
                    path.startNewSubPath (screen);
                else
                    path.lineTo (screen);
            }

            g.setColour (curveColours[i % std::size (curveColours)]);
            g.strokePath (path, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    area.drawFrame (g);

    std::vector<LegendEntry> legend;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& name = curves[i].ratioName;
        // A numeric name gets its second half here, so "4" is shown as "4:1"; "ALL" is not a
        // number and is spelled out instead.
        legend.push_back ({ name == "ALL" ? juce::String ("ALL buttons") : name + ":1", curveColours[i % std::size (curveColours)] });
    }
    legend.push_back ({ "1:1 (no compression)", plotstyle::dimText, true });
    drawLegend (g, { area.getBounds().getX() + 300.0f, area.getBounds().getY() + 14.0f }, legend);

    return image;
}

} // namespace vuskcomp::render
