#pragma once

#include "GainCurve.h"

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

/** Solves g = coef g0 - (1 - coef) S(L + g - T) with at most four Newton steps from g0, the
    last sample's gain; L - T is levelOverThreshold and p0 holds S and S' at g0. The
    coefficient is the attack's where g0 + S > 0 there (the gain must fall), the release's
    otherwise. */
inline double solveGain (double g0, const Ballistic& attack, const Ballistic& release, double levelOverThreshold, CurvePoint p0,
                         const GainCurve& curve) noexcept
{
    const double over0 = g0 + p0.amount;
    const Ballistic& ballistic = over0 > 0.0 ? attack : release;
    const double pulled = ballistic.coef * g0;

    // Below the knee S is 0 all the way from g0 (which is at most pulled) to pulled, so the
    // root is pulled itself.
    if (2.0 * (levelOverThreshold + pulled) < -curve.kneeDb)
        return pulled;

    // The first step: at g0 the equation's left side, g - coef g0 + (1 - coef) S, is
    // (1 - coef)(g0 + S), and its slope 1 + (1 - coef) S'. Divided through by (1 - coef),
    // only one sum stands between the curve and the division.
    const double delta = over0 / (ballistic.inverseOfOneMinusCoef + p0.slope);
    const double curvature = ballistic.oneMinusCoef * halfCurvatureBound (curve);

    if (curvature * delta * delta >= negligibleStepDb)
        return refineGain (g0 - delta, delta, ballistic, pulled, levelOverThreshold, curvature, curve);

    return g0 - delta;
}

} // namespace vuskcomp::dsp
