#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vuskcomp::render
{

/** Where the renderer takes its input from: a file, or a buffer in memory. */
class SampleSource
{
public:
    virtual ~SampleSource() = default;
    virtual juce::int64 getLengthInSamples() const = 0;
    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;

    /** Fills the first numSamples of dest with the samples from startSample on. */
    virtual bool read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) = 0;
};

/** Where the renderer puts its output. */
class SampleSink
{
public:
    virtual ~SampleSink() = default;
    virtual bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) = 0;

    /** Why the last write failed, in the system's words, when known. */
    virtual juce::String describeError() const { return {}; }

    /** Samples that did not fit the destination's range and were clipped. */
    virtual juce::int64 getNumClipped() const { return 0; }
};

class ReaderSource final : public SampleSource
{
public:
    explicit ReaderSource (juce::AudioFormatReader& readerToUse) : reader (readerToUse) {}

    juce::int64 getLengthInSamples() const override { return reader.lengthInSamples; }
    int getNumChannels() const override { return (int) reader.numChannels; }
    double getSampleRate() const override { return reader.sampleRate; }
    bool read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) override;

private:
    juce::AudioFormatReader& reader;
};

class BufferSource final : public SampleSource
{
public:
    BufferSource (const juce::AudioBuffer<float>& bufferToRead, double sampleRateOfBuffer)
        : buffer (bufferToRead), sampleRate (sampleRateOfBuffer)
    {
    }

    juce::int64 getLengthInSamples() const override { return buffer.getNumSamples(); }
    int getNumChannels() const override { return buffer.getNumChannels(); }
    double getSampleRate() const override { return sampleRate; }
    bool read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;
    double sampleRate;
};

/** Writes through a format writer. Integer formats get samples scaled by 2^(bits-1), the
    same scale the readers use, so audio that passes unchanged comes back bit for bit
    (JUCE's own float-to-int path scales by 2^31-1 and loses one step on loud positive
    samples). */
class WriterSink final : public SampleSink
{
public:
    /** streamError, when given, is where the writer's stream keeps the reason it failed. */
    explicit WriterSink (juce::AudioFormatWriter& writerToUse, const juce::String* streamError = nullptr)
        : writer (writerToUse), error (streamError)
    {
    }

    bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) override;
    juce::String describeError() const override { return error != nullptr ? *error : juce::String(); }
    juce::int64 getNumClipped() const override { return numClipped; }

    /** One sample as the left-aligned 32-bit integer that the writers take for a file of
        the given depth: rounded, clipped to the depth's range; NaN becomes 0. Sets clipped
        when the sample did not fit. */
    static int toLeftAlignedInt (float sample, int bitsPerSample, bool& clipped) noexcept;

private:
    juce::AudioFormatWriter& writer;
    const juce::String* error;
    std::vector<std::vector<int>> scratch;
    juce::int64 numClipped = 0;
};

/** Collects everything written, for the demo and for tests. */
class BufferSink final : public SampleSink
{
public:
    bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) override;
    int getNumWritten() const noexcept { return numWritten; }

    /** Everything written so far, exactly as long as what was written. */
    juce::AudioBuffer<float> takeBuffer();

private:
    juce::AudioBuffer<float> buffer;
    int numWritten = 0;
};

} // namespace vuskcomp::render
