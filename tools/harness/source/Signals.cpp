/*
 * Makes the buffers that go in as test input and measures the buffers that come out. Each
 * generator returns a new buffer by value, while addNonFiniteBurst overwrites part of one that
 * exists already. The longer scan walks one channel after another and folds them all into a single
 * Scan, which describe puts into words. Positions and ranges are used as given, so the caller
 * keeps them inside the buffer.
 */
#include "Signals.h"

#include <cmath>
#include <limits>

namespace vuskcomp::harness::signals
{
juce::AudioBuffer<float> silence (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A new AudioBuffer has undefined contents, so this call is what makes it silent; impulse
    // relies on it too.
    buffer.clear();
    return buffer;
}

juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    // One generator fills channel 0 completely before channel 1, so the channels differ and
    // channel 1's values also depend on numSamples. nextFloat lies in [0, 1): 0.75 becomes 0.5
    // times the amplitude.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

juce::AudioBuffer<float> square (int numChannels, int numSamples, double sampleRate, double frequencyHz,
                                 float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const auto period = sampleRate / frequencyHz;

    for (int i = 0; i < numSamples; ++i)
    {
        // Taking the phase from the index keeps rounding errors from adding up. At 48000 Hz and
        // 1000 Hz the period is 48: samples 0 to 23 are positive, 24 to 47 negative.
        const auto phase = std::fmod ((double) i, period) / period;
        const auto value = phase < 0.5 ? amplitude : -amplitude;

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, value);
    }

    return buffer;
}

juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position, float amplitude)
{
    auto buffer = silence (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, position, amplitude);

    return buffer;
}

void addNonFiniteBurst (juce::AudioBuffer<float>& buffer, int start, int length)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    // Adding ch shifts the cycle, so channel 0 starts with NaN and channel 1 with +Inf.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, start + i, values[(i + ch) % 3]);
}

Scan scan (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    Scan s;
    double sumOfSquares = 0.0;
    int numFinite = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = start; i < start + numSamples; ++i)
        {
            const auto x = data[i];

            if (! std::isfinite (x))
            {
                ++s.numNonFinite;
                // The -1 start value has to be replaced by the first hit, as a plain minimum would
                // keep it. With hits at 50 on channel 0 and 20 on channel 1, the range ends as 20
                // to 50.
                s.firstNonFinite = s.firstNonFinite < 0 ? i : juce::jmin (s.firstNonFinite, i);
                s.lastNonFinite = juce::jmax (s.lastNonFinite, i);
                // One NaN or infinity in the sum would spoil the RMS of all the other samples.
                continue;
            }

            if (std::fpclassify (x) == FP_SUBNORMAL)
                ++s.numSubnormal;

            s.peak = juce::jmax (s.peak, std::abs (x));
            sumOfSquares += (double) x * x;
            ++numFinite;
        }
    }

    // The mean covers finite samples only; with none, the test avoids 0 / 0.
    s.rms = numFinite > 0 ? std::sqrt (sumOfSquares / numFinite) : 0.0;
    return s;
}

Scan scan (const juce::AudioBuffer<float>& buffer) { return scan (buffer, 0, buffer.getNumSamples()); }

juce::String describe (const Scan& s)
{
    juce::String text;
    text << s.numNonFinite << " non-finite";

    if (s.numNonFinite > 0)
        text << " (samples " << s.firstNonFinite << ".." << s.lastNonFinite << ")";

    text << ", " << s.numSubnormal << " subnormal, peak " << juce::String (s.peak, 4) << ", rms "
         << juce::String (s.rms, 5);
    return text;
}
} // namespace vuskcomp::harness::signals
