#pragma once

#include "GainCurve.h"

namespace vuskcomp::dsp
{

/** A ballistics coefficient with the forms the solver needs of it. */
struct Ballistic final
{
    double coef, oneMinusCoef, inverseOfOneMinusCoef;

    static Ballistic of (double c) noexcept { return { c, 1.0 - c, 1.0 / (1.0 - c) }; }
};

/** Solves g = coef g0 - (1 - coef) S(L + g - T) with at most four Newton steps from g0, the
    last sample's gain; L - T is levelOverThreshold, k0 the knee already evaluated at g0, and
    over0 = g0 + S there. */
inline double solveGain (double g0, const Ballistic& ballistic, double levelOverThreshold, KneePoint k0, double over0,
                         const GainCurve& curve) noexcept
{
    const double coef = ballistic.coef;
    const double oneMinusCoef = ballistic.oneMinusCoef;

    // Newton's next step is at most |F''| / (2 F') * step^2, and F' >= 1 while |F''| is at
    // most (1 - coef) * S''max, with S''max = slope * (1 / W + 3 curve / 20) (in the knee,
    // where K'' = 1 / W and K <= W / 2; above it S'' is smaller).
    const double curvature = 0.5 * oneMinusCoef * curve.ratioMinusOne * (curve.inverseKneeDb + 3.0 * curve.curveOver20);
    const double pulled = coef * g0;

    // Below the knee S is 0 all the way from g0 (which is at most pulled) to pulled, so the
    // first step lands on the root exactly and the others stay there.
    if (2.0 * (levelOverThreshold + pulled) < -curve.kneeDb)
        return pulled;

    // The first step: at g0 the equation's left side, g - coef g0 + (1 - coef) S, is
    // (1 - coef)(g0 + S), and its slope 1 + (1 - coef) S'. Divided through by (1 - coef),
    // only one sum stands between the knee and the division.
    double delta = over0 / (ballistic.inverseOfOneMinusCoef + curve.amountSlopeAt (k0));
    double g = g0 - delta;

    // Once the steps left could move g by less than 1e-12 dB (a gain error of 1e-13)
    // they are skipped; the cost stays bounded by four steps.
    constexpr double negligibleStepDb = 1.0e-12;

    for (int step = 1; step < 4 && curvature * delta * delta >= negligibleStepDb; ++step)
    {
        const KneePoint kn = curve.kneeAt (levelOverThreshold + g);
        const double f = g - pulled + oneMinusCoef * curve.amountAt (kn);
        const double fPrime = 1.0 + oneMinusCoef * curve.amountSlopeAt (kn);
        delta = f / fPrime;
        g -= delta;
    }

    return g;
}

} // namespace vuskcomp::dsp
