/*
 * Gathers level figures from a render piece by piece. Only sums, counts and peaks are stored, and
 * averages are worked out on request, so pieces of unequal length are weighted correctly.
 * Non-finite samples stay out of both the sum of squares and its divisor.
 */
#include "RenderStats.h"

#include <cmath>

namespace vuskcomp::render
{

void SignalStats::add (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch, startSample);
        double sum = 0.0;
        int finite = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
                continue;

            const auto magnitude = std::abs (samples[i]);
            sum += (double) samples[i] * (double) samples[i];
            peak = juce::jmax (peak, magnitude);
            numOverFullScale += magnitude > 1.0f ? 1 : 0;
            ++finite;
        }

        sumOfSquares += sum;
        numValues += finite;
        numNonFinite += numSamples - finite;
    }
}

double SignalStats::getRms() const noexcept
{
    return numValues > 0 ? std::sqrt (sumOfSquares / (double) numValues) : 0.0;
}

double SignalStats::toDecibels (double gain) noexcept
{
    // A gain of 1e-10 is exactly -200 dB, so the floor meets the curve without a jump.
    return gain > 1.0e-10 ? 20.0 * std::log10 (gain) : -200.0;
}

void GainReductionStats::add (float gainReductionDb, int numSamplesInBlock) noexcept
{
    peakDb = juce::jmax (peakDb, gainReductionDb);
    // 6 dB over 100 samples and 0 dB over 300 average to 1.5 dB, not 3.
    weightedSum += (double) gainReductionDb * numSamplesInBlock;
    numSamples += numSamplesInBlock;
}

} // namespace vuskcomp::render
