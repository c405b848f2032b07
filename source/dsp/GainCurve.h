#pragma once

namespace vuskcomp::dsp
{

/** The soft knee K and its slope K' at one overshoot. */
struct KneePoint final
{
    double k;     // K(e), dB
    double slope; // K'(e)
};

/** The gain computer's static curve: a soft knee of width W, and the compression amount
    S(e) = (ratio - 1) K(e) (1 + curve K(e) / 20), which grows with the overshoot e. */
struct GainCurve final
{
    double kneeDb, halfKneeDb, inverseKneeDb, inverseTwoKneeDb;
    double ratioMinusOne, curveOver20;

    static GainCurve of (double kneeDb, double ratioMinusOne, double ratioCurve) noexcept
    {
        return { kneeDb, kneeDb * 0.5, 1.0 / kneeDb, 1.0 / (2.0 * kneeDb), ratioMinusOne, ratioCurve / 20.0 };
    }

    /** Below the knee 0, above it e itself, in between (e + W / 2)^2 / (2 W). */
    KneePoint kneeAt (double overshootDb) const noexcept
    {
        const double e = overshootDb;

        if (e + e < -kneeDb)
            return { 0.0, 0.0 };

        if (e + e > kneeDb)
            return { e, 1.0 };

        const double x = e + halfKneeDb;
        return { x * x * inverseTwoKneeDb, x * inverseKneeDb };
    }

    /** S, in dB. */
    double amountAt (KneePoint kn) const noexcept { return ratioMinusOne * kn.k * (1.0 + curveOver20 * kn.k); }

    /** S'. */
    double amountSlopeAt (KneePoint kn) const noexcept
    {
        return ratioMinusOne * kn.slope * (1.0 + 2.0 * curveOver20 * kn.k);
    }
};

} // namespace vuskcomp::dsp
