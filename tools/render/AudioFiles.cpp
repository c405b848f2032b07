/*
 * Opens input files for reading and picks and creates the writer for the output. A file with a WAV
 * layout goes through openWav, anything else through JUCE's format manager, and every reader
 * passes checkChannels before it is handed out. A refusal is a result with no reader and a
 * message, while a warning comes with a usable reader. On the output side, chooseOutputFormat
 * settles format and depth, and createWriter then opens the file with that choice.
 */
#include "AudioFiles.h"

#include "CheckedFileStream.h"
#include "WavLayout.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
// These must match JUCE's format names exactly. The word before the space is what shortName shows,
// and chooseOutputFormat compares it with "WAV".
const juce::StringArray supportedFormatNames { "WAV file", "AIFF file", "FLAC file" };
const juce::String supportedList { "WAV, AIFF or FLAC" };

juce::String shortName (const juce::String& formatName)
{
    return formatName.upToFirstOccurrenceOf (" ", false, false);
}

juce::String channelText (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo"
                                                        : juce::String (numChannels) + " channels";
}
} // namespace

AudioFiles::AudioFiles()
{
    // Depending on how JUCE is built, this can register more formats than the three supported
    // ones, so both the input and the output side check the name again.
    manager.registerBasicFormats();
}

bool AudioFiles::isSupported (const juce::AudioFormat& format) const
{
    return supportedFormatNames.contains (format.getFormatName());
}

AudioFiles::Input AudioFiles::openInput (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // A folder would also fail the next test, so it is checked first to get its own message.
    if (file.isDirectory())
        return { nullptr, path + " is a folder, not an audio file", {} };

    if (! file.existsAsFile())
        return { nullptr, "cannot open " + path + ": no such file", {} };

    // WAV is recognised by content, whatever the file is called, because openWav makes checks on
    // encoding and length that the general path below does not.
    if (auto stream = file.createInputStream())
        if (const auto layout = readWavLayout (*stream))
            return openWav (file, std::move (stream), *layout);

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    // A file whose name does not tell its format still gets a chance by its content.
    if (reader == nullptr)
        if (auto stream = file.createInputStream())
            reader.reset (manager.createReaderFor (std::move (stream)));

    // Opening the file once more tells one that cannot be read from one whose content no format
    // accepts; the latter goes on to checkChannels with a null reader.
    if (reader == nullptr && file.createInputStream() == nullptr)
        return { nullptr, "cannot open " + path + ": not readable", {} };

    return checkChannels (file, { std::move (reader), {}, {} });
}

AudioFiles::Input AudioFiles::openWav (const juce::File& file, std::unique_ptr<juce::InputStream> stream,
                                       const WavLayout& layout)
{
    const auto path = file.getFullPathName();

    if (const auto encoding = layout.getEncodingName(); encoding.isNotEmpty())
        return { nullptr, path + " is a WAV file encoded as " + encoding + "; only PCM and floating-point WAV can be read (convert it to PCM first)", {} };

    const auto lengthUnknown = layout.isLengthUnknown();
    stream->setPosition (0); // the reader starts where the stream stands
    if (lengthUnknown)
        stream = withUnknownSizes (std::move (stream), layout);

    juce::WavAudioFormat wav;
    // The reader takes the released stream over, and the true argument has it deleted even when no
    // reader can be made.
    Input input { std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true)), {}, {} };
    auto& reader = input.reader;

    // The frame size below must not be zero, as it would be for one channel of 4 bits (4 / 8 = 0).
    // Such a reader skips the length check, and checkChannels turns away a null one or one without
    // channels.
    if (reader == nullptr || reader->numChannels == 0 || reader->bitsPerSample < 8)
        return checkChannels (file, std::move (input));

    // A frame is one sample for every channel: 24-bit stereo takes 2 * 24 / 8 = 6 bytes.
    const auto inFile = layout.getFramesInFile ((int) (reader->numChannels * reader->bitsPerSample / 8));

    if (lengthUnknown)
    {
        // The header gives no usable length here, so the frames counted in the file replace
        // whatever the reader worked out.
        reader->lengthInSamples = inFile;
    }
    else if (reader->lengthInSamples > inFile)
    {
        // If the header promises 48000 frames and the file holds 30000, the reader is shortened to
        // 30000 and the file is still accepted, with this warning.
        input.warning = path + " is cut short: its header promises " + juce::String (reader->lengthInSamples) + " frames, the file holds " + juce::String (inFile) + "; rendering those";
        reader->lengthInSamples = inFile;
    }

    return checkChannels (file, std::move (input));
}

AudioFiles::Input AudioFiles::checkChannels (const juce::File& file, Input input) const
{
    const auto path = file.getFullPathName();
    const auto& reader = input.reader;

    // The null test must stay first, since the others use the reader. A length of zero is
    // accepted, so callers can get a file without frames.
    if (reader == nullptr || ! supportedFormatNames.contains (reader->getFormatName()) || reader->sampleRate <= 0 || reader->lengthInSamples < 0)
        return { nullptr, path + " is not a readable " + supportedList + " file", {} };

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return { nullptr, path + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo files are supported", {} };

    return input;
}

AudioFiles::OutputFormat AudioFiles::chooseOutputFormat (const juce::File& output, int inputBitsPerSample,
                                                         bool inputIsFloat)
{
    OutputFormat result;
    // The extension alone decides the format. The manager owns the object, so an OutputFormat must
    // not outlive this AudioFiles.
    auto* format = manager.findFormatForFileExtension (output.getFileExtension());

    if (format == nullptr || ! isSupported (*format))
    {
        result.error = "cannot write '" + output.getFileExtension() + "' files; name the output .wav, .aif, .aiff or .flac";
        return result;
    }

    const auto depths = format->getPossibleBitDepths();
    const auto name = shortName (format->getFormatName());

    // 32-bit WAV is floating point; no other format here stores floats.
    if (inputIsFloat)
    {
        // Integer formats would clip samples beyond full scale, so float input is refused here
        // instead of converted.
        if (name != "WAV" || ! depths.contains (32))
        {
            result.error = "the input is 32-bit float, which " + name + " cannot store; name the output .wav";
            return result;
        }

        result = { format, 32, true, {} };
        return result;
    }

    // The first depth that is large enough wins, which is the smallest as long as the list
    // ascends. With 16 and 24 on offer, 8-bit input is stored as 16, and 32-bit input falls
    // through to the error.
    for (auto depth : depths)
        if (depth >= inputBitsPerSample)
            return { format, depth, name == "WAV" && depth == 32, {} };

    juce::StringArray depthTexts;
    for (auto depth : depths)
        depthTexts.add (juce::String (depth));

    result.error = "the input is " + juce::String (inputBitsPerSample) + "-bit, but " + name + " stores only " + depthTexts.joinIntoString (", ") + " bit; name the output .wav";
    return result;
}

std::unique_ptr<juce::AudioFormatWriter> AudioFiles::createWriter (const OutputFormat& format, const juce::File& file,
                                                                   double sampleRate, int numChannels, juce::String& error,
                                                                   juce::String& streamError)
{
    auto stream = std::make_unique<CheckedFileStream> (file, streamError);

    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName() + ": " + streamError;
        return nullptr;
    }

    // FLAC's middle setting, as its own tools default to; the others have no options.
    const auto quality = format.format->getQualityOptions().size() > 5 ? 5 : 0;
    // The writer owns the stream only once it exists, so the stream is lent here and released
    // after the check. If no writer can be made, the unique_ptr still deletes it and closes the
    // file.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) numChannels, format.bitsPerSample, {}, quality));

    if (writer == nullptr)
    {
        error = shortName (format.format->getFormatName()) + " cannot store " + format.describe() + " at " + describeRate (sampleRate);
        return nullptr;
    }

    stream.release(); // now owned by the writer
    return writer;
}

juce::String AudioFiles::OutputFormat::describe() const
{
    return juce::String (bitsPerSample) + "-bit" + (isFloat ? " float" : "");
}

juce::String AudioFiles::OutputFormat::describeWithFormat() const
{
    return describe() + " " + shortName (format->getFormatName());
}

// Gives, for example, "24-bit WAV, 48000 Hz, stereo", in the same form as the description of an
// input reader.
juce::String AudioFiles::OutputFormat::describe (double sampleRate, int numChannels) const
{
    return describeWithFormat() + ", " + AudioFiles::describeRate (sampleRate) + ", " + channelText (numChannels);
}

juce::String AudioFiles::describe (const juce::AudioFormatReader& reader)
{
    return juce::String ((int) reader.bitsPerSample) + "-bit" + (reader.usesFloatingPointData ? " float " : " ") + shortName (reader.getFormatName()) + ", " + describeRate (reader.sampleRate) + ", " + channelText ((int) reader.numChannels);
}

// Whole rates are printed as integers; the limit of 1e15 keeps the conversion to int64 in range.
juce::String AudioFiles::describeRate (double sampleRate)
{
    // juce::String (double) switches to exponents for large rates ("2.8224e+06").
    if (juce::exactlyEqual (sampleRate, std::floor (sampleRate)) && std::abs (sampleRate) < 1.0e15)
        return juce::String ((juce::int64) sampleRate) + " Hz";

    // Zeros go before the point, so 11025.500 becomes 11025.5 and 44100.000, rounded from a rate
    // just above, becomes 44100 with its own zeros kept.
    return juce::String (sampleRate, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " Hz";
}

} // namespace vuskcomp::render
