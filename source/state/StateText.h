#pragma once

#include <cstddef>

namespace vuskcomp::state
{

/** The most XML text a state may hold. A state of this plug-in is about 400 bytes; the
    rest is room for what other versions may add. */
inline constexpr std::size_t maxTextBytes = 64 * 1024;

/** The deepest element nesting a state may have: the root and its "PARAM" children. */
inline constexpr int maxDepth = 2;

/** True when the text is no longer than maxTextBytes and its elements nest no deeper than
    maxDepth, judged by one pass over the bytes that neither recurses nor allocates.

    JUCE's XML parser recurses once per nested element, so deep text would overflow the
    stack before any other check could look at it. The pass reads the text as that parser
    does and is stricter where the two could disagree: it refuses a document type
    declaration (whose entities could expand into more elements), a processing instruction
    inside an element (where the parser can loop forever), and inside a start tag anything
    but a name and quoted attributes. What it accepts, the parser cannot nest
    deeper than the pass counted. */
bool isWithinLimits (const char* text, std::size_t numBytes) noexcept;
} // namespace vuskcomp::state
