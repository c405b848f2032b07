#pragma once

#include "ExpectedPlugin.h"
#include "PluginHost.h"

namespace vuskcomp::harness
{

/** The plug-in's eight parameters as the host sees them, found by name, with the value
    mapping of the format: VST3 hands the host the plug-in's own normalised values (skew
    included), LV2 describes each parameter by its plain range, so the host's normalised
    value is linear in the plain one. */
class HostedParameters final
{
public:
    HostedParameters (juce::AudioPluginInstance& instance, PluginHost::Format format);

    /** The expected names that the instance does not have. */
    juce::StringArray getMissing() const;

    bool isOneOfTheEight (const juce::AudioProcessorParameter* parameter) const;

    /** Null when the instance has no parameter of that name. */
    juce::AudioProcessorParameter* find (const char* id) const;

    float toHostNormalised (const char* id, float plain) const;
    float toPlain (const char* id, float hostNormalised) const;

    /** Sets a plain value the way host automation does (AudioProcessorParameter::setValue). */
    void setPlain (const char* id, float plain);
    float getPlain (const char* id) const;

private:
    std::array<juce::AudioProcessorParameter*, expected::numParameters> byIndex {};
    PluginHost::Format format;
};

} // namespace vuskcomp::harness
