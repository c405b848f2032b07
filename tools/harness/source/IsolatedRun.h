#pragma once

#include "PluginHost.h"

namespace vuskcomp::harness
{

/** Runs one check of this harness in a child process, so that a crash ends the child and
    not the run: the parent still gets to report what happened. */
struct IsolatedRun
{
    juce::StringArray output; // the child's lines, stdout and stderr
    int exitStatus = -1;      // as a shell reports it: 128 + signal number after a crash
    bool finished = false;    // false when it had to be killed after the time-out

    /** The child's result line for the check ("PASS name", "FAIL name: ..."), or empty. */
    juce::String findResultLine (const juce::String& checkName) const;

    static IsolatedRun run (const PluginHost& host, const juce::String& checkName, int timeoutMs);
};

} // namespace vuskcomp::harness
