#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace vuskcomp::state
{

/** The most XML text a state may hold. A state of this plug-in is about 400 bytes; the
    rest is room for what other versions may add. */
inline constexpr std::size_t maxTextBytes = 64 * 1024;

/** How many levels below the root a state's elements are kept: the root's children are
    level 1. Deeper content (only another version's or a foreign document's) is dropped
    with everything inside it, and the rest restores. */
inline constexpr int maxKeptDepth = 16;

/** Reads the XML text of a state into a tree the way juce::ValueTree::fromXml turns a
    document into one (elements become trees, attributes properties, "base64:" attributes
    binary data, text is ignored), or returns an invalid tree when the text is refused:
    longer than maxTextBytes, not well-formed XML (strict UTF-8 included), with a document
    type declaration or any entity declaration, or with a processing instruction inside
    the root element.

    The text comes from outside, so it is read by expat, which keeps its own stack on the
    heap rather than recursing per level; with no document type there is nothing for an
    entity to expand into. */
juce::ValueTree parseStateXml (const char* text, std::size_t numBytes);
} // namespace vuskcomp::state
