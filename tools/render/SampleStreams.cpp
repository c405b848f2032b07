/*
 * The file classes pass each call on to the reader or writer they refer to, while BufferSource
 * copies from a buffer in memory and BufferSink appends to one that grows until takeBuffer() hands
 * it over.
 */
#include "SampleStreams.h"

#include <cmath>

namespace vuskcomp::render
{

int SoundFileSource::read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples)
{
    return reader.read (dest, startSample, numSamples);
}

int BufferSource::read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples)
{
    // A range that reaches past the end is refused whole, not read short.
    if (startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return -1;

    // Extra channels in dest repeat the buffer's last one, so mono fills both sides of a stereo
    // dest.
    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
        dest.copyFrom (ch, 0, buffer, juce::jmin (ch, buffer.getNumChannels() - 1), (int) startSample, numSamples);

    return numSamples;
}

bool SoundFileSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    return writer.write (source, startSample, numSamples);
}

bool BufferSink::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    const auto needed = numWritten + numSamples;

    if (needed > buffer.getNumSamples() || source.getNumChannels() != buffer.getNumChannels())
    {
        // Grow geometrically so long renders do not copy the whole buffer every block.
        const auto capacity = juce::jmax (needed, buffer.getNumSamples() * 2, 4096);
        // A first block of 512 samples allocates 4096, and outgrowing that gives 8192. Earlier
        // samples are kept.
        buffer.setSize (source.getNumChannels(), capacity, true, true, false);
    }

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        buffer.copyFrom (ch, numWritten, source, ch, startSample, numSamples);

    numWritten = needed;
    return true;
}

juce::AudioBuffer<float> BufferSink::takeBuffer()
{
    // Cuts off the spare capacity.
    buffer.setSize (buffer.getNumChannels(), numWritten, true, false, false);
    numWritten = 0;
    return std::move (buffer);
}

} // namespace vuskcomp::render
