#pragma once

#include "SoundFileReader.h"
#include "SoundFileWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

    /** Fills the first numSamples of dest with the samples from startSample on. Returns how
        many it read: fewer when the source ends before its promised length (the rest of
        dest is left as it was), -1 when reading fails. */
    virtual int read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) = 0;

    /** Why the last read failed, when known. */
    virtual juce::String describeError() const { return {}; }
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

/** Reads an audio file through libsndfile. */
class SoundFileSource final : public SampleSource
{
public:
    explicit SoundFileSource (SoundFileReader& readerToUse) : reader (readerToUse) {}

    juce::int64 getLengthInSamples() const override { return reader.getLengthInFrames(); }
    int getNumChannels() const override { return reader.getNumChannels(); }
    double getSampleRate() const override { return reader.getSampleRate(); }
    int read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) override;
    juce::String describeError() const override { return reader.describeError(); }

private:
    SoundFileReader& reader;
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
    int read (juce::AudioBuffer<float>& dest, juce::int64 startSample, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;
    double sampleRate;
};

/** Writes an audio file through libsndfile. */
class SoundFileSink final : public SampleSink
{
public:
    /** streamError, when given, is where the writer's stream keeps the reason it failed. */
    explicit SoundFileSink (SoundFileWriter& writerToUse, const juce::String* streamError = nullptr)
        : writer (writerToUse), error (streamError)
    {
    }

    bool write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) override;
    juce::String describeError() const override { return error != nullptr ? *error : juce::String(); }
    juce::int64 getNumClipped() const override { return writer.getNumClipped(); }

private:
    SoundFileWriter& writer;
    const juce::String* error;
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
