#include "SampleStreams.h"

#include <cmath>

namespace vuskcomp::render
{

bool ReaderSource::read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples)
{
    return reader.read (&dest, 0, numSamples, startSample, true, dest.getNumChannels() > 1);
}

bool BufferSource::read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples)
{
    if (startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return false;

    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
        dest.copyFrom (ch, 0, buffer, juce::jmin (ch, buffer.getNumChannels() - 1), (int) startSample, numSamples);

    return true;
}

int WriterSink::toLeftAlignedInt (float sample, int bitsPerSample, bool& clipped) noexcept
{
    const auto scale = (double) (1LL << (bitsPerSample - 1));
    const auto rounded = std::isnan (sample) ? 0.0 : std::round ((double) sample * scale);
    const auto value = juce::jlimit (-scale, scale - 1.0, rounded);
    clipped = ! juce::exactlyEqual (value, rounded);
    return (int) ((juce::int64) value * (1LL << (32 - bitsPerSample)));
}

bool WriterSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (source, startSample, numSamples);

    const auto bits = writer.getBitsPerSample();
    scratch.resize ((size_t) source.getNumChannels());
    std::vector<const int*> channels;

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
    {
        auto& ints = scratch[(size_t) ch];
        ints.resize ((size_t) numSamples);
        const auto* samples = source.getReadPointer (ch, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            bool clipped = false;
            ints[(size_t) i] = toLeftAlignedInt (samples[i], bits, clipped);
            numClipped += clipped ? 1 : 0;
        }

        channels.push_back (ints.data());
    }

    channels.push_back (nullptr); // the writers expect a null-terminated list
    return writer.write (channels.data(), numSamples);
}

bool BufferSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    const auto needed = numWritten + numSamples;

    if (needed > buffer.getNumSamples() || source.getNumChannels() != buffer.getNumChannels())
    {
        // Grow geometrically so long renders do not copy the whole buffer every block.
        const auto capacity = juce::jmax (needed, buffer.getNumSamples() * 2, 4096);
        buffer.setSize (source.getNumChannels(), capacity, true, true, false);
    }

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        buffer.copyFrom (ch, numWritten, source, ch, startSample, numSamples);

    numWritten = needed;
    return true;
}

juce::AudioBuffer<float> BufferSink::takeBuffer()
{
    buffer.setSize (buffer.getNumChannels(), numWritten, true, false, false);
    numWritten = 0;
    return std::move (buffer);
}

} // namespace vuskcomp::render
