/*
 * Builds a stereo drum loop by adding short hits to a silent buffer. makeDemoSignal() steps
 * through eighth notes and picks the drums for each; a drum hands addHit() a formula for its left
 * and right value at a given time, and addHit() fades it and mixes it in. Snare and hats draw from
 * one random generator with a fixed seed, so changing the order of the hits changes the samples.
 */
#include "DemoSignal.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
constexpr double twoPi = 6.283185307179586;

/** Adds one hit starting at startSample; voice(t) gives the left and right sample at t seconds. */
template <typename Voice>
void addHit (juce::AudioBuffer<float>& buffer, double sampleRate, int startSample, double lengthSeconds, Voice&& voice)
{
    const auto length = juce::roundToInt (lengthSeconds * sampleRate);
    const auto fadeLength = juce::roundToInt (0.01 * sampleRate); // no click where a hit is cut off
    const auto end = juce::jmin (buffer.getNumSamples(), startSample + length);

    for (int i = startSample; i < end; ++i)
    {
        const auto [left, right] = voice ((i - startSample) / sampleRate);
        // The fade counts back from the hit's full length, even if the buffer ends sooner. At
        // 48000 Hz it covers 480 samples, the last at 1/480.
        const auto fade = (float) juce::jmin (1.0, (startSample + length - i) / (double) fadeLength);
        buffer.addSample (0, i, fade * (float) left);
        buffer.addSample (1, i, fade * (float) right);
    }
}

struct Pair
{
    double left, right;
};

void addKick (juce::AudioBuffer<float>& buffer, double sampleRate, int start)
{
    // The phase is the integral of 48 + 102 * exp(-t / 0.03) Hz, which makes the pitch glide
    // smoothly.
    addHit (buffer, sampleRate, start, 0.6, [] (double t) {
        // A falling sine sweep, 150 Hz down towards 48 Hz, with a click on top.
        const auto phase = twoPi * (48.0 * t + (150.0 - 48.0) * 0.03 * (1.0 - std::exp (-t / 0.03)));
        const auto v = 0.65 * std::sin (phase) * std::exp (-t / 0.16) + 0.15 * std::exp (-t / 0.002);
        return Pair { v, v };
    });
}

void addSnare (juce::AudioBuffer<float>& buffer, double sampleRate, int start, juce::Random& random)
{
    addHit (buffer, sampleRate, start, 0.3, [&random] (double t) {
        const auto body = 0.3 * std::sin (twoPi * 185.0 * t) * std::exp (-t / 0.05);
        const auto rattle = std::exp (-t / 0.07);
        // Separate draws for left and right widen the noise; braces fix their order.
        return Pair { body + 0.28 * rattle * (2.0 * random.nextDouble() - 1.0),
                      body + 0.28 * rattle * (2.0 * random.nextDouble() - 1.0) };
    });
}

void addHat (juce::AudioBuffer<float>& buffer, double sampleRate, int start, juce::Random& random, double level)
{
    // Lives outside the lambda because each call needs the noise of the call before.
    double previous = 0.0;
    addHit (buffer, sampleRate, start, 0.06, [&random, &previous, level] (double t) {
        // Differenced noise: a crude high-pass that leaves the hiss.
        const auto noise = 2.0 * random.nextDouble() - 1.0;
        const auto v = level * (noise - previous) * std::exp (-t / 0.015);
        previous = noise;
        return Pair { 0.7 * v, v }; // hats a little to the right
    });
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, juce::roundToInt (demoSeconds * sampleRate));
    buffer.clear();

    juce::Random random (20240917);
    const auto eighth = 0.25 * sampleRate; // 120 BPM
    // Four eighths a second for 4 seconds give 16 steps, two bars of eight.
    const auto numEighths = (int) (demoSeconds * 4.0);

    for (int step = 0; step < numEighths; ++step)
    {
        const auto start = juce::roundToInt (step * eighth);
        const auto inBar = step % 8;

        if (inBar == 0 || inBar == 3 || inBar == 5)
            addKick (buffer, sampleRate, start);

        if (inBar == 2 || inBar == 6)
            addSnare (buffer, sampleRate, start, random);

        addHat (buffer, sampleRate, start, random, inBar % 2 == 0 ? 0.12 : 0.07);
    }

    return buffer;
}

} // namespace vuskcomp::render
