#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vuskrender
{

/** The formats the tool reads and writes: WAV, AIFF and FLAC. */
class AudioFiles final
{
public:
    AudioFiles();

    struct Input
    {
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String error;
    };

    /** Opens a mono or stereo WAV, AIFF or FLAC file, whatever its name ends with. */
    Input openInput (const juce::File& file);

    struct OutputFormat
    {
        juce::AudioFormat* format = nullptr;
        int bitsPerSample = 0;
        bool isFloat = false;
        juce::String error;

        juce::String describe() const;

        /** "24-bit FLAC, 48000 Hz, stereo" */
        juce::String describe (double sampleRate, int numChannels) const;
    };

    /** The format that the output file's extension names, at the input's bit depth, or
        the nearest deeper one the format can store; never a shallower one. */
    OutputFormat chooseOutputFormat (const juce::File& output, int inputBitsPerSample, bool inputIsFloat);

    /** A writer into the given file, which it truncates. Null, with a message, on failure. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, const juce::File& file,
                                                           double sampleRate, int numChannels, juce::String& error);

    static juce::String describe (const juce::AudioFormatReader& reader);

private:
    bool isSupported (const juce::AudioFormat& format) const;

    juce::AudioFormatManager manager;
};

} // namespace vuskrender
