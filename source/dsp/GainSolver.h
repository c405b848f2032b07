#pragma once

#include "GainCurve.h"

#include <algorithm>

namespace vuskcomp::dsp
{

/** Once Newton's next step could move g by less than this (a gain error of 1e-13), the
    steps stop. */
inline constexpr double negligibleStepDb = 1.0e-12;

/** A ballistics coefficient with the forms the solver needs of it. */
struct Ballistic final
{
    double coef, oneMinusCoef, inverseOfOneMinusCoef;

    static Ballistic of (double c) noexcept { return { c, 1.0 - c, 1.0 / (1.0 - c) }; }
};

/** Newton's next step is at most |F''| / (2 F') * step^2, and F' >= 1 while |F''| is at most
    (1 - coef) * S''max, with S''max = slope * (1 / W + 3 curve / 20) (in the knee, where
    K'' = 1 / W and K <= W / 2; above it S'' is smaller). This is S''max / 2. */
inline double halfCurvatureBound (const GainCurve& curve) noexcept
{
    return 0.5 * curve.ratioMinusOne * (curve.inverseKneeDb + 3.0 * curve.curveOver20);
}

/** The steps after the first: at most three, until the next one is negligible. Rarely
    needed, so kept out of the common path. */
[[gnu::noinline]] inline double refineGain (double g, double delta, const Ballistic& ballistic, double pulled,
                                            double levelOverThreshold, double curvature, const GainCurve& curve) noexcept
{
    for (int step = 1; step < 4 && curvature * delta * delta >= negligibleStepDb; ++step)
    {
        const KneePoint kn = curve.kneeAt (levelOverThreshold + g);
        const double f = g - pulled + ballistic.oneMinusCoef * curve.amountAt (kn);
        const double fPrime = 1.0 + ballistic.oneMinusCoef * curve.amountSlopeAt (kn);
        delta = f / fPrime;
        g -= delta;
    }

    return g;
}

/** Newton's first step has moved g0 by delta: further steps where they are not negligible.
    Without them the gain needs no clamp at 0: with S, S' >= 0 and 1 / (1 - coef) >= 1 the step
    ends between g0 and 0 or below g0, in exact arithmetic and after rounding. */
inline double finishGain (double g0, double delta, const Ballistic& ballistic, double levelOverThreshold, const GainCurve& curve) noexcept
{
    const double curvature = ballistic.oneMinusCoef * halfCurvatureBound (curve);

    if (curvature * delta * delta >= negligibleStepDb)
        return std::min (refineGain (g0 - delta, delta, ballistic, ballistic.coef * g0, levelOverThreshold, curvature, curve), 0.0);

    return g0 - delta;
}

/** The general form of solveGain, for the rare samples whose last gain lies below the knee
    while the root does not: the first step from the curve's point p0 at g0. */
[[gnu::noinline]] inline double solveGainAcrossKneeFoot (double g0, const Ballistic& attack, const Ballistic& release,
                                                         double levelOverThreshold, CurvePoint p0, const GainCurve& curve) noexcept
{
    const double over0 = g0 + p0.amount;
    const Ballistic& ballistic = over0 > 0.0 ? attack : release;
    return std::min (finishGain (g0, over0 / (ballistic.inverseOfOneMinusCoef + p0.slope), ballistic, levelOverThreshold, curve), 0.0);
}

/** A solved gain, an upper bound of it that needs g0 alone, coef g0 with the coefficient that
    solved it (the root lies below coef g0, since S, S' >= 0), and a lower bound. */
struct GainStep final
{
    double gainDb, ceilingDb, floorDb;

    /** A gain known exactly, its own bounds. */
    static GainStep exactly (double g) noexcept { return { g, g, g }; }
};

/** A lower bound of the root that needs g0 and over0 = g0 + S at g0 alone: g0 itself where the
    gain rises (the release's), and coef g0 - (1 - coef) S(g0) = g0 - (1 - coef) over0 where it
    falls, since S only shrinks as g falls. */
inline double floorOfRoot (double g0, double over0, const Ballistic& ballistic) noexcept
{
    return over0 > 0.0 ? g0 - ballistic.oneMinusCoef * over0 : g0;
}

/** Newton's first step from g0, over0 / denominator with over0 = g0 + S and denominator
    1 / (1 - coef) + S' at g0, the further steps where needed, and the bounds of the root. */
inline GainStep firstStep (double g0, double over0, double denominator, const Ballistic& ballistic, double levelOverThreshold,
                           const GainCurve& curve) noexcept
{
    return { finishGain (g0, over0 / denominator, ballistic, levelOverThreshold, curve), ballistic.coef * g0, floorOfRoot (g0, over0, ballistic) };
}

/** The release's Newton step in the knee without its division. There the step is
    a / (1 + y) with a = (1 - coef) (g0 + S) and y = (1 - coef) S', and y is tiny for any
    usual release (1e-4 at the defaults), so a (1 - y + y^2) leaves out less than |a| y^3.
    Its chain from g0 to the gain is two products and two sums shorter than the division's.
    The coefficients of S and S' come multiplied by 1 - coef, so that a and y need no
    product of their own. */
struct SeriesRelease final
{
    double oneMinusCoef, amount0, amount2, slope0, slope2;

    static SeriesRelease of (const GainCurve& curve, const Ballistic& release) noexcept
    {
        const double c = release.oneMinusCoef;
        return { c, c * curve.kneeAmount0, c * curve.kneeAmount2, c * curve.kneeSlope0, c * curve.kneeSlope2 };
    }
};

/** What the series may leave out of a step, in dB: far below the steps' own target. */
inline constexpr double seriesErrorDb = 1.0e-14;

/** Whether the series stays within seriesErrorDb for every release step in the knee of a pass
    whose releases pull at most oneMinusCoef (the fastest, at an empty program memory) and
    whose gains stay within gainBoundDb of 0. In a release g0 <= g0 + S <= 0, so |a| is at most
    oneMinusCoef gainBoundDb; in the knee S' is largest at its top. */
inline bool seriesReleaseIsExact (double oneMinusCoef, double gainBoundDb, const GainCurve& curve) noexcept
{
    const double w = curve.kneeDb;
    const double yMax = oneMinusCoef * (curve.kneeSlope0 * w + curve.kneeSlope2 * w * w * w);
    return oneMinusCoef * gainBoundDb * yMax * yMax * yMax <= seriesErrorDb;
}

/** The first step of a release in the knee by the series, then as firstStep. */
inline GainStep seriesReleaseStep (double g0, double x, double xSquared, const SeriesRelease& series, const Ballistic& release,
                                   double levelOverThreshold, const GainCurve& curve) noexcept
{
    const double a = (series.oneMinusCoef * g0 + series.amount0 * x * x) + series.amount2 * xSquared * xSquared;
    const double y = series.slope0 * x + series.slope2 * x * xSquared;
    const double delta = a * ((1.0 - y) + y * y);
    return { finishGain (g0, delta, release, levelOverThreshold, curve), release.coef * g0, g0 };
}

/** Whether the level lies below the knee at the release's pull even from the highest gain the
    last sample can have reached, given the highest level over the threshold in force this
    sample can have. Then the root is the release's pull, as solveGain finds too. Decided
    from the last sample's ceiling, long before its gain is known: where the level moves in
    and out of this region at random, a mispredicted branch on it costs little, while one on
    the last gain itself stalls the chain from one sample to the next. */
inline bool surelyBelowKnee (double levelOverThresholdCeiling, double gainCeilingDb, const Ballistic& release, const GainCurve& curve) noexcept
{
    return 2.0 * (levelOverThresholdCeiling + release.coef * gainCeilingDb) < -curve.kneeDb;
}

/** Whether the overshoot at g0 lies at most at the knee's top even from the highest gain and
    threshold drop this sample can have; decided early, as surelyBelowKnee. */
inline bool surelyNotAboveKnee (double levelOverThresholdCeiling, double gainCeilingDb, const GainCurve& curve) noexcept
{
    return 2.0 * (levelOverThresholdCeiling + gainCeilingDb) <= curve.kneeDb;
}

/** Whether it lies above the knee's top even from the lowest gain and threshold drop. */
inline bool surelyAboveKnee (double levelOverThresholdFloor, double gainFloorDb, const GainCurve& curve) noexcept
{
    return 2.0 * (levelOverThresholdFloor + gainFloorDb) > curve.kneeDb;
}

/** Where the overshoot at g0 lies, if the caller knows it before g0 is known. */
enum class KnownRegion
{
    none,     // anywhere
    notAbove, // at most the knee's top
    aboveKnee // above the knee's top
};

/** Solves g = coef g0 - (1 - coef) S(L + g - T) for g <= 0 with at most four Newton steps from
    g0 <= 0, the last sample's gain; L - T is levelOverThreshold and footDb the overshoot at g0
    counted from the knee's foot. The coefficient is the attack's where g0 + S > 0 there (the
    gain must fall), the release's otherwise.

    This is the chain from one sample's gain to the next, so the step is written for a short
    one: the regions are branches (the level rarely changes region from one sample to the next
    as often as a select would cost), and in the knee S and S' are sums of two products each,
    S = k0 x^2 + k2 x^4 and S' = k0' x + k2' x^3, with g0 and 1 / (1 - coef) added into the
    shorter product first. A region the caller knew early needs no branch on g0. */
template <KnownRegion known = KnownRegion::none, bool releaseBySeries = false>
inline GainStep solveGain (double g0, const Ballistic& attack, const Ballistic& release, const SeriesRelease& series,
                           double levelOverThreshold, double footDb, const GainCurve& curve) noexcept
{
    // Below the knee at the release's pull, S is 0 all the way from g0 (which is at most
    // pulled) to pulled, so g0 + S <= 0 picks the release and the root is pulled itself.
    const double pulled = release.coef * g0;
    const double x = footDb;

    // Above the knee's top at g0 it is above at the pull too, which is at least g0.
    if constexpr (known != KnownRegion::aboveKnee)
    {
        if (2.0 * (levelOverThreshold + pulled) < -curve.kneeDb)
            return GainStep::exactly (pulled);

        // There g0 + S = g0 <= 0: the release's, whose root is never below g0.
        if (x < 0.0)
            return { solveGainAcrossKneeFoot (g0, attack, release, levelOverThreshold, curve.pointAtFoot (x), curve), pulled, g0 };
    }

    if (known == KnownRegion::notAbove || (known == KnownRegion::none && x <= curve.kneeDb))
    {
        const double xSquared = x * x;
        const double over0 = (g0 + curve.kneeAmount0 * x * x) + curve.kneeAmount2 * xSquared * xSquared;

        if constexpr (releaseBySeries)
            if (! (over0 > 0.0))
                return seriesReleaseStep (g0, x, xSquared, series, release, levelOverThreshold, curve);

        const Ballistic& ballistic = over0 > 0.0 ? attack : release;
        const double denominator = (ballistic.inverseOfOneMinusCoef + curve.kneeSlope0 * x) + curve.kneeSlope2 * x * xSquared;
        return firstStep (g0, over0, denominator, ballistic, levelOverThreshold, curve);
    }

    const double e = x - curve.halfKneeDb;
    const double over0 = g0 + e * (curve.ratioMinusOne + curve.aboveAmount1 * e);
    const Ballistic& ballistic = over0 > 0.0 ? attack : release;
    const double denominator = ballistic.inverseOfOneMinusCoef + (curve.ratioMinusOne + curve.aboveSlope1 * e);
    return firstStep (g0, over0, denominator, ballistic, levelOverThreshold, curve);
}

/** solveGain with the release's division in the knee, for callers without a series. */
template <KnownRegion known = KnownRegion::none>
inline GainStep solveGain (double g0, const Ballistic& attack, const Ballistic& release, double levelOverThreshold, double footDb,
                           const GainCurve& curve) noexcept
{
    return solveGain<known> (g0, attack, release, SeriesRelease {}, levelOverThreshold, footDb, curve);
}

} // namespace vuskcomp::dsp
