/*
 * Resolves the raw addresses of a caught call to a module, an offset and a function name. symbols
 * and describe both go through locateAll, which asks dladdr about each frame and then lets
 * addr2line name those still without a symbol. Names from addr2line stay in a map for the whole
 * process, with no lock around it, so these calls belong on one thread at a time. signature and
 * involvesModule need no names and start no child process.
 */
#include "StackDescription.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <set>

namespace
{
struct Frame
{
    juce::String module;
    std::uintptr_t offset = 0;
    juce::String symbol;
};

juce::String demangle (const char* name)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. A name it
    // cannot demangle, such as that of a C function, is returned unchanged.
    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (name, nullptr, nullptr, &status),
                                                            &std::free);
    return status == 0 && demangled != nullptr ? juce::String (demangled.get()) : juce::String (name);
}

Frame locate (void* address, bool isReturnAddress)
{
    Frame frame;
    Dl_info info {};

    // A return address points after the call; one byte back lands inside the call itself.
    const auto lookup = reinterpret_cast<std::uintptr_t> (address) - (isReturnAddress ? 1u : 0u);

    if (dladdr (reinterpret_cast<void*> (lookup), &info) != 0 && info.dli_fname != nullptr)
    {
        frame.module = info.dli_fname;
        // addr2line wants the position relative to where the module was loaded: a lookup of
        // 0x7f0000001233 with base 0x7f0000000000 gives 0x1233.
        frame.offset = lookup - reinterpret_cast<std::uintptr_t> (info.dli_fbase);

        // Without a dynamic symbol the name stays empty, which is how symbolizeWithAddr2line
        // recognises the frames it has to handle.
        if (info.dli_sname != nullptr)
            frame.symbol = demangle (info.dli_sname);
    }

    return frame;
}

// The module is part of the key because two binaries can have code at the same offset.
juce::String cacheKey (const Frame& frame) { return frame.module + "@" + juce::String::toHexString ((juce::int64) frame.offset); }

// addr2line is slow to start; every address is looked up once per run.
std::map<juce::String, juce::String>& symbolCache()
{
    static std::map<juce::String, juce::String> cache;
    return cache;
}

/** Names the frames that the dynamic symbol table could not, one addr2line run per module. */
void symbolizeWithAddr2line (std::vector<Frame>& frames)
{
    // The map points into frames, so that vector must not grow or be reordered before the names
    // are filled in.
    std::map<juce::String, std::vector<Frame*>> byModule;

    for (auto& frame : frames)
    {
        if (frame.symbol.isNotEmpty() || frame.module.isEmpty())
            continue;

        // An empty cached name counts as a hit as well, so an address that addr2line could not
        // name is not looked up again.
        if (const auto cached = symbolCache().find (cacheKey (frame)); cached != symbolCache().end())
            frame.symbol = cached->second;
        else
            byModule[frame.module].push_back (&frame);
    }

    for (auto& [module, moduleFrames] : byModule)
    {
        juce::StringArray command { "addr2line", "-C", "-f", "-e", module };

        for (auto* frame : moduleFrames)
            command.add ("0x" + juce::String::toHexString ((juce::int64) frame->offset));

        juce::ChildProcess process;

        // The frames not yet named keep their empty symbols and are not cached, so a later call
        // tries them again.
        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return;

        // The output is read to its end before the wait; a child blocked on a full pipe would
        // otherwise not finish.
        auto lines = juce::StringArray::fromLines (process.readAllProcessOutput());
        process.waitForProcessToFinish (5000);

        // addr2line prints the function, then file:line, for every address.
        for (size_t i = 0; i < moduleFrames.size() && (int) (2 * i) < lines.size(); ++i)
        {
            if (lines[(int) (2 * i)] != "??")
                moduleFrames[i]->symbol = lines[(int) (2 * i)];

            symbolCache()[cacheKey (*moduleFrames[i])] = moduleFrames[i]->symbol;
        }
    }
}
} // namespace

namespace
{
std::vector<Frame> locateAll (const realtimetrap::Violation& violation, int maxFrames)
{
    std::vector<Frame> frames;

    // The limit counts callers only: with firstCallerFrame 3 and maxFrames 10, frames 3 to 12 are
    // taken, or fewer if the backtrace ends sooner.
    for (int i = violation.firstCallerFrame; i < violation.numFrames && (int) frames.size() < maxFrames; ++i)
        frames.push_back (locate (violation.frames[(size_t) i], true));

    symbolizeWithAddr2line (frames);
    return frames;
}
} // namespace

namespace vuskcomp::harness::stackdescription
{
juce::StringArray symbols (const realtimetrap::Violation& violation, int maxFrames)
{
    juce::StringArray names;

    for (const auto& frame : locateAll (violation, maxFrames))
        names.add (frame.symbol);

    return names;
}

juce::StringArray describe (const realtimetrap::Violation& violation, int maxFrames)
{
    const auto frames = locateAll (violation, maxFrames);

    juce::StringArray lines;

    for (const auto& frame : frames)
    {
        const auto module = juce::File (frame.module).getFileName();
        lines.add (module + "+0x" + juce::String::toHexString ((juce::int64) frame.offset) + " " + (frame.symbol.isNotEmpty() ? frame.symbol : juce::String ("??")));
    }

    return lines;
}

juce::StringArray describeCallSites (const std::vector<std::size_t>& indices, int maxSites, int maxFrames)
{
    juce::StringArray lines;
    std::set<juce::String> seen;

    for (const auto index : indices)
    {
        const auto& violation = realtimetrap::getStored (index);

        // Records with equal signatures are listed once, under the first index that leads to them.
        if (! seen.insert (signature (violation)).second)
            continue;

        // The new site is already in the set here, so with maxSites 3 the fourth distinct site
        // adds the closing line and ends the list.
        if ((int) seen.size() > maxSites)
        {
            lines.add ("    (more call sites not shown)");
            break;
        }

        lines.add ("    " + juce::String (realtimetrap::toString (violation.kind)) + ": " + violation.function + ", " + juce::String (violation.count) + (violation.count == 1 ? " call" : " calls"));

        for (const auto& frame : describe (violation, maxFrames))
            lines.add ("      at " + frame);
    }

    return lines;
}

bool involvesModule (const realtimetrap::Violation& violation, const juce::String& pathPrefix)
{
    // The whole recorded backtrace is searched, with no frame limit, since the module may appear
    // only far out in the stack.
    for (int i = violation.firstCallerFrame; i < violation.numFrames; ++i)
    {
        Dl_info info {};

        if (dladdr (violation.frames[(size_t) i], &info) != 0 && info.dli_fname != nullptr && juce::String (info.dli_fname).startsWith (pathPrefix))
            return true;
    }

    return false;
}

juce::String signature (const realtimetrap::Violation& violation)
{
    juce::String key (violation.function);

    // At most eight caller frames enter the key: 2 to 9 when firstCallerFrame is 2. They are raw
    // addresses, which can change with each load, so keys compare only within one run.
    for (int i = violation.firstCallerFrame; i < juce::jmin (violation.numFrames, violation.firstCallerFrame + 8); ++i)
        key << ":" << juce::String::toHexString ((juce::pointer_sized_int) violation.frames[(size_t) i]);

    return key;
}
} // namespace vuskcomp::harness::stackdescription
