#include "StateText.h"

#include <algorithm>
#include <cstring>

namespace vuskcomp::state
{

namespace
{
/** Reads the text once, front to back, the way JUCE's XML parser walks it, keeping only
    the depth of the element it is in. */
class Scan final
{
public:
    Scan (const char* t, std::size_t n) noexcept : text (t), end (t + n)
    {
        // The parser sees the text only up to its first zero byte.
        if (const auto* zero = static_cast<const char*> (std::memchr (t, 0, n)))
            end = zero;
    }

    bool run() noexcept
    {
        while (pos < end)
        {
            if (*pos == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else if (*pos != '<')
            {
                ++pos;
            }
            else if (! markup())
            {
                return false;
            }
        }
        return true;
    }

private:
    static bool isNameChar (char c) noexcept
    {
        // The ASCII part of the parser's identifier characters. A name with anything else in
        // it is refused: where the parser would end the name, the two readings would part.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith (const char* s) const noexcept
    {
        const auto length = std::strlen (s);
        return (std::size_t) (end - pos) >= length && std::memcmp (pos, s, length) == 0;
    }

    bool startsWithIgnoringCase (const char* s) const noexcept
    {
        const auto length = std::strlen (s);
        if ((std::size_t) (end - pos) < length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if ((pos[i] >= 'A' && pos[i] <= 'Z' ? (char) (pos[i] + ('a' - 'A')) : pos[i]) != s[i])
                return false;
        return true;
    }

    /** Moves past the next occurrence of marker; false when there is none. */
    bool skipPast (const char* marker) noexcept
    {
        const auto length = std::strlen (marker);
        const auto* found = std::search (pos, end, marker, marker + length);
        if (found == end)
            return false;
        pos = found + length;
        return true;
    }

    /** Only the five named entities and character numbers: the parser takes anything else
        up to the next ';' as a name, which could swallow a quote or a tag. */
    bool skipEntity() noexcept
    {
        ++pos;
        for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWithIgnoringCase (named))
                return (pos += std::strlen (named), true);

        if (pos == end || *pos != '#')
            return false;
        ++pos;

        const bool hex = pos < end && (*pos == 'x' || *pos == 'X');
        if (hex)
            ++pos;

        int digits = 0;
        for (; pos < end && *pos != ';'; ++pos, ++digits)
        {
            const auto c = *pos;
            const bool isDigit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (! isDigit || digits == (hex ? 8 : 12))
                return false;
        }

        if (pos == end || digits == 0)
            return false;
        ++pos;
        return true;
    }

    bool markup() noexcept
    {
        ++pos; // the '<'
        if (pos == end)
            return false;

        if (startsWith ("!--"))
            return skipPast ("-->");
        if (startsWith ("![CDATA["))
            return skipPast ("]]>");
        if (*pos == '?')
            // Inside an element the parser steps back over a processing instruction when
            // text follows it, and reads the same bytes again forever; only the prolog may
            // hold one.
            return depth == 0 && skipPast ("?>");
        if (*pos == '!')
            return false; // a document type, whose entities could expand into elements

        if (*pos == '/')
        {
            depth = std::max (0, depth - 1);
            return skipPast (">");
        }

        return startTag();
    }

    /** A name, then only quoted attributes until "/>" or ">". */
    bool startTag() noexcept
    {
        if (! isNameChar (*pos))
            return false;

        if (++depth > maxDepth)
            return false;

        while (pos < end && isNameChar (*pos))
            ++pos;

        for (;;)
        {
            while (pos < end && isSpace (*pos))
                ++pos;
            if (pos == end)
                return false;

            if (startsWith ("/>"))
            {
                pos += 2;
                --depth;
                return true;
            }
            if (*pos == '>')
            {
                ++pos;
                return true;
            }
            if (! attribute())
                return false;
        }
    }

    bool attribute() noexcept
    {
        if (! isNameChar (*pos))
            return false;
        while (pos < end && isNameChar (*pos))
            ++pos;
        while (pos < end && isSpace (*pos))
            ++pos;
        if (pos == end || *pos != '=')
            return false;
        ++pos;
        while (pos < end && isSpace (*pos))
            ++pos;
        if (pos == end || (*pos != '"' && *pos != '\''))
            return false;

        const auto quote = *pos++;
        while (pos < end && *pos != quote)
        {
            if (*pos == '&')
            {
                if (! skipEntity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        if (pos == end)
            return false;
        ++pos;
        return true;
    }

    const char* const text;
    const char* end;
    const char* pos = text;
    int depth = 0;
};
} // namespace

bool isWithinLimits (const char* text, std::size_t numBytes) noexcept
{
    return text != nullptr && numBytes <= maxTextBytes && Scan (text, numBytes).run();
}
} // namespace vuskcomp::state
