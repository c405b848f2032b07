#include "dsp/CompressorCoefficients.h"

#include <gtest/gtest.h>

#include <string>

// The step from a block's settings to the compressor's constants, held to values worked out by
// hand from the design formulas (the voicing's numbers written out), not to the code's own
// expressions: a wrong constant would otherwise pass in both.
namespace
{
using vuskcomp::Params;
using vuskcomp::rivov;
using vuskcomp::dsp::allButtons;
using vuskcomp::dsp::coefficientsFor;

void expectRelativelyNear (double actual, double expected, const char* what)
{
    // The voicing holds floats: 0.15f is 0.15 within 4e-8, so 1e-6 relative is ample and still
    // catches any wrong digit of a constant.
    EXPECT_NEAR (actual, expected, 1.0e-6 * std::abs (expected) + 1.0e-12) << what;
}

TEST (CompressorCoefficientsFor, RatioChoiceSetsTheModeConstants)
{
    // drive = factor * 1.1 * 0.075 / 10^((threshold + 6) / 20):
    //   normal: 0.0825 / 10^(-12 / 20) = 0.0825 * 3.981071706 = 0.3284384157
    //   ALL:    2.8 * 0.0825 / 10^(-14 / 20) = 0.231 * 5.011872336 = 1.157742510
    struct Case
    {
        int ratioIndex;
        bool allMode;
        double ratioMinusOne, kneeDb, thresholdDb, ratioCurve, drive, bias;
    };

    const Case cases[] = {
        { 0, false, 3.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 },  // 4:1
        { 1, false, 7.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 },  // 8:1
        { 2, false, 11.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 }, // 12:1
        { 3, false, 19.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 }, // 20:1
        { 4, true, 30.0, 1.0, -20.0, 0.30, 1.157742510, 0.112 },   // ALL: 31:1, 1 dB knee, 2 dB lower
        { 5, false, 19.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 }, // above ALL: the highest ratio
        { -3, false, 3.0, 10.0, -18.0, 0.15, 0.3284384157, 0.07 }, // below 0: the lowest ratio
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("ratioIndex " + std::to_string (tc.ratioIndex));
        Params p;
        p.ratioIndex = tc.ratioIndex;
        const auto c = coefficientsFor (p, rivov);

        EXPECT_EQ (c.allMode, tc.allMode);
        EXPECT_EQ (c.ratioMinusOne, tc.ratioMinusOne);
        EXPECT_EQ (c.kneeDb, tc.kneeDb);
        EXPECT_EQ (c.thresholdDb, tc.thresholdDb);
        expectRelativelyNear (c.ratioCurve, tc.ratioCurve, "ratioCurve");
        expectRelativelyNear (c.drive, tc.drive, "drive");
        expectRelativelyNear (c.bias, tc.bias, "bias");
    }

    EXPECT_EQ (allButtons, 4);
}

TEST (CompressorCoefficientsFor, InputOutputAndTrimSetTheGainTargets)
{
    // in = input - 18 - 6 dB; out = output, minus in when trimmed.
    struct Case
    {
        float inputDb, outputDb;
        bool trim;
        double inDb, outDb;
    };

    const Case cases[] = {
        { 24.0f, 0.0f, false, 0.0, 0.0 },
        { 24.0f, 0.0f, true, 0.0, 0.0 }, // unity input: trim changes nothing
        { 28.0f, 0.0f, true, 4.0, -4.0 },
        { 28.0f, 0.0f, false, 4.0, 0.0 }, // the default input
        { 60.0f, 12.0f, true, 36.0, -24.0 },
        { 0.0f, -24.0f, true, -24.0, 0.0 }, // trim raises when the input lowers
        { 50.0f, -6.5f, false, 26.0, -6.5 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("input " + std::to_string (tc.inputDb) + ", output " + std::to_string (tc.outputDb));
        Params p;
        p.inputDb = tc.inputDb;
        p.outputDb = tc.outputDb;
        p.autoTrim = tc.trim;
        const auto c = coefficientsFor (p, rivov);

        EXPECT_DOUBLE_EQ (c.inGainDbTarget, tc.inDb);
        EXPECT_DOUBLE_EQ (c.outGainDbTarget, tc.outDb);
    }
}

TEST (CompressorCoefficientsFor, BallisticsAndRateCoefficientsAt88200Hz)
{
    // exp (-1 / (fs * time)), fs = 88200; the release time is 450 ms times 0.6 + 0.8 program
    // (ALL: 0.6 + 1.2 program); the ALL attack is at most 50 us.
    constexpr double fs = 88200.0;

    EXPECT_NEAR (vuskcomp::dsp::attackCoefFor (fs, 450.0f, false), 0.9751194884, 1e-10);
    EXPECT_NEAR (vuskcomp::dsp::attackCoefFor (fs, 800.0f, false), 0.9859276192, 1e-10);
    EXPECT_NEAR (vuskcomp::dsp::attackCoefFor (fs, 800.0f, true), 0.7971141629, 1e-10); // acts as 50 us
    EXPECT_NEAR (vuskcomp::dsp::attackCoefFor (fs, 30.0f, true), 0.6852791885, 1e-10);  // under the limit

    EXPECT_NEAR (vuskcomp::dsp::releaseCoefFor (fs, 450.0f, 0.0, false, rivov), 0.9999580088, 1e-10); // 0.6
    EXPECT_NEAR (vuskcomp::dsp::releaseCoefFor (fs, 450.0f, 1.0, false, rivov), 0.9999820035, 1e-10); // 1.4
    EXPECT_NEAR (vuskcomp::dsp::releaseCoefFor (fs, 450.0f, 1.0, true, rivov), 0.9999860027, 1e-10);  // 1.8
    EXPECT_NEAR (vuskcomp::dsp::releaseCoefFor (fs, 450.0f, 0.5, true, rivov), 0.9999790042, 1e-10);  // 1.2

    EXPECT_NEAR (vuskcomp::dsp::onePoleCoefFor (fs, vuskcomp::dsp::gainSmoothingS), 0.9994332672, 1e-10); // 20 ms
    EXPECT_NEAR (vuskcomp::dsp::onePoleCoefFor (fs, vuskcomp::dsp::programRiseS), 0.9999773245, 1e-10);   // 0.5 s
    EXPECT_NEAR (vuskcomp::dsp::onePoleCoefFor (fs, vuskcomp::dsp::programFallS), 0.9999943311, 1e-10);   // 2 s
    EXPECT_NEAR (vuskcomp::dsp::dcCoefFor (fs), 0.9996438104, 1e-10);                                     // 1 - 2 pi 5 / fs
}

} // namespace
