/*
 * Renders one sound file through the processor into the output's temporary file and gathers
 * descriptions, warnings and statistics. The input is opened first, then a format is chosen to
 * suit the output, and the Renderer runs between a source and a sink before the writer is closed.
 * A step that fails leaves its reason in result.error and ends the work, so callers must test that
 * first. Moving the temporary file to its target is left to the caller.
 */
#include "FileRender.h"

#include "AudioFormats.h"
#include "InputOpener.h"
#include "StandardStreams.h"
#include "Summary.h"

namespace vuskcomp::render
{

namespace
{
/** What a listener should know about an input that sounds like nothing: a file whose
    audio decodes to nothing but zeros is more often a damaged or misread file than a
    recording of silence. */
juce::StringArray silenceWarnings (const juce::String& name, juce::int64 numFrames, const RenderStats& stats)
{
    // Comes first so that an empty file is not described as having 0 silent frames.
    if (numFrames == 0)
        return { name + " holds no audio (0 frames); the output is empty" };

    // Non-finite samples are not zeros, so a file holding some is not called silent even with a
    // peak of 0.
    if (stats.nonFinite.count == 0 && juce::exactlyEqual (stats.input.getPeak(), 0.0f))
        return { name + ": all " + juce::String (numFrames) + " frames are silent (every sample is 0)" };

    return {};
}

juce::String outputExtension (const SafeOutputFile& output)
{
    // Standard output has no name to tell a format: a WAV, which every program reads.
    return output.isStandardOutput() ? juce::String ("wav") : output.getTarget().getFileExtension().fromFirstOccurrenceOf (".", false, false);
}
} // namespace

FileRenderResult renderFile (VuskCompAudioProcessor& processor, const juce::File& inputFile, SafeOutputFile& output,
                             Renderer::Config config, bool keepHistory, const Renderer::ProgressCallback& progress)
{
    FileRenderResult result;
    const auto name = displayName (inputFile);

    auto opened = openInputFile (inputFile);
    if (! opened.fd.isOpen())
    {
        result.error = opened.error;
        return result;
    }

    // Handing over the descriptor instead of the path means the file read is the one opened above,
    // even if the path changes meanwhile.
    auto input = SoundFileReader::open (std::move (opened.fd), name);
    if (input.reader == nullptr)
    {
        result.error = input.error;
        return result;
    }

    if (input.warning.isNotEmpty())
        result.warnings.add (input.warning);

    auto& reader = *input.reader;
    const auto sampleRate = reader.getSampleRate();
    const auto numChannels = reader.getNumChannels();
    const auto format = audioformats::chooseOutputFormat (outputExtension (output), reader.getFormat(), numChannels, sampleRate);
    if (format.error.isNotEmpty())
    {
        result.error = format.error;
        return result;
    }

    // Must outlive the writer, whose stream can still report a failure while it is being
    // destroyed.
    juce::String streamError;
    auto writer = SoundFileWriter::create (output.getTemporaryFile(), format.format, sampleRate, numChannels, result.error, streamError);
    if (writer == nullptr)
        return result;

    if (keepHistory)
        result.history = std::make_unique<LevelHistory> (sampleRate, reader.getLengthInFrames());

    SoundFileSource source (reader);
    SoundFileSink sink (*writer, &streamError);
    result.error = Renderer (processor, config).render (source, sink, result.stats, result.history.get(), progress);
    // Recognized by the wording of the Renderer's message, so the two have to change together.
    if (result.error.startsWith ("reading the input"))
        result.error = name + ": " + result.error;

    // Finishes the file (header, FLAC's last frames) before it moves.
    const auto finished = writer->finish();
    // Closing can bring the last failure to light, so streamError is judged only after this.
    writer.reset();
    // An error from rendering came earlier and is kept; otherwise the system's reason is preferred
    // to the general text.
    if (result.error.isEmpty() && (streamError.isNotEmpty() || ! finished))
        result.error = "finishing " + displayName (output.getTarget()) + " failed: " + (streamError.isNotEmpty() ? streamError : juce::String ("the file could not be completed"));

    if (result.error.isNotEmpty())
        return result;

    const auto describeOutput = audioformats::describe (format.format);
    result.inputDescription = reader.describe();
    result.outputDescription = describeOutput + ", " + audioformats::describeRate (sampleRate) + ", " + audioformats::describeChannels (numChannels);
    // A header promising 1000 frames with an end at 600 gives 600 here and a warning below.
    const auto numFrames = result.stats.inputEndedAt >= 0 ? result.stats.inputEndedAt : reader.getLengthInFrames();
    if (result.stats.inputEndedAt >= 0)
    {
        const auto reason = reader.describeError();
        result.warnings.add (name + " is cut short: its header promises " + juce::String (reader.getLengthInFrames()) + " frames, the file holds " + juce::String (numFrames) + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()) + "; rendering those");
    }
    result.warnings.addArray (silenceWarnings (name, numFrames, result.stats));
    result.warnings.addArray (formatWarnings (result.stats, describeOutput, ! audioformats::isPcm (format.format)));
    return result;
}

} // namespace vuskcomp::render
