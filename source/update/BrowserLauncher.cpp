#include "update/BrowserLauncher.h"

namespace vuskcomp::update::browserlauncher
{

bool open (const juce::String& address)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's launchInDefaultBrowser hands the address to /bin/sh -c here, which expands
    // $(...) and backquotes even inside its quotes. Not waited for: the browser may keep
    // running long after the click.
    juce::ChildProcess process;
    return process.start (juce::StringArray { "xdg-open", address }, 0);
#else
    return juce::URL (address).launchInDefaultBrowser();
#endif
}
} // namespace vuskcomp::update::browserlauncher
