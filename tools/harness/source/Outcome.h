#pragma once

#include <juce_core/juce_core.h>

namespace vuskcomp::harness
{

/** What one check found: its failures, its notes, or the reason it could not run. */
class Outcome final
{
public:
    void fail (const juce::String& message) { failures.add (message); }

    /** Records message as a failure when condition is false; returns condition. */
    bool expect (bool condition, const juce::String& message)
    {
        if (! condition)
            fail (message);
        return condition;
    }

    /** Something worth reading that is not a failure. */
    void note (const juce::String& message) { notes.add (message); }

    void skip (const juce::String& reason) { skipReason = reason; }

    bool hasFailed() const noexcept { return ! failures.isEmpty(); }
    bool wasSkipped() const noexcept { return skipReason.isNotEmpty() && ! hasFailed(); }

    const juce::StringArray& getFailures() const noexcept { return failures; }
    const juce::StringArray& getNotes() const noexcept { return notes; }
    const juce::String& getSkipReason() const noexcept { return skipReason; }

private:
    juce::StringArray failures, notes;
    juce::String skipReason;
};

} // namespace vuskcomp::harness
