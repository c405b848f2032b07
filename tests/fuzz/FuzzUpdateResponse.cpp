// Feeds arbitrary bytes to the update check's response handling and version comparison,
// which read what the network sends.
#include "FuzzEntryPoints.h"
#include "common/Utf8.h"
#include "update/UpdateChecker.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto result = vuskcomp::update::UpdateChecker::parseResponseBytes (data, size, "1.0.0");
    require (! (result.failed && result.updateAvailable));
    require (result.failed || result.version.isNotEmpty());
    require (vuskcomp::update::UpdateChecker::isSafeDownloadUrl (result.url));
    require (result.version.length() <= vuskcomp::update::UpdateChecker::maxVersionChars);
    require (result.notes.length() <= vuskcomp::update::UpdateChecker::maxNotesChars);

    if (! vuskcomp::common::isWellFormed (reinterpret_cast<const char*> (data), size))
        return 0;

    // The comparison is a strict order: never both ways, never against itself.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto split = text.indexOfChar ('\n');
    const auto a = split < 0 ? text : text.substring (0, split);
    const auto b = split < 0 ? juce::String ("1.0.0") : text.substring (split + 1);
    require (! (vuskcomp::update::UpdateChecker::isNewer (a, b) && vuskcomp::update::UpdateChecker::isNewer (b, a)));
    require (! vuskcomp::update::UpdateChecker::isNewer (a, a));
    return 0;
}
