#pragma once

namespace vuskcomp::dsp
{

/** One channel's 5 Hz DC blocker, z[i] = pole z[i - 1] + s[i] - s[i - 1]. */
struct DcBlocker final
{
    double dcIn = 0.0;  // s[i - 1]
    double dcOut = 0.0; // z[i - 1]

    double process (double s, double pole) noexcept
    {
        const double z = pole * dcOut + (s - dcIn);
        dcIn = s;
        dcOut = z;
        return z;
    }

    struct Pair
    {
        double first, second;
    };

    /** Two samples at once: the second output comes straight from the state before the
        pair, which halves the chain from sample to sample. */
    Pair processPair (double sA, double sB, double pole, double poleSquared) noexcept
    {
        const double xA = sA - dcIn;
        const Pair z { pole * dcOut + xA, poleSquared * dcOut + (pole * xA + (sB - sA)) };
        dcIn = sB;
        dcOut = z.second;
        return z;
    }
};

} // namespace vuskcomp::dsp
