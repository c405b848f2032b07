#include "LevelPlot.h"
#include "PlotArea.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 8000.0;

/** Loud and quiet stretches of 0.1 s each, for the given length. */
vuskcomp::render::LevelHistory alternatingHistory (double seconds)
{
    const auto length = (juce::int64) (seconds * rate);
    vuskcomp::render::LevelHistory history (rate, length);
    juce::AudioBuffer<float> loud (1, 800), quiet (1, 800);
    loud.clear();
    quiet.clear();
    // -6 and -40 dBFS, once in every 5 ms window.
    for (int i = 0; i < 800; i += 40)
    {
        loud.setSample (0, i, 0.5f);
        quiet.setSample (0, i, 0.01f);
    }

    for (juce::int64 position = 0; position < length; position += 800)
        history.addInput ((position / 800) % 2 == 0 ? loud : quiet, 0, position, (int) juce::jmin ((juce::int64) 800, length - position));

    return history;
}

/** The share of the level panel's width, at the given level, that is not the bare panel. */
double filledShareAt (const juce::Image& image, double levelDb)
{
    // The level panel: 110..1170 px wide, 92..492 px high, 0 dBFS at the top, -60 at the bottom.
    const auto y = 92 + juce::roundToInt (400.0 * -levelDb / 60.0);
    int filled = 0, total = 0;
    for (int x = 112; x < 1168; ++x, ++total)
        filled += image.getPixelAt (x, y) != vuskcomp::render::plotstyle::panel ? 1 : 0;
    return (double) filled / total;
}

TEST (LevelPlot, ALongFileShowsItsQuietAndLoudMomentsAsAnEnvelope)
{
    // Ten minutes squeezed into about a thousand columns: each holds loud and quiet moments.
    const auto image = vuskcomp::render::drawLevelPlot (alternatingHistory (600.0), "t", "s");
    EXPECT_GT (filledShareAt (image, -20.0), 0.95); // between the quiet and the loud level
    EXPECT_LT (filledShareAt (image, -50.0), 0.10); // below the quietest moment: no solid band

    // A short file, one window or less per column, still reaches down to the floor.
    const auto shortImage = vuskcomp::render::drawLevelPlot (alternatingHistory (2.0), "t", "s");
    EXPECT_GT (filledShareAt (shortImage, -50.0), 0.95);
}
} // namespace
