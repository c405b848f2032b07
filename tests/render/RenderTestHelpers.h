#pragma once

#include "RenderTool.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <sstream>

namespace rendertest
{

/** A fresh folder per test, removed afterwards. */
class ScratchFolder final
{
public:
    ScratchFolder()
        // A random name: ctest runs test processes side by side, and two of them could take
        // the same "first free" name at once.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vuskcomp::render-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File operator() (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& get() const noexcept { return folder; }

    /** Everything in the folder, hidden files included, so leftovers cannot hide. */
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

private:
    juce::File folder;
};

struct ToolResult
{
    int exitCode = -1;
    std::string out, err;
};

/** Runs the tool in this process; progressColumns is the terminal width for the progress bar, 0 for none. */
inline ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory, int progressColumns = 0)
{
    std::ostringstream out, err;
    ToolResult result;
    result.exitCode = vuskcomp::render::runRenderTool (arguments, workingDirectory, out, err, progressColumns);
    result.out = out.str();
    result.err = err.str();
    return result;
}

struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::String formatName;
};

inline juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}

/** Writes a file in the format its extension names; 32 bits in a WAV are float. */
inline void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    file.deleteFile();
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr) << file.getFileExtension();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName() << " " << bits;
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

inline AudioFileContents readAudioFile (const juce::File& file)
{
    AudioFileContents contents;
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return contents;
    }

    contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = (int) reader->bitsPerSample;
    contents.isFloat = reader->usesFloatingPointData;
    contents.formatName = reader->getFormatName();
    return contents;
}

/** Writes a file through libsndfile in the given format (container | encoding), for the
    formats JUCE does not write. */
inline void writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int format)
{
    SF_INFO info {};
    info.format = format;
    info.channels = samples.getNumChannels();
    info.samplerate = (int) sampleRate;
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (sound, nullptr) << file.getFullPathName() << ": " << sf_strerror (nullptr);

    std::vector<float> interleaved ((size_t) (samples.getNumSamples() * info.channels));
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            interleaved[(size_t) (i * info.channels + ch)] = samples.getSample (ch, i);
    EXPECT_EQ (sf_writef_float (sound, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
    sf_close (sound);
}

/** Reads a file through libsndfile, for the formats JUCE does not read; formatName is
    libsndfile's format value in hexadecimal. */
inline AudioFileContents readSoundFile (const juce::File& file)
{
    AudioFileContents contents;
    SF_INFO info {};
    auto* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (sound == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName() << ": " << sf_strerror (nullptr);
        return contents;
    }

    std::vector<float> interleaved ((size_t) (info.frames * info.channels));
    const auto numRead = (int) sf_readf_float (sound, interleaved.data(), info.frames);
    sf_close (sound);

    contents.samples.setSize (info.channels, numRead);
    for (int i = 0; i < numRead; ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            contents.samples.setSample (ch, i, interleaved[(size_t) (i * info.channels + ch)]);
    contents.sampleRate = info.samplerate;
    contents.formatName = juce::String::toHexString (info.format);
    return contents;
}

/** Noise quantised to the file's bit depth, so a lossless pass comes back bit for bit. */
inline juce::AudioBuffer<float> quantisedNoise (int channels, int numSamples, int bits, float amplitude, juce::int64 seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    const auto steps = bits >= 32 ? 0.0 : std::pow (2.0, bits - 1);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            auto value = (double) amplitude * (2.0 * random.nextDouble() - 1.0);
            if (steps > 0.0)
                value = std::round (value * steps) / steps;
            buffer.setSample (ch, i, (float) value);
        }

    return buffer;
}

/** The same sine on every channel: amplitude * sin (2 pi hz i / sampleRate). */
inline juce::AudioBuffer<float> sine (int channels, int numSamples, double sampleRate, double hz, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));

    return buffer;
}

} // namespace rendertest
