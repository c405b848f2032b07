#include "ProcessorSetup.h"

#include "FileDescriptor.h"
#include "ParameterText.h"
#include "SampleRateRange.h"
#include "SystemText.h"

#include "state/StateCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vuskcomp::render
{

juce::String readStateFile (const juce::File& file, juce::MemoryBlock& blob)
{
    const auto path = file.getFullPathName();

    // Without O_NONBLOCK a named pipe would wait for a writer; only a regular file is read
    // at all, so /dev/zero or a pipe cannot feed it for ever.
    const FileDescriptor fd (open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (! fd.isOpen())
        return "cannot read state file " + path + ": " + systemErrorText();

    struct stat info
    {};
    if (fstat (fd.get(), &info) != 0)
        return "cannot read state file " + path + ": " + systemErrorText();
    if (! S_ISREG (info.st_mode))
        return path + " is not a regular file; a state is read from a saved file only";

    // One byte past the limit tells a file that is too large, whatever its size claims.
    blob.setSize (maxStateFileBytes + 1);
    size_t numRead = 0;
    while (numRead < blob.getSize())
    {
        const auto got = read (fd.get(), static_cast<char*> (blob.getData()) + numRead, blob.getSize() - numRead);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return "cannot read state file " + path + ": " + systemErrorText();
        if (got == 0)
            break;
        numRead += (size_t) got;
    }

    if (numRead > maxStateFileBytes)
        return path + " is not a saved " JucePlugin_Name " state (larger than any state)";

    blob.setSize (numRead);
    return {};
}

juce::String configureProcessor (VuskCompAudioProcessor& processor, const juce::File& stateFile,
                                 const std::vector<ParameterSetting>& settings)
{
    if (stateFile != juce::File())
    {
        juce::MemoryBlock blob;
        if (auto error = readStateFile (stateFile, blob); error.isNotEmpty())
            return error;

        // The processor ignores a bad blob without a word, as a plug-in must; here the user
        // asked for this file, so say so instead of rendering at default settings. The
        // processor's own reader checks size and nesting before anything parses the text.
        if (! vuskcomp::state::read (blob.getData(), (int) blob.getSize(), processor.apvts).has_value())
            return stateFile.getFullPathName() + " is not a saved " JucePlugin_Name " state";

        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    return applySettings (processor.apvts, settings);
}

juce::String prepareProcessor (VuskCompAudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (numChannels != 1 && numChannels != 2)
        return "only mono and stereo are supported, not " + juce::String (numChannels) + " channels";

    if (! (sampleRate >= minSampleRateHz && sampleRate <= maxSampleRateHz))
        return "the processor runs at " + juce::String (minSampleRateHz, 0) + " Hz to " + juce::String (maxSampleRateHz, 0) + " Hz, not " + juce::String (sampleRate) + " Hz";

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + set.getDescription() + " layout";

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return {};
}

juce::String describeSettings (VuskCompAudioProcessor& processor)
{
    juce::StringArray parts;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parts.add (ranged->getName (32) + " " + ranged->getCurrentValueAsText());

    return parts.joinIntoString (", ");
}

juce::MemoryBlock saveState (VuskCompAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

} // namespace vuskcomp::render
