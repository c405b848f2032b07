/*
 * Lists the plug-ins to compare and turns an entry into a running stereo instance. An entry's
 * identifier goes to find(), which yields a description, and createStereo() makes a prepared
 * instance from that. Both report failure through the caller's error string. The format manager
 * filled in the constructor serves both steps.
 */
#include "BenchSubjects.h"

namespace vuskcomp::harness
{

std::vector<BenchSubject> makeBenchSubjects (const juce::File& ourVst3, const juce::File& ourLv2, const juce::File& earlierVst3)
{
    using Format = PluginHost::Format;
    std::vector<BenchSubject> subjects;

    // A default-constructed File means not given and adds no entry; whether a given path exists
    // only shows later, in find().
    if (ourVst3 != juce::File())
        subjects.push_back ({ "ours (VST3)", Format::vst3, ourVst3.getFullPathName(), {}, true });

    if (ourLv2 != juce::File())
        subjects.push_back ({ "ours (LV2)", Format::lv2, ourLv2.getFullPathName(), {}, true });

    if (earlierVst3 != juce::File())
        subjects.push_back ({ "ours, earlier build (VST3)", Format::vst3, earlierVst3.getFullPathName(), {}, true, true });

    subjects.push_back ({ "LSP Compressor Stereo (LV2)", Format::lv2, "http://lsp-plug.in/plugins/lv2/compressor_stereo", "lsp-plugins-lv2", false });
    subjects.push_back ({ "Calf Compressor (LV2)", Format::lv2, "http://calf.sourceforge.net/plugins/Compressor", "calf-plugins", false });
    subjects.push_back ({ "ZamCompX2 (LV2)", Format::lv2, "urn:zamaudio:ZamCompX2", "zam-plugins", false });
    subjects.push_back ({ "x42 darc stereo (LV2)", Format::lv2, "http://gareus.org/oss/lv2/darc#stereo", "x42-plugins", false });
    return subjects;
}

BenchFormats::BenchFormats()
{
    manager.addFormat (new juce::VST3PluginFormat());
    manager.addFormat (new juce::LV2PluginFormat());
}

// The first format whose name matches decides the result, so the loop never goes on to another
// after a failed lookup. description is written only on success.
bool BenchFormats::find (const BenchSubject& subject, juce::PluginDescription& description, juce::String& error)
{
    const auto formatName = subject.format == PluginHost::Format::vst3 ? "VST3" : "LV2";

    for (auto* format : manager.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, subject.identifier);

        // Exactly one type must match: with none or several, the choice would be unclear and the
        // lookup fails.
        if (found.size() == 1)
        {
            description = *found.getFirst();
            return true;
        }

        error = subject.package.isEmpty() ? "no plug-in found in " + subject.identifier
                                          : subject.identifier + " is not installed (Debian package " + subject.package + ")";
        return false;
    }

    error = juce::String ("no ") + formatName + " hosting";
    return false;
}

std::unique_ptr<juce::AudioPluginInstance> BenchFormats::createStereo (const juce::PluginDescription& description,
                                                                       double sampleRate, int blockSize, juce::String& error)
{
    auto instance = manager.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return nullptr;

    // Only the main buses change. JUCE's LV2 hosting puts a side-chain input without a port
    // group (ZamCompX2's) on the main input after left and right; like an unconnected
    // side-chain in a DAW, it gets silence.
    auto layout = instance->getBusesLayout();

    // getReference (0) below needs an element to refer to, so an instance lacking either bus is
    // turned away first.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
    {
        error = "no main input or output bus";
        return nullptr;
    }

    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    instance->setBusesLayout (layout);

    // The channel counts, not the return value of setBusesLayout, decide whether stereo was
    // accepted. The input may have more than two channels, since a side-chain can sit on the main
    // bus: 3 in and 2 out passes, 1 in or 1 out does not.
    if (instance->getMainBusNumInputChannels() < 2 || instance->getMainBusNumOutputChannels() != 2)
    {
        error = "the stereo layout was refused (main input " + juce::String (instance->getMainBusNumInputChannels()) + " channels, output " + juce::String (instance->getMainBusNumOutputChannels()) + ")";
        return nullptr;
    }

    // Comes after the layout change, so that the instance is prepared with its final channel
    // counts.
    prepare (*instance, sampleRate, blockSize);
    return instance;
}

} // namespace vuskcomp::harness
