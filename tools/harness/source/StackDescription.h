#pragma once

#include "support/RealtimeTrap.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Turns the raw backtrace of a caught call into readable lines, and tells which binary
    the call came from. Symbol names come from the dynamic symbol table where there is one,
    else from addr2line on the module (the plug-in exports almost nothing). */
namespace vuskcomp::harness::stackdescription
{
/** One line per frame, "module+0xoffset function", innermost first, without the trap's
    own frames. */
juce::StringArray describe (const realtimetrap::Violation& violation, int maxFrames);

/** The function names of the frames, innermost first, without the trap's own ("" where
    no name is known). */
juce::StringArray symbols (const realtimetrap::Violation& violation, int maxFrames);

/** The stored records at the given indices, one entry per distinct call site (kind,
    function, then its frames), at most maxSites of them. */
juce::StringArray describeCallSites (const std::vector<std::size_t>& indices, int maxSites, int maxFrames);

/** True when any frame lies in a binary whose path starts with pathPrefix. */
bool involvesModule (const realtimetrap::Violation& violation, const juce::String& pathPrefix);

/** A short key for grouping identical call sites: the function and the first frames. */
juce::String signature (const realtimetrap::Violation& violation);
} // namespace vuskcomp::harness::stackdescription
