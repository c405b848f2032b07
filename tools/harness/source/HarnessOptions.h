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
    [--realtime-accepted FILE | --strict-realtime] [--presets DIR] [--list]; or, for the
    side-by-side benchmark, --bench [--vst3 BUNDLE] [--lv2 BUNDLE] [--rounds N] [--seconds S]
    [--instances N] [--earlier-vst3 BUNDLE] [--only NAME]... [--row RATE/BLOCK]... [--tracks N] */
struct HarnessOptions
{
    PluginHost::Format format = PluginHost::Format::vst3;
    juce::File plugin;
    juce::StringArray checks;                                  // empty: all
    juce::File realtimeAccepted { VUSKCOMP_HARNESS_ACCEPTED }; // empty: strict
    juce::File presets { VUSKCOMP_HARNESS_PRESETS };           // the .vstpreset files
    bool listOnly = false;

    bool bench = false;
    juce::File benchVst3, benchLv2; // ours; either may be left out
    juce::File benchEarlierVst3;    // ours from an earlier build, optional
    int benchRounds = 3;
    double benchSeconds = 20.0;
    int benchInstances = 16;
    int benchTracks = 1;             // instances of each plug-in timed together, one per track
    juce::StringArray benchRows;     // "RATE/BLOCK", e.g. "48000/512"; empty: the usual four
    juce::StringArray benchOnly;     // names to keep (a part of the name is enough); empty: all
    juce::String benchMemorySubject; // the benchmark's child process: measure this one's memory

    /** The arguments that give a child process the same plug-ins of ours. */
    juce::StringArray getBenchSubjectArguments() const;

    static juce::String usage();

    /** Null, with the problem in error, when the arguments do not make sense. */
    static std::optional<HarnessOptions> parse (const juce::StringArray& args, juce::String& error);
};

} // namespace vuskcomp::harness
