#pragma once

#include <cstddef>
#include <cstdint>

namespace vuskcomp::common
{

/** Strict UTF-8: every lead byte followed by the right number of continuation bytes, no
    overlong forms, no surrogates, nothing above U+10FFFF.

    Text from outside (saved sessions, the update server) is checked with this before JUCE
    turns it into a String: JUCE's UTF-8 decoding trusts the lead byte and can read past
    the end of a truncated or malformed sequence. */
inline bool isWellFormed (const char* text, std::size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (std::size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        const std::size_t extra = lead >= 0xc2 && lead <= 0xdf   ? 1
                                  : lead >= 0xe0 && lead <= 0xef ? 2
                                  : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                                 : 0;
        if (extra == 0 || i + extra >= numBytes)
            return false;

        std::uint32_t codePoint = lead & (0x3fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }
    return true;
}
} // namespace vuskcomp::common
