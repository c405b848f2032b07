#include "FileRender.h"

#include "AudioFiles.h"
#include "Summary.h"

namespace vuskcomp::render
{

FileRenderResult renderFile (VuskCompAudioProcessor& processor, const juce::File& inputFile, SafeOutputFile& output,
                             Renderer::Config config, bool keepHistory, const Renderer::ProgressCallback& progress)
{
    FileRenderResult result;
    AudioFiles files;

    auto input = files.openInput (inputFile);
    if (input.reader == nullptr)
    {
        result.error = input.error;
        return result;
    }

    if (input.warning.isNotEmpty())
        result.warnings.add (input.warning);

    auto& reader = *input.reader;
    const auto format = files.chooseOutputFormat (output.getTarget(), (int) reader.bitsPerSample, reader.usesFloatingPointData);
    if (format.error.isNotEmpty())
    {
        result.error = format.error;
        return result;
    }

    juce::String streamError;
    auto writer = files.createWriter (format, output.getTemporaryFile(), reader.sampleRate, (int) reader.numChannels,
                                      result.error, streamError);
    if (writer == nullptr)
        return result;

    if (keepHistory)
        result.history = std::make_unique<LevelHistory> (reader.sampleRate, reader.lengthInSamples);

    ReaderSource source (reader);
    WriterSink sink (*writer, &streamError);
    result.error = Renderer (processor, config).render (source, sink, result.stats, result.history.get(), progress);

    writer.reset(); // finishes the file (header, FLAC's last frames) before it moves
    if (result.error.isEmpty() && streamError.isNotEmpty())
        result.error = "finishing " + output.getTarget().getFullPathName() + " failed: " + streamError;

    if (result.error.isNotEmpty())
        return result;

    result.inputDescription = AudioFiles::describe (reader);
    result.outputDescription = format.describe (reader.sampleRate, (int) reader.numChannels);
    result.warnings.addArray (formatWarnings (result.stats, format.describeWithFormat(), format.isFloat));
    return result;
}

} // namespace vuskcomp::render
