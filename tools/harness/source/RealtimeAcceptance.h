#pragma once

#include "support/RealtimeTrap.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vuskcomp::harness
{

/** The call sites inside the plug-in binary that the real-time check accepts (reports
    without failing), read from a reviewed list. A site whose stack passes through our own
    processor or compressor code is never accepted, whatever the list says. */
class RealtimeAcceptance final
{
public:
    /** An empty list: every call fails the check. */
    RealtimeAcceptance() = default;

    /** Lines "function | qualified name of the caller | reason"; '#' starts a comment. */
    static RealtimeAcceptance fromFile (const juce::File& file);

    /** The reason the site is accepted, or an empty string when it is not. */
    juce::String findReason (const realtimetrap::Violation& violation) const;

    int size() const noexcept { return (int) entries.size(); }

private:
    struct Entry
    {
        juce::String function, callerName, reason;
    };

    std::vector<Entry> entries;
};

} // namespace vuskcomp::harness
