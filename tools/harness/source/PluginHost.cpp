/*
 * Hosts one plug-in bundle through JUCE: scan finds its description, and instances are then
 * created from that. The free functions set an instance's channel layout and prepare it for
 * playing, and createPrepared chains all these steps. Two further methods read the process's
 * memory map to tell which binaries were really loaded, from the bundle or from elsewhere.
 */
#include "PluginHost.h"

namespace vuskcomp::harness
{

namespace
{
/** Every file path that the process has mapped, from /proc/self/maps. */
juce::StringArray getMappedFiles()
{
    juce::StringArray paths;
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (maps))
    {
        // address perms offset dev inode path; the path is everything after the inode.
        const auto slash = line.indexOfChar ('/');

        // Anonymous mappings and entries such as [heap] have no slash and are left out. A library
        // is usually mapped in several segments, hence the test for duplicates.
        if (slash > 0)
            paths.addIfNotAlreadyThere (line.substring (slash).trimEnd());
    }

    return paths;
}
} // namespace

PluginHost::PluginHost (Format f, const juce::File& b)
    : format (f), bundle (b)
{
    // Registers just the requested format, which is why scan can take format 0. The manager owns
    // the object.
    if (format == Format::vst3)
        formatManager.addFormat (new juce::VST3PluginFormat());
    else
        formatManager.addFormat (new juce::LV2PluginFormat());
}

bool PluginHost::scan (juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return false;
    }

    auto* pluginFormat = formatManager.getFormat (0);
    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, bundle.getFullPathName());

    // Exactly one plug-in is required, so that the description cannot depend on the order in which
    // several were found.
    if (found.size() != 1)
    {
        error = getFormatName() + " scan of " + bundle.getFullPathName() + " found " + juce::String (found.size()) + " plug-ins, expected 1";
        return false;
    }

    // Copied, because the array deletes its descriptions when scan returns.
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createInstance (double sampleRate, int blockSize,
                                                                       juce::String& error)
{
    // Needs a successful scan first; until then the description is empty.
    return formatManager.createPluginInstance (description, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::createPrepared (double sampleRate, int blockSize,
                                                                       int numChannels, juce::String& error)
{
    auto instance = createInstance (sampleRate, blockSize, error);

    // The reason is already in error, put there by createInstance.
    if (instance == nullptr)
        return nullptr;

    // The layout comes before prepare, since JUCE expects buses to change only while a processor
    // is not prepared. On refusal the new instance is destroyed on return.
    if (! setMainLayout (*instance, numChannels))
    {
        error = "the " + juce::String (numChannels == 1 ? "mono" : "stereo") + " layout was refused";
        return nullptr;
    }

    prepare (*instance, sampleRate, blockSize);
    return instance;
}

juce::StringArray PluginHost::getMappedBinariesInBundle() const
{
    juce::StringArray inBundle;
    // The trailing slash keeps out neighbours that share the start of the name: "/a/X.vst3/" does
    // not match "/a/X.vst3-old/X.so".
    const auto prefix = bundle.getFullPathName() + "/";

    for (const auto& path : getMappedFiles())
        if (path.startsWith (prefix) && path.endsWith (".so"))
            inBundle.add (path);

    return inBundle;
}

juce::StringArray PluginHost::getMappedLookalikesOutsideBundle() const
{
    juce::StringArray names, lookalikes;

    // Takes the file names really loaded from the bundle. If none is mapped yet, the result is
    // empty, so an instance should have been created before.
    for (const auto& path : getMappedBinariesInBundle())
        names.add (juce::File (path).getFileName());

    const auto prefix = bundle.getFullPathName() + "/";

    // If X.so is mapped from the bundle, another X.so under a different folder is reported with
    // its full path.
    for (const auto& path : getMappedFiles())
        if (! path.startsWith (prefix) && names.contains (juce::File (path).getFileName()))
            lookalikes.add (path);

    return lookalikes;
}

bool setMainLayout (juce::AudioPluginInstance& instance, int numChannels)
{
    // Every count other than 1 means stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return instance.setBusesLayout (makeLayout (set, set));
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    // prepareToPlay first: JUCE's VST3 host skips re-preparing an active plug-in whose rate
    // and block size already match, and setting them beforehand would make them match.
    instance.prepareToPlay (sampleRate, blockSize);
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
}

} // namespace vuskcomp::harness
