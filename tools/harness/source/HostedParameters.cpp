/*
 * Links the eight expected parameters to the ones a loaded instance offers and converts values
 * between plain units and the host's 0 to 1 scale. The constructor fills a table in the order of
 * expected::parameters, and find and the setter and getter reach a parameter through it by id. An
 * expected name that the instance lacks stays null in the table.
 */
#include "HostedParameters.h"

namespace vuskcomp::harness
{

HostedParameters::HostedParameters (juce::AudioPluginInstance& instance, PluginHost::Format f)
    : format (f)
{
    // Matches on the exact name, up to 256 characters; if two parameters share a name, the later
    // one wins.
    for (size_t i = 0; i < expected::parameters.size(); ++i)
        for (auto* parameter : instance.getParameters())
            if (parameter->getName (256) == expected::parameters[i].name)
                byIndex[i] = parameter;
}

juce::StringArray HostedParameters::getMissing() const
{
    juce::StringArray missing;

    for (size_t i = 0; i < byIndex.size(); ++i)
        if (byIndex[i] == nullptr)
            missing.add (expected::parameters[i].name);

    return missing;
}

bool HostedParameters::isOneOfTheEight (const juce::AudioProcessorParameter* parameter) const
{
    return std::find (byIndex.begin(), byIndex.end(), parameter) != byIndex.end();
}

juce::AudioProcessorParameter* HostedParameters::find (const char* id) const
{
    const auto index = expected::indexOf (id);
    return index >= 0 ? byIndex[(size_t) index] : nullptr;
}

float HostedParameters::toHostNormalised (const char* id, float plain) const
{
    // The id must be a known one: the index is used unchecked. setPlain and getPlain call find
    // first.
    const auto& p = expected::parameters[(size_t) expected::indexOf (id)];

    if (format == PluginHost::Format::vst3)
        return expected::toNormalised (p, plain);

    // Linear: in a range from -60 to 0, a plain -15 becomes 45 / 60 = 0.75.
    return (plain - p.start) / (p.end - p.start);
}

float HostedParameters::toPlain (const char* id, float hostNormalised) const
{
    const auto& p = expected::parameters[(size_t) expected::indexOf (id)];

    if (format == PluginHost::Format::vst3)
        return expected::fromNormalised (p, hostNormalised);

    return p.start + (p.end - p.start) * hostNormalised;
}

void HostedParameters::setPlain (const char* id, float plain)
{
    if (auto* parameter = find (id))
        parameter->setValue (toHostNormalised (id, plain));
}

float HostedParameters::getPlain (const char* id) const
{
    if (auto* parameter = find (id))
        return toPlain (id, parameter->getValue());

    // NaN compares unequal to every number, so a missing parameter cannot pass for a real value.
    return std::numeric_limits<float>::quiet_NaN();
}

} // namespace vuskcomp::harness
