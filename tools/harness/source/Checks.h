#pragma once

#include "Outcome.h"
#include "PluginHost.h"

#include <vector>

namespace vuskcomp::harness
{

/** What every check gets: the host that loads the plug-in, and where to put its findings. */
struct CheckContext
{
    PluginHost& host;
    Outcome& outcome;
    juce::File realtimeAccepted; // the real-time check's reviewed list; none: strict
    juce::File presets;          // the factory presets as .vstpreset files

    /** A stereo (or mono) instance, prepared; on failure null, with the reason recorded. */
    std::unique_ptr<juce::AudioPluginInstance> createPrepared (double sampleRate, int blockSize, int numChannels = 2);

    bool isVst3() const noexcept { return host.getFormat() == PluginHost::Format::vst3; }
};

struct CheckInfo
{
    const char* name;
    const char* summary;
    void (*run) (CheckContext&);
    bool runsOnlyWhenNamed = false; // a part of another check, run by it in a child process
};

/** Every check, in the order in which a full run performs them. */
const std::vector<CheckInfo>& getAllChecks();

void checkIdentity (CheckContext&);
void checkLayouts (CheckContext&);
void checkProcessing (CheckContext&);
void checkReconfigure (CheckContext&);
void checkOversized (CheckContext&);
void checkAutomation (CheckContext&);
void checkState (CheckContext&);
void checkEditor (CheckContext&);
void checkRealtime (CheckContext&);
void checkLatency (CheckContext&);
void checkSetStateLocking (CheckContext&);
void checkPresets (CheckContext&);

/** Runs the message loop for a while, so that asynchronous work (parameter dispatch,
    editor updates, timers) happens as it would in a host. */
void pumpMessages (int milliseconds);

} // namespace vuskcomp::harness
