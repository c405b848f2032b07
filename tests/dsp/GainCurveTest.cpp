#include "ReferenceCompressor.h"
#include "dsp/GainCurve.h"

#include <gtest/gtest.h>

#include <cmath>

// The curve evaluated from the knee's foot must give the compression amount and its slope as
// the definition does, in all three regions and across both edges of the knee.
namespace
{
using vuskcomp::dsp::GainCurve;
using vuskcomp::dsp::reference::ReferenceCurve;

TEST (GainCurve, PointAtFootMatchesTheDefinitionInEveryRegion)
{
    // The normal modes' knee with the gentlest and the steepest ratio, and ALL mode's.
    const ReferenceCurve curves[] = { { 10.0, 3.0, 0.15 }, { 10.0, 19.0, 0.15 }, { 1.0, 30.0, 0.3 } };
    const double overshootsDb[] = { -40.0, -5.0001, -5.0, -4.9999, -2.5, -0.5, -1.0e-7, 0.0, 0.3, 0.4999, 0.5,
                                    0.5001, 2.5, 4.9999, 5.0, 5.0001, 12.0, 60.0 };

    for (const auto& d : curves)
    {
        const auto curve = GainCurve::of (d.knee, d.slope, d.curve);

        for (const double e : overshootsDb)
        {
            const auto p = curve.pointAtFoot (e + d.knee / 2.0);
            const double amount = d.amount (e), slope = d.amountSlope (e);
            EXPECT_NEAR (p.amount, amount, 1.0e-12 * std::abs (amount) + 1.0e-12) << "knee " << d.knee << ", ratio - 1 " << d.slope << ", e " << e;
            EXPECT_NEAR (p.slope, slope, 1.0e-12 * std::abs (slope) + 1.0e-12) << "knee " << d.knee << ", ratio - 1 " << d.slope << ", e " << e;
        }
    }
}
} // namespace
