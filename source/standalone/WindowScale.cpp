#include "WindowScale.h"

#include <cmath>

namespace vuskcomp::standalone
{

namespace
{
constexpr double step = 0.25;
constexpr double smallestScale = 0.5;

bool fits (juce::Point<int> editorSize, juce::Point<int> frame, juce::Rectangle<int> workArea, double editorScale)
{
    // Rounded up, as a window is never smaller than what it holds.
    const auto width = (int) std::ceil (editorSize.x * editorScale) + frame.x;
    const auto height = (int) std::ceil (editorSize.y * editorScale) + frame.y;
    return width <= workArea.getWidth() && height <= workArea.getHeight();
}
} // namespace

float editorScaleToFit (juce::Point<int> editorSize, juce::Point<int> frame, juce::Rectangle<int> workArea, double desktopScale)
{
    if (! (desktopScale > 0.0) || ! std::isfinite (desktopScale) || workArea.isEmpty() || fits (editorSize, frame, workArea, 1.0))
        return 1.0f;

    // The desktop's scale first, then the quarter steps below it.
    auto screenScale = desktopScale;
    while (screenScale > smallestScale)
    {
        if (fits (editorSize, frame, workArea, screenScale / desktopScale))
            return (float) (screenScale / desktopScale);

        const auto below = std::ceil (screenScale / step - 1.0e-9) * step - step;
        screenScale = std::max (smallestScale, below);
    }

    return (float) std::min (1.0, smallestScale / desktopScale);
}

} // namespace vuskcomp::standalone
