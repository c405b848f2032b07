#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace pixeltesting
{
/** Renders into a fresh, fully transparent ARGB image: anything not drawn keeps alpha 0,
    and a pixel covered by a single drawn item keeps that item's colour. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Image renderComponent (juce::Component& component)
{
    return render (component.getWidth(), component.getHeight(),
                   [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

inline testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance,
                                              bool compareAlpha = true)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()) && (! compareAlpha || near (actual.getAlpha(), expected.getAlpha())))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                       << ", expected " << expected.toDisplayString (true)
                                       << " (tolerance " << tolerance << ")";
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The pixel that contains the point at an angle (clockwise from twelve o'clock) and radius
    about a centre. */
inline juce::Point<int> pixelAt (juce::Point<float> centre, float radius, float angle)
{
    return { (int) std::floor (centre.x + radius * std::sin (angle)),
             (int) std::floor (centre.y - radius * std::cos (angle)) };
}
} // namespace pixeltesting
