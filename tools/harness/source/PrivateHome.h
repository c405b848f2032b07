#pragma once

#include <juce_core/juce_core.h>

namespace vuskcomp::harness
{

/** Points HOME at a fresh folder for the life of the run, and removes it afterwards; a run
    started by this one makes its own inside it.

    The plug-in keeps a per-user settings file under the home folder, and the LV2 host
    scans ~/.lv2: a private home keeps the user's files out of the run (and an installed
    copy of the plug-in out of the scan). The settings file is seeded with automatic update
    checks off, so opening the editor never goes to the network. */
class PrivateHome final
{
public:
    PrivateHome();
    ~PrivateHome();

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
};

} // namespace vuskcomp::harness
