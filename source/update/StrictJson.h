#pragma once

#include <cstddef>

/** A check of text from the network before JUCE's JSON reader sees it. That reader recurses
    once per level of nesting, overflows a signed integer on long digit runs and has its own
    lenient ideas of where strings and numbers start. Text that passes here is strict JSON
    (one value, double-quoted strings without raw control characters, standard escapes and
    numbers, nothing but white space after the value), so both readers agree on every token,
    and it is within the limits below. The scan itself keeps no stack. */
namespace vuskcomp::update::strictjson
{

struct Limits
{
    /** Levels of objects and arrays: the outermost object is level 1. */
    int maxDepth = 8;
    /** Digits in a number's integer part, and in its fraction. */
    int maxDigits = 16;
    /** Digits in a number's exponent. */
    int maxExponentDigits = 9;
};

/** True when the text (UTF-8, not necessarily terminated) is exactly one strict JSON value
    that stays within the limits. */
bool isWithinLimits (const char* text, std::size_t numBytes, const Limits& limits) noexcept;
} // namespace vuskcomp::update::strictjson
