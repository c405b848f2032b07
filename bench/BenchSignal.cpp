/*
 * Synthesises a repeatable stereo test signal, decaying noise bursts over a 55 Hz sine, whose
 * fixed random seed gives every run the same samples.
 */
#include "BenchSignal.h"

#include <cmath>

namespace vuskcomp::bench
{

juce::AudioBuffer<float> makeProgramme (double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (42);
    const float burstLevels[] { 0.9f, 0.25f, 0.6f, 0.05f };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        // Eight bursts a second cycle through the four levels: t = 0.3 gives burst 2, level 0.6,
        // 0.05 s into its decay.
        const auto burst = (int) (t * 8.0);
        const auto envelope = std::exp (-std::fmod (t, 0.125) / 0.04);
        const auto level = burstLevels[burst % 4] * (float) envelope;
        const auto bass = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);

        buffer.setSample (0, i, bass + level * (2.0f * random.nextFloat() - 1.0f));
        buffer.setSample (1, i, bass + level * (2.0f * random.nextFloat() - 1.0f));
    }

    return buffer;
}

} // namespace vuskcomp::bench
