#include "ReferenceCompressor.h"
#include "dsp/GainSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// The solver's first step from the knee's foot, with its region branches and early stop, must
// land where four plain Newton steps from the definition land: below the knee, across its
// foot, inside it, above it, falling (attack) and rising (release), told the region or not;
// and the bounds it hands the next sample must hold the gain.
namespace
{
using vuskcomp::dsp::Ballistic;
using vuskcomp::dsp::GainCurve;
using vuskcomp::dsp::KnownRegion;
using vuskcomp::dsp::reference::ReferenceCurve;

TEST (GainSolver, LandsWhereFourPlainNewtonStepsLand)
{
    const ReferenceCurve curves[] = { { 10.0, 3.0, 0.15 }, { 10.0, 19.0, 0.15 }, { 1.0, 30.0, 0.3 } };
    // Attack and release pairs: the default settings at 96 kHz, and fast ones whose steps are
    // large enough to need more than one Newton step.
    const std::pair<double, double> ballistics[] = { { 0.97711, 0.99996 }, { 0.5, 0.9 } };
    const double lastGainsDb[] = { 0.0, -0.25, -3.0, -9.5, -20.0, -45.0 };
    const double thresholdDb = -18.0;
    int differentRegions = 0;

    for (const auto& d : curves)
    {
        const auto curve = GainCurve::of (d.knee, d.slope, d.curve);

        for (const auto& coefs : ballistics)
        {
            const double attackCoef = coefs.first, releaseCoef = coefs.second;
            const auto attack = Ballistic::of (attackCoef), release = Ballistic::of (releaseCoef);

            for (const double g0 : lastGainsDb)
            {
                // Levels in steps that do not divide the knee, so that the foot falls between them.
                for (double level = thresholdDb - 40.0; level < thresholdDb + 70.0; level += 0.37)
                {
                    const double levelOverThreshold = level - thresholdDb;
                    const double foot = levelOverThreshold + d.knee / 2.0 + g0;
                    const auto mine = solveGain (g0, attack, release, levelOverThreshold, foot, curve);
                    const double plain = d.solveGain (g0, level, thresholdDb, attackCoef, releaseCoef);
                    const auto where = [&] {
                        std::ostringstream s;
                        s << "knee " << d.knee << ", ratio - 1 " << d.slope << ", coefs " << attackCoef << "/" << releaseCoef << ", g0 " << g0
                          << ", level over threshold " << levelOverThreshold;
                        return s.str();
                    };

                    EXPECT_NEAR (mine.gainDb, plain, 1.0e-9 + 1.0e-12 * std::abs (plain)) << where();
                    EXPECT_LE (mine.gainDb, 0.0) << where();
                    // The bounds hold the gain, and the early decisions they serve are never wrong.
                    EXPECT_LE (plain, mine.ceilingDb + 1.0e-12) << where();
                    EXPECT_GE (plain, mine.floorDb - 1.0e-12) << where();
                    const auto known = foot <= d.knee ? vuskcomp::dsp::solveGain<KnownRegion::notAbove> (g0, attack, release, levelOverThreshold, foot, curve)
                                                      : vuskcomp::dsp::solveGain<KnownRegion::aboveKnee> (g0, attack, release, levelOverThreshold, foot, curve);
                    EXPECT_EQ (known.gainDb, mine.gainDb) << where();
                    if (surelyBelowKnee (levelOverThreshold, g0, release, curve))
                    {
                        EXPECT_NEAR (plain, releaseCoef * g0, 1.0e-12) << where();
                    }

                    // The last gain below the knee's foot but the root in the knee: the rare path.
                    if (foot < 0.0 && 2.0 * (levelOverThreshold + releaseCoef * g0) >= -d.knee)
                        ++differentRegions;
                }
            }
        }
    }

    EXPECT_GT (differentRegions, 0) << "no case crossed the knee's foot";
}
// Where the check admits the release's series, its steps land on the division's within what
// the series may leave out; where the series would leave out more, the check refuses it.
TEST (GainSolver, ReleaseSeriesMatchesTheDivisionWhereverItIsAdmitted)
{
    using vuskcomp::dsp::SeriesRelease;
    const ReferenceCurve curves[] = { { 10.0, 3.0, 0.15 }, { 10.0, 7.0, 0.15 }, { 10.0, 19.0, 0.15 }, { 1.0, 30.0, 0.3 } };
    // Releases from the defaults' at 96 kHz to a fast one at 44.1 kHz.
    const double releaseCoefs[] = { 0.99996, 0.9995, 0.99, 0.9 };
    const double lastGainsDb[] = { -0.25, -3.0, -9.5, -20.0, -45.0 };
    const double thresholdDb = -18.0;
    const auto attack = Ballistic::of (0.97711);
    int admitted = 0, refused = 0;

    for (const auto& d : curves)
    {
        const auto curve = GainCurve::of (d.knee, d.slope, d.curve);

        for (const double releaseCoef : releaseCoefs)
        {
            const auto release = Ballistic::of (releaseCoef);
            const auto series = SeriesRelease::of (curve, release);

            for (const double g0 : lastGainsDb)
            {
                if (! vuskcomp::dsp::seriesReleaseIsExact (release.oneMinusCoef, -g0, curve))
                {
                    ++refused;
                    continue;
                }

                for (double level = thresholdDb - 40.0; level < thresholdDb + 70.0; level += 0.37)
                {
                    const double levelOverThreshold = level - thresholdDb;
                    const double foot = levelOverThreshold + d.knee / 2.0 + g0;
                    const auto bySeries = vuskcomp::dsp::solveGain<KnownRegion::none, true> (g0, attack, release, series, levelOverThreshold, foot, curve);
                    const auto byDivision = solveGain (g0, attack, release, levelOverThreshold, foot, curve);

                    EXPECT_NEAR (bySeries.gainDb, byDivision.gainDb, vuskcomp::dsp::seriesErrorDb + 1.0e-15 * std::abs (g0))
                        << "knee " << d.knee << ", ratio - 1 " << d.slope << ", release " << releaseCoef << ", g0 " << g0 << ", level over threshold "
                        << levelOverThreshold;
                    EXPECT_LE (bySeries.gainDb, 0.0);
                    EXPECT_EQ (bySeries.ceilingDb, byDivision.ceilingDb);
                    EXPECT_EQ (bySeries.floorDb, byDivision.floorDb);
                    ++admitted;
                }
            }
        }
    }

    // The defaults' release admits it at every gain; the fastest at ratio 20 at none.
    EXPECT_GT (admitted, 0);
    EXPECT_GT (refused, 0);
    EXPECT_TRUE (vuskcomp::dsp::seriesReleaseIsExact (1.0 - 0.99996, 45.0, GainCurve::of (10.0, 3.0, 0.15)));
    EXPECT_FALSE (vuskcomp::dsp::seriesReleaseIsExact (1.0 - 0.9, 0.25, GainCurve::of (10.0, 19.0, 0.15)));
}
} // namespace
