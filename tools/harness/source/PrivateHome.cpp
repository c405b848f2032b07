#include "PrivateHome.h"

#include "ExpectedPlugin.h"

#include <cstdlib>

namespace vuskcomp::harness
{

PrivateHome::PrivateHome()
{
    // A random name: the checks run as parallel processes and must never share a home.
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                 .getChildFile ("vuskcomp-harness-home-" + juce::Uuid().toString());
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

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
