/*
 * Reruns this executable for a single check under a shell and turns what it prints into lines and
 * an exit status. The shell appends the status as the last line, which run takes off again, so
 * findResultLine sees just the child's own output.
 */
#include "IsolatedRun.h"

namespace vuskcomp::harness
{

juce::String IsolatedRun::findResultLine (const juce::String& checkName) const
{
    for (const auto& line : output)
        for (const auto* verdict : { "PASS ", "FAIL ", "SKIP " })
            if (line.startsWith (verdict + checkName))
                return line;

    return {};
}

IsolatedRun IsolatedRun::run (const PluginHost& host, const juce::String& checkName, int timeoutMs)
{
    // Becomes $0 of the shell script and the arguments after it become $@, so paths with spaces
    // need no escaping.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // JUCE's ChildProcess cannot tell a crash from a clean exit; the shell can, and says so.
    const juce::StringArray command { "/bin/sh", "-c", "\"$0\" \"$@\" 2>&1; echo \"exit status $?\"",
                                      self, "--format", host.getFormatName(),
                                      "--plugin", host.getBundle().getFullPathName(), "--check", checkName };

    IsolatedRun result;
    juce::ChildProcess child;

    if (! child.start (command))
        return result;

    const auto text = child.readAllProcessOutput();
    result.finished = child.waitForProcessToFinish (timeoutMs);

    if (! result.finished)
        child.kill();

    result.output = juce::StringArray::fromLines (text.trimEnd());

    const auto last = result.output[result.output.size() - 1];

    // After a segmentation fault (signal 11) the line reads "exit status 139", which is 128 + 11.
    // Without such a line exitStatus stays -1.
    if (last.startsWith ("exit status "))
    {
        result.exitStatus = last.fromFirstOccurrenceOf ("exit status ", false, false).getIntValue();
        result.output.remove (result.output.size() - 1);
    }

    return result;
}

} // namespace vuskcomp::harness
