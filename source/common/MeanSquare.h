#pragma once

namespace vuskcomp::common
{

/** The mean of the squares of numSamples samples (0 for none), for the output meter.

    Eight running sums instead of one: the compiler keeps them in vector registers, where a
    single sum would make every addition wait for the one before. In float, each of the
    eight sums is off by at most its length times float's epsilon (3e-5 of the power for a
    4096-sample block, 0.0001 dB), far below what a meter shows. */
inline float meanSquare (const float* samples, int numSamples) noexcept
{
    constexpr int lanes = 8;
    float sums[lanes] {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            sums[lane] += samples[i + lane] * samples[i + lane];

    for (int lane = 0; i < numSamples; ++i, ++lane)
        sums[lane] += samples[i] * samples[i];

    float total = 0.0f;

    for (const auto sum : sums)
        total += sum;

    return numSamples > 0 ? total / (float) numSamples : 0.0f;
}
} // namespace vuskcomp::common
