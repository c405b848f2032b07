#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vuskcomp::render
{

struct WavLayout;

/** The formats the tool reads and writes: WAV, AIFF and FLAC. */
class AudioFiles final
{
public:
    AudioFiles();

    struct Input
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String error;
        juce::String warning; // the file is readable, but not all there
    };

    /** Opens a mono or stereo WAV, AIFF or FLAC file, whatever its name ends with. A WAV
        whose sizes are placeholders (written to a pipe) is read to the end of its data; one
        cut off part-way is read as far as it goes, with a warning. */
    Input openInput (const juce::File& file);

    struct OutputFormat
    {
        juce::AudioFormat* format = nullptr;
        int bitsPerSample = 0;
        bool isFloat = false;
        juce::String error;

        juce::String describe() const;

        /** "16-bit WAV" */
        juce::String describeWithFormat() const;

        /** "24-bit FLAC, 48000 Hz, stereo" */
        juce::String describe (double sampleRate, int numChannels) const;
    };

    /** The format that the output file's extension names, at the input's bit depth, or
        the nearest deeper one the format can store; never a shallower one. */
    OutputFormat chooseOutputFormat (const juce::File& output, int inputBitsPerSample, bool inputIsFloat);

    /** A writer into the given file, which it truncates. Null, with a message, on failure.
        streamError receives the system's reason for any later write failure, including
        those while the writer finishes the file; it must outlive the writer. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, const juce::File& file,
                                                           double sampleRate, int numChannels, juce::String& error,
                                                           juce::String& streamError);

    static juce::String describe (const juce::AudioFormatReader& reader);

    /** "48000 Hz"; a rate that is not whole keeps its decimals. */
    static juce::String describeRate (double sampleRate);

private:
    bool isSupported (const juce::AudioFormat& format) const;
    Input openWav (const juce::File& file, std::unique_ptr<juce::InputStream> stream, const WavLayout& layout);
    Input checkChannels (const juce::File& file, Input input) const;

    juce::AudioFormatManager manager;
};

} // namespace vuskcomp::render
