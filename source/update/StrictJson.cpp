/*
 * Checks JSON text in one forward pass, without building any values. The scanner's loop takes one
 * value per turn, then closes every object or array that ends there before it looks for the next
 * value. The helpers share one cursor and step it past what they accept; a false from a required
 * part ends the whole scan. Nesting lives in a depth counter and a 64-bit mask instead of
 * recursion. The cursor is never reset, so a scanner serves for one scan.
 */
#include "update/StrictJson.h"

#include <cstdint>

namespace vuskcomp::update::strictjson
{

namespace
{
/** Walks the text once. Levels are remembered as one bit each (object or array), which is
    why the depth can never exceed 64. */
class Scanner final
{
public:
    Scanner (const char* text, std::size_t numBytes, const Limits& limitsToUse) noexcept
        : p (text), end (text + numBytes), limits (limitsToUse)
    {
        if (limits.maxDepth > maxLevels)
            limits.maxDepth = maxLevels;
    }

    bool scan() noexcept
    {
        for (;;) // one value per turn
        {
            skipSpace();

            if (p == end)
                return false;

            if (*p == '{' || *p == '[')
            {
                const auto object = *p++ == '{';

                // Tested before setLevel, so its shift stays within 0 to 63. With maxDepth 8 the
                // ninth open bracket is refused; with 0 only a bare scalar can pass.
                if (++depth > limits.maxDepth)
                    return false;

                setLevel (object);
                skipSpace();

                if (! consume (object ? '}' : ']'))
                {
                    if (object && ! memberName())
                        return false;

                    continue; // the first element's value
                }

                --depth; // empty, so already complete
            }
            else if (! scalar())
            {
                return false;
            }

            // A value is complete: close whatever ends here, then go on to the next element.
            for (;;)
            {
                skipSpace();

                // Must come before isObjectLevel, which would shift by -1 at depth 0. Only the end
                // of the text may follow the outermost value, so "1 2" is refused.
                if (depth == 0)
                    return p == end;

                // A comma commits to another element: in "[1,]" the next turn finds ']' where a
                // value must start, and in an object memberName finds no quote.
                if (consume (','))
                {
                    if (isObjectLevel() && ! memberName())
                        return false;

                    break;
                }

                if (! consume (isObjectLevel() ? '}' : ']'))
                    return false;

                // The closed container is itself a complete value of its parent, so the loop goes
                // round again: "[[1]]" closes two levels here.
                --depth;
            }
        }
    }

private:
    static constexpr int maxLevels = 64;

    void setLevel (bool object) noexcept
    {
        const auto bit = std::uint64_t { 1 } << (depth - 1);
        // An array has to clear its bit, because an earlier sibling may have left it set. In
        // "[{},[1]]" the object sets bit 1 for level 2, and the second '[' clears it again.
        objectLevels = object ? (objectLevels | bit) : (objectLevels & ~bit);
    }

    bool isObjectLevel() const noexcept { return ((objectLevels >> (depth - 1)) & 1u) != 0; }

    void skipSpace() noexcept
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool consume (char c) noexcept
    {
        if (p == end || *p != c)
            return false;

        ++p;
        return true;
    }

    /** "name" followed by a colon. */
    bool memberName() noexcept
    {
        skipSpace();

        if (! consume ('"') || ! stringRest())
            return false;

        skipSpace();
        return consume (':');
    }

    bool scalar() noexcept
    {
        const auto c = *p;

        if (c == '"')
        {
            ++p;
            return stringRest();
        }

        if (c == '-' || (c >= '0' && c <= '9'))
            return number();

        return literal ("true") || literal ("false") || literal ("null");
    }

    bool literal (const char* word) noexcept
    {
        // Works on a copy, so a word that fails leaves the cursor in place for the next one to
        // try.
        auto q = p;

        for (; *word != 0; ++word, ++q)
            if (q == end || *q != *word)
                return false;

        p = q;
        return true;
    }

    /** The rest of a string after its opening quote. */
    bool stringRest() noexcept
    {
        while (p != end)
        {
            // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
            // control character test without this cast.
            const auto c = static_cast<unsigned char> (*p++);

            if (c == '"')
                return true;

            if (c < 0x20)
                return false;

            // Consumes the escaped character too, so the quote in \" does not end the string.
            if (c == '\\' && ! escapeRest())
                return false;
        }

        return false;
    }

    bool escapeRest() noexcept
    {
        if (p == end)
            return false;

        switch (*p++)
        {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                return true;

            case 'u':
                for (int i = 0; i < 4; ++i, ++p)
                    if (p == end || ! isHexDigit (*p))
                        return false;
                return true;

            default:
                return false;
        }
    }

    static bool isHexDigit (char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    /** One or more digits, but no more than maxCount. */
    bool digits (int maxCount) noexcept
    {
        auto count = 0;

        while (p != end && isDigit (*p))
        {
            if (++count > maxCount)
                return false;
            ++p;
        }

        // No digits at all is a failure, which refuses "-", "1." and "1e".
        return count > 0;
    }

    bool number() noexcept
    {
        consume ('-');

        if (consume ('0'))
        {
            if (p != end && isDigit (*p))
                return false; // no leading zeros
        }
        else if (! digits (limits.maxDigits))
        {
            return false;
        }

        if (consume ('.') && ! digits (limits.maxDigits))
            return false;

        if (consume ('e') || consume ('E'))
        {
            // Takes one sign at most: in "1e+-5" the '-' is left for digits, which counts none and
            // fails.
            if (! consume ('+'))
                consume ('-');

            return digits (limits.maxExponentDigits);
        }

        return true;
    }

    const char* p;
    const char* const end;
    // A copy, so the constructor can lower maxDepth without changing the caller's limits.
    Limits limits;
    int depth = 0;
    std::uint64_t objectLevels = 0;
};
} // namespace

bool isWithinLimits (const char* text, std::size_t numBytes, const Limits& limits) noexcept
{
    return text != nullptr && Scanner (text, numBytes, limits).scan();
}
} // namespace vuskcomp::update::strictjson
