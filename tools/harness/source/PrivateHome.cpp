#include "PrivateHome.h"

#include "ExpectedPlugin.h"

#include <cstdlib>

namespace vuskcomp::harness
{

namespace
{
/** Where a run's home is, for the runs it starts (a check isolated in a child process). */
constexpr auto runHomeVariable = "VUSKCOMP_HARNESS_RUN_HOME";

/** The parent run's home if this run was started by one, else the temporary folder. A child
    may crash on purpose, past its own clean-up; inside its parent's home it is removed with
    that when the parent ends. */
juce::File folderForHomes()
{
    if (const char* parent = std::getenv (runHomeVariable); parent != nullptr && juce::File::isAbsolutePath (parent))
        if (const juce::File parentHome (parent); parentHome.isDirectory())
            return parentHome;

    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}
} // namespace

PrivateHome::PrivateHome()
{
    // A random name: the checks run as parallel processes and must never share a home.
    folder = folderForHomes().getChildFile ("vuskcomp-harness-home-" + juce::Uuid().toString());
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv (runHomeVariable, folder.getFullPathName().toRawUTF8(), 1);

    // The plug-in's settings file, where JUCE's default-file rule puts it on Linux.
    const auto settings = folder.getChildFile (expected::companyName).getChildFile (expected::productName + ".settings");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PROPERTIES>\n"
                              "  <VALUE name=\"autoCheckUpdates\" val=\"0\"/>\n"
                              "</PROPERTIES>\n");
}

PrivateHome::~PrivateHome() { folder.deleteRecursively(); }

} // namespace vuskcomp::harness
