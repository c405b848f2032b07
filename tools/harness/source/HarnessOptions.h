#pragma once

#include "PluginHost.h"

#include <optional>

namespace vuskcomp::harness
{

#ifndef VUSKCOMP_HARNESS_PRESETS
    #define VUSKCOMP_HARNESS_PRESETS ""
#endif

#ifndef VUSKCOMP_HARNESS_ACCEPTED
    #define VUSKCOMP_HARNESS_ACCEPTED ""
#endif

/** The command line: --format VST3|LV2 --plugin PATH [--check NAME]...
    [--realtime-accepted FILE | --strict-realtime] [--presets DIR] [--list] */
struct HarnessOptions
{
    PluginHost::Format format = PluginHost::Format::vst3;
    juce::File plugin;
    juce::StringArray checks;                                  // empty: all
    juce::File realtimeAccepted { VUSKCOMP_HARNESS_ACCEPTED }; // empty: strict
    juce::File presets { VUSKCOMP_HARNESS_PRESETS };           // the .vstpreset files
    bool listOnly = false;

    static juce::String usage();

    /** Null, with the problem in error, when the arguments do not make sense. */
    static std::optional<HarnessOptions> parse (const juce::StringArray& args, juce::String& error);
};

} // namespace vuskcomp::harness
