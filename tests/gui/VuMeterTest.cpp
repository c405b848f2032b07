#include "PixelTesting.h"

#include "gui/Palette.h"
#include "gui/VuMeter.h"

#include <cmath>
#include <optional>

using namespace pixeltesting;

namespace
{
// The editor's meter size: face (6, 6, 264, 138), pivot (138, 6 + 138 * 1.32), scale radius 1.02 * 138.
constexpr int meterWidth = 276;
constexpr int meterHeight = 150;
const juce::Point<float> pivot { 138.0f, 6.0f + 138.0f * 1.32f };
constexpr float scaleRadius = 1.02f * 138.0f;

/** Counts the repaint requests a component makes, without needing a window. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return true;
    }
    void releaseResources() override {}

    int requests = 0;
};

struct VuMeterFixture : public testing::Test
{
    VuMeterFixture() { meter.setBounds (0, 0, meterWidth, meterHeight); }

    juce::Image draw() { return renderComponent (meter); }

    vuskcomp::gui::VuMeter meter;
};

/** Finds where a dark stroke crosses a pixel row, within a window of columns, as the
    darkness-weighted mean of the pixel centres; returns the angle of that point from the pivot. */
std::optional<float> strokeAngleOnRow (const juce::Image& image, int row, int fromX, int toX)
{
    double weightSum = 0.0, weightedX = 0.0;

    for (int x = juce::jmax (0, fromX); x <= juce::jmin (image.getWidth() - 1, toX); ++x)
    {
        // The cream face is far brighter than 150; the shadow alone only dims it by 18 %.
        const auto weight = juce::jmax (0, 150 - (int) image.getPixelAt (x, row).getRed());
        weightSum += weight;
        weightedX += weight * (x + 0.5);
    }

    if (weightSum <= 0.0)
        return std::nullopt;

    const auto x = (float) (weightedX / weightSum);
    return std::atan2 (x - pivot.x, pivot.y - ((float) row + 0.5f));
}

float expectedXOnRow (float angle, int row)
{
    return pivot.x + (pivot.y - ((float) row + 0.5f)) * std::tan (angle);
}
} // namespace

//==============================================================================
TEST (VuMeterLawTest, NeedleAngleIsLinearInAmplitudeWithFullScaleAtPlusThree)
{
    struct Case
    {
        float valueDb;
        float angle;
    };

    const Case cases[] = {
        { 3.0f, 0.8f },
        { 0.0f, 0.33271f },
        { -3.0f, 0.00190f },
        { -20.0f, -0.68673f },
        { 4.0f, 0.99522f },
        { -24.0f, -0.72853f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (vuskcomp::gui::VuMeter::needleAngle (c.valueDb), c.angle, 1.0e-4f) << c.valueDb << " dB";

    // However low the reading, the needle never passes -0.8 rad.
    EXPECT_GE (vuskcomp::gui::VuMeter::needleAngle (-200.0f), -0.8f);
    EXPECT_GT (vuskcomp::gui::VuMeter::needleAngle (-60.0f), -0.8f);
}

TEST_F (VuMeterFixture, DrawnNeedleFollowsTheNeedleLaw)
{
    // Row 110 lies below the captions and above the face's bottom: only the needle crosses it.
    constexpr int row = 110;

    for (const auto valueDb : { -24.0f, -20.0f, -10.0f, -3.0f, 0.0f, 3.0f, 4.0f })
    {
        SCOPED_TRACE (valueDb);
        meter.setValue (valueDb);
        ASSERT_FLOAT_EQ (meter.getValue(), valueDb);

        const auto angle = strokeAngleOnRow (draw(), row, 7, meterWidth - 8);
        ASSERT_TRUE (angle.has_value());
        EXPECT_NEAR (*angle, vuskcomp::gui::VuMeter::needleAngle (valueDb), 0.01f);
    }
}

TEST_F (VuMeterFixture, NeedleAtRestStandsOnTheZeroMark)
{
    ASSERT_EQ (meter.getMode(), vuskcomp::gui::VuMeter::gainReduction);
    ASSERT_EQ (meter.getValue(), 0.0f);

    // The 0 mark runs from rS to rS + 12 and the needle ends at rS + 8: measure the needle well
    // inside the face and the mark beyond the needle's tip, each in a narrow window around the ray.
    const auto image = draw();
    const auto zero = vuskcomp::gui::VuMeter::needleAngle (0.0f);
    const auto markRow = (int) std::floor (pivot.y - (scaleRadius + 10.0f) * std::cos (zero));
    const auto needleRow = 110;

    const auto markX = expectedXOnRow (zero, markRow);
    const auto needleX = expectedXOnRow (zero, needleRow);
    const auto markAngle = strokeAngleOnRow (image, markRow, (int) markX - 5, (int) markX + 5);
    const auto needleAngle = strokeAngleOnRow (image, needleRow, (int) needleX - 5, (int) needleX + 5);

    ASSERT_TRUE (markAngle.has_value());
    ASSERT_TRUE (needleAngle.has_value());
    EXPECT_NEAR (*markAngle, zero, 0.01f);
    EXPECT_NEAR (*needleAngle, *markAngle, 0.01f);
}

TEST_F (VuMeterFixture, FaceScaleAndRedZoneColours)
{
    const auto image = draw();

    EXPECT_TRUE (coloursMatch (image.getPixelAt (2, 75), juce::Colour (0xFF0B0C0D), 1));

    // Near the bottom centre the face has its bright centre colour; nothing else is drawn there.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (138, 142), juce::Colour (0xFFF6EDD2), 6));

    // The red zone: radius rS + 2, 5 px wide, between the 0 and +3 marks.
    const auto redZone = pixelAt (pivot, scaleRadius + 2.0f, vuskcomp::gui::VuMeter::needleAngle (1.5f));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (redZone.x, redZone.y), vuskcolour::blood, 20));

    // The black scale arc, left of 0, is thin: sampled across its width it gets dark.
    const auto angle = vuskcomp::gui::VuMeter::needleAngle (-15.0f);
    int darkest = 255;
    for (float r = scaleRadius - 1.5f; r <= scaleRadius + 1.5f; r += 0.5f)
    {
        const auto p = pixelAt (pivot, r, angle + 0.02f); // beside the -15 minor mark
        darkest = juce::jmin (darkest, (int) image.getPixelAt (p.x, p.y).getRed());
    }
    EXPECT_LT (darkest, 140);
}

TEST_F (VuMeterFixture, ModeChangesOnlyTheCaption)
{
    const auto gainReduction = draw();
    meter.setMode (vuskcomp::gui::VuMeter::outputLevel);
    const auto output = draw();

    // The caption box is (6, 6 + 69 + 18, 264, 11).
    int differing = 0;
    for (int y = 0; y < meterHeight; ++y)
        for (int x = 0; x < meterWidth; ++x)
            if (gainReduction.getPixelAt (x, y) != output.getPixelAt (x, y))
            {
                ++differing;
                EXPECT_TRUE (y >= 93 && y < 104) << "pixel " << x << ", " << y;
            }

    EXPECT_GT (differing, 20);

    // Any stored mode other than gain reduction reads as output.
    meter.setMode (static_cast<vuskcomp::gui::VuMeter::Mode> (7));
    EXPECT_EQ ((int) meter.getMode(), 7);
    EXPECT_TRUE (samePixels (draw(), output));
}

TEST_F (VuMeterFixture, RepeatedPaintsAreIdentical)
{
    meter.setValue (-4.3f);
    EXPECT_TRUE (samePixels (draw(), draw()));
}

TEST_F (VuMeterFixture, RepaintsOnlyOnRealChange)
{
    auto* counter = new RepaintCounter();
    meter.setCachedComponentImage (counter); // the meter owns it
    meter.setVisible (true);
    counter->requests = 0;

    struct Step
    {
        float valueDb;
        bool repaints;
        float storedDb;
    };

    const Step steps[] = {
        { 0.01f, false, 0.0f }, // not more than 0.01 dB
        { 0.005f, false, 0.0f },
        { -0.011f, true, -0.011f },
        { -0.02f, false, -0.011f },
        { -5.0f, true, -5.0f },
        { -5.0f, false, -5.0f },
        { std::nanf (""), false, -5.0f },
        { 4.0f, true, 4.0f },
    };

    for (const auto& step : steps)
    {
        const auto before = counter->requests;
        meter.setValue (step.valueDb);
        EXPECT_EQ (counter->requests - before, step.repaints ? 1 : 0) << step.valueDb;
        EXPECT_EQ (meter.getValue(), step.storedDb) << step.valueDb;
    }

    const auto before = counter->requests;
    meter.setMode (vuskcomp::gui::VuMeter::gainReduction);
    EXPECT_EQ (counter->requests, before);
    meter.setMode (vuskcomp::gui::VuMeter::outputLevel);
    EXPECT_EQ (counter->requests, before + 1);
    EXPECT_EQ (meter.getMode(), vuskcomp::gui::VuMeter::outputLevel);
    meter.setMode (vuskcomp::gui::VuMeter::outputLevel);
    EXPECT_EQ (counter->requests, before + 1);
}

namespace
{
/** How much darker than the cream face a spot is, in the green channel, where the ink
    (0xFF1B1B1B) and the red (blood) are both far below the face. Takes the darkest pixel
    within 1.5 px across the ray, so a 1.5 px line is found wherever it falls on the grid. */
int inkAcrossRay (const juce::Image& image, float radius, float angle)
{
    int darkest = 255;
    for (float across = -1.5f; across <= 1.5f; across += 0.5f)
    {
        const auto p = pixelAt (pivot, radius, angle + across / radius);
        darkest = juce::jmin (darkest, (int) image.getPixelAt (p.x, p.y).getGreen());
    }
    const auto beside = pixelAt (pivot, radius, angle + 6.0f / radius);
    return (int) image.getPixelAt (beside.x, beside.y).getGreen() - darkest;
}

/** The ink found in a numeral's 26 x 14 box: how many pixels are dark grey and how many red,
    and how wide the inked columns span. */
struct NumeralInk
{
    int dark = 0, red = 0, width = 0;
};

NumeralInk numeralInk (const juce::Image& image, float valueDb)
{
    const auto centre = pixelAt (pivot, scaleRadius + 21.0f, vuskcomp::gui::VuMeter::needleAngle (valueDb));
    NumeralInk ink;
    int left = 1000, right = -1;

    // Narrower than the box: the neighbouring numerals' boxes overlap it, their glyphs do not.
    for (int y = centre.y - 7; y < centre.y + 7; ++y)
        for (int x = centre.x - 6; x <= centre.x + 6; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto isDark = c.getRed() < 110 && c.getGreen() < 110;
            const auto isRed = c.getRed() > 120 && c.getGreen() < 90;
            ink.dark += isDark ? 1 : 0;
            ink.red += isRed ? 1 : 0;
            if (isDark || isRed)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
        }

    ink.width = right - left + 1;
    return ink;
}
} // namespace

TEST_F (VuMeterFixture, ThreeIsWrittenTwiceDarkForMinusThreeAndRedWithItsSignForPlusThree)
{
    const auto image = draw();
    const auto minusThree = numeralInk (image, -3.0f);
    const auto plusThree = numeralInk (image, 3.0f);

    EXPECT_GT (minusThree.dark, 10);
    EXPECT_EQ (minusThree.red, 0);
    EXPECT_GT (plusThree.red, 10);
    EXPECT_EQ (plusThree.dark, 0);

    // "3" alone on the left, "+3" on the right: the sign makes the red numeral wider.
    EXPECT_GT (plusThree.width, minusThree.width + 3) << minusThree.width << " against " << plusThree.width;
}

TEST_F (VuMeterFixture, OnlyTheZeroMarkReachesTwelvePixels)
{
    const auto image = draw();

    for (const auto valueDb : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
    {
        SCOPED_TRACE (valueDb);
        const auto angle = vuskcomp::gui::VuMeter::needleAngle ((float) valueDb);

        // Every major mark is inked 6 px out; only the 0 mark still 10 px out. (The needle
        // rests on the 0 mark but ends at 8 px, so it cannot stand in for it.)
        EXPECT_GT (inkAcrossRay (image, scaleRadius + 6.0f, angle), 60);

        if (valueDb == 0)
            EXPECT_GT (inkAcrossRay (image, scaleRadius + 10.5f, angle), 60);
        else
            EXPECT_LT (inkAcrossRay (image, scaleRadius + 10.5f, angle), 10);
    }
}

TEST_F (VuMeterFixture, NeedleComesFromBelowTheFaceWithItsShadowTwoPixelsRight)
{
    // At -3 the needle stands almost upright through x = 138.
    meter.setValue (-3.0f);
    const auto image = draw();
    const auto angle = vuskcomp::gui::VuMeter::needleAngle (-3.0f);

    // Row 142 is the face's last but one: the needle runs on to the face's bottom edge,
    // towards a pivot beneath it that is never drawn.
    for (const auto row : { 60, 110, 142 })
    {
        SCOPED_TRACE (row);
        const auto x = expectedXOnRow (angle, row);
        const auto face = (int) image.getPixelAt ((int) x - 8, row).getGreen();
        const auto needle = (int) image.getPixelAt ((int) std::floor (x), row).getGreen();
        const auto left = (int) image.getPixelAt ((int) std::floor (x) - 2, row).getGreen();
        const auto right = (int) image.getPixelAt ((int) std::floor (x) + 2, row).getGreen();

        EXPECT_LT (needle, 80);              // the needle itself, dark on the cream face
        EXPECT_NEAR (left, face, 4);         // nothing on its left
        EXPECT_NEAR (right, face * 0.82, 8); // black at 0.18 over the face on its right
    }
}
