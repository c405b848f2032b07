#pragma once

namespace vuskcomp::dsp
{

/** The soft knee K and its slope K' at one overshoot. */
struct KneePoint final
{
    double k;     // K(e), dB
    double slope; // K'(e)
};

/** The compression amount S and its slope S' at one overshoot. */
struct CurvePoint final
{
    double amount; // S(e), dB
    double slope;  // S'(e)
};

/** The gain computer's static curve: a soft knee of width W, and the compression amount
    S(e) = (ratio - 1) K(e) (1 + curve K(e) / 20), which grows with the overshoot e. */
struct GainCurve final
{
    double kneeDb, halfKneeDb, inverseKneeDb, inverseTwoKneeDb;
    double ratioMinusOne, curveOver20;

    // S and S' as polynomials of x = e + W / 2, the overshoot counted from the knee's foot:
    // in the knee S = x^2 (kneeAmount0 + kneeAmount2 x^2) and S' = x (kneeSlope0 + kneeSlope2 x^2);
    // above it S = e (ratioMinusOne + aboveAmount1 e) and S' = ratioMinusOne + aboveSlope1 e.
    double kneeAmount0, kneeAmount2, kneeSlope0, kneeSlope2, aboveAmount1, aboveSlope1;

    static GainCurve of (double kneeDb, double ratioMinusOne, double ratioCurve) noexcept
    {
        const double curveOver20 = ratioCurve / 20.0;
        const double growth = ratioMinusOne * curveOver20;
        return { kneeDb,
                 kneeDb * 0.5,
                 1.0 / kneeDb,
                 1.0 / (2.0 * kneeDb),
                 ratioMinusOne,
                 curveOver20,
                 ratioMinusOne / (2.0 * kneeDb),
                 growth / (4.0 * kneeDb * kneeDb),
                 ratioMinusOne / kneeDb,
                 growth / (kneeDb * kneeDb),
                 growth,
                 2.0 * growth };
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

    /** S and S' at the overshoot footDb - W / 2, the same values as amountAt and amountSlopeAt
        give (to rounding), from the polynomials of x that the gain solver's first step uses. */
    CurvePoint pointAtFoot (double footDb) const noexcept
    {
        const double x = footDb;
        const double e = x - halfKneeDb;
        const double xSquared = x * x;
        const double kneeAmount = xSquared * (kneeAmount0 + kneeAmount2 * xSquared);
        const double kneeSlope = x * (kneeSlope0 + kneeSlope2 * xSquared);
        const double aboveAmount = e * (ratioMinusOne + aboveAmount1 * e);
        const double aboveSlope = ratioMinusOne + aboveSlope1 * e;
        const bool inKnee = x <= kneeDb;
        const bool belowKnee = x < 0.0;
        const double amount = inKnee ? kneeAmount : aboveAmount;
        const double slope = inKnee ? kneeSlope : aboveSlope;
        return { belowKnee ? 0.0 : amount, belowKnee ? 0.0 : slope };
    }
};

} // namespace vuskcomp::dsp
