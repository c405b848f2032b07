/*
 * Checks the scale picked for the editor, with one fixed editor and frame against a table of work
 * areas, then against scales and areas that make no sense. The expected values move in quarters of
 * the scale on the screen, so the editor's own scale is such a step divided by the desktop's.
 */
#include "standalone/WindowScale.h"

#include <gtest/gtest.h>

namespace
{
using vuskcomp::standalone::editorScaleToFit;

// The editor and what the Standalone window adds around it (its title bar and border).
const juce::Point<int> editor { 960, 420 };
const juce::Point<int> frame { 4, 56 };

TEST (StandaloneWindowScale, TheLargestScaleAtOrBelowTheDesktopsThatFits)
{
    struct Case
    {
        const char* screen;
        juce::Rectangle<int> workArea; // logical pixels
        double desktopScale;
        float expected; // the editor's scale; times the desktop's, the scale on the screen
    };
    // Take 1600 x 900 at 2x, a logical work area of 800 x 450. A step of 1.75 on the screen is
    // 0.875 for the editor, 840 wide, which is too much; 1.5 is 0.75, or 720 x 315, and fits with
    // the frame added.
    const Case cases[] {
        { "1280 x 1024 at 1x: fits", { 0, 0, 1280, 1024 }, 1.0, 1.0f },
        { "1600 x 900 at 2x: 1.5 on the screen", { 0, 0, 800, 450 }, 2.0, 0.75f },
        { "3840 x 2160 at 2x: fits", { 0, 0, 1920, 1080 }, 2.0, 1.0f },
        { "1920 x 1080 at 2x: 1.75 on the screen", { 0, 0, 960, 540 }, 2.0, 0.875f },
        { "1680 x 1000 at 2x: 1.75 is too wide, 1.5 fits", { 0, 0, 840, 500 }, 2.0, 0.75f },
        { "2560 x 1440 at 3x: 2.5 on the screen", { 0, 0, 853, 480 }, 3.0, 2.5f / 3.0f },
        { "1366 x 768 at 1.5x: 1.25 on the screen", { 0, 0, 910, 512 }, 1.5, 1.25f / 1.5f },
        { "1024 x 600 at 1x: fits", { 0, 0, 1024, 600 }, 1.0, 1.0f },
        { "800 x 600 at 1x: 0.75", { 0, 0, 800, 600 }, 1.0, 0.75f },
        { "320 x 240 at 1x: nothing fits, the smallest step", { 0, 0, 320, 240 }, 1.0, 0.5f },
        { "work area below a panel", { 0, 32, 1280, 400 }, 1.0, 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (editorScaleToFit (editor, frame, c.workArea, c.desktopScale), c.expected) << c.screen;
}

TEST (StandaloneWindowScale, NeverLargerThanTheEditorsOwnSizeAndSaneForNonsense)
{
    // NaN fails every ordered comparison and dividing by infinity gives zero, so the result is
    // held between two bounds rather than to one exact value.
    for (const auto scale : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.3 })
    {
        const auto result = editorScaleToFit (editor, frame, { 0, 0, 640, 480 }, scale);
        EXPECT_GT (result, 0.0f) << scale;
        EXPECT_LE (result, 1.0f) << scale;
    }

    EXPECT_FLOAT_EQ (editorScaleToFit (editor, frame, {}, 2.0), 1.0f) << "no work area known";
}
} // namespace
