#include "update/UpdateChecker.h"

#include "common/Utf8.h"

#include <limits>
#include <optional>

namespace
{
constexpr auto versionFilePath = "/plugins/versioni/vusk-comp-rivov.json";
constexpr auto downloadPagePath = "/plugins/vusk-comp";

juce::String serverAddress (const char* path)
{
    return juce::String ("https://") + UpdateChecker::serverHost + path;
}

/** The version split at its dots, after surrounding space and any leading v/V letters. */
juce::StringArray versionComponents (const juce::String& version)
{
    juce::StringArray components;
    components.addTokens (version.trim().trimCharactersAtStart ("vV"), ".", "");
    return components;
}

bool isAsciiSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/** Reads a component the way atoi does (leading space, optional sign, digits up to the
    first other character, none giving 0), but saturates instead of overflowing, since the
    text comes from the network. */
int leadingInteger (const juce::String& component)
{
    auto p = component.getCharPointer();

    while (isAsciiSpace (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr auto limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               value);
}

/** True when the text holds a number JUCE's JSON reader could overflow a signed integer
    on: more than 16 digits in a row (after a minus sign that reader takes any character as
    the first digit), or more than 9 after an exponent letter. Digits inside
    strings count too, because that reader's idea of where a string starts can differ from
    ours on broken JSON. No real version file has such runs, so the check simply fails. */
bool hasOverlongNumber (const char* text, size_t numBytes) noexcept
{
    auto inExponent = false;
    auto digits = 0;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = text[i];

        if (c >= '0' && c <= '9')
        {
            if (++digits > (inExponent ? 9 : 16))
                return true;
            continue;
        }

        digits = 0;
        if (c == 'e' || c == 'E')
            inExponent = true;
        else if (c != '+' && c != '-')
            inExponent = false;
    }

    return false;
}

bool isForbiddenUrlCharacter (juce::juce_wchar c) noexcept
{
    return c <= ' ' || c == 0x7f || (c >= 0x80 && c <= 0x9f) || c == '\\'
        || juce::CharacterFunctions::isWhitespace (c);
}

bool isHostNameCharacter (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80;
}

bool isValidPort (const juce::String& port)
{
    return port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789");
}

/** host, host:port, [v6] or [v6]:port, with an optional user-info part before an @. */
bool isValidAuthority (const juce::String& authority)
{
    const auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);

    if (hostAndPort.startsWithChar ('['))
    {
        const auto closing = hostAndPort.indexOfChar (']');

        if (closing < 2 || ! hostAndPort.substring (1, closing).containsOnly ("0123456789abcdefABCDEF:."))
            return false;

        const auto rest = hostAndPort.substring (closing + 1);
        return rest.isEmpty() || (rest.startsWithChar (':') && isValidPort (rest.substring (1)));
    }

    const auto colon = hostAndPort.indexOfChar (':');
    const auto host = colon < 0 ? hostAndPort : hostAndPort.substring (0, colon);

    if (colon >= 0 && ! isValidPort (hostAndPort.substring (colon + 1)))
        return false;

    auto hasLetterOrDigit = false;

    for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isHostNameCharacter (*p))
            hasLetterOrDigit = true;
        else if (*p != '-' && *p != '.' && *p != '_')
            return false;
    }

    return hasLetterOrDigit;
}
} // namespace

//==============================================================================
juce::String UpdateChecker::defaultVersionFileUrl()
{
    return serverAddress (versionFilePath);
}

juce::String UpdateChecker::downloadPageUrl()
{
    return serverAddress (downloadPagePath);
}

UpdateChecker::UpdateChecker()
    : juce::Thread ("VUSK ZARA update check")
{
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);
}

void UpdateChecker::setVersionFileUrl (const juce::URL& newUrl)
{
    jassert (! isThreadRunning());
    versionFileUrl = juce::URL (newUrl); // moved in: JUCE's copy assignment memcpys from null when there is no POST data
}

//==============================================================================
void UpdateChecker::run()
{
    // The version only ever comes from the owner, but a line break would still forge headers.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withExtraHeaders ("User-Agent: VUSKCOMP/" + currentVersion.removeCharacters ("\r\n"))
                             .withProgressCallback ([this] (int, int) { return ! threadShouldExit(); });

    const auto stream = versionFileUrl.createInputStream (options);

    if (threadShouldExit())
        return;

    if (stream == nullptr)
    {
        deliver (failure());
        return;
    }

    juce::MemoryBlock body;
    const auto complete = readBody (*stream, body);

    if (threadShouldExit())
        return;

    deliver (complete ? parseResponseBytes (body.getData(), body.getSize(), currentVersion) : failure());
}

bool UpdateChecker::readBody (juce::InputStream& stream, juce::MemoryBlock& body)
{
    juce::MemoryOutputStream data (body, false);
    char buffer[4096];

    for (;;)
    {
        if (threadShouldExit())
            return false;

        const auto numRead = stream.read (buffer, (int) sizeof (buffer));

        if (numRead <= 0)
            break;

        data.write (buffer, (size_t) numRead);

        if (data.getDataSize() > (size_t) maxBodyBytes)
            return false;
    }

    data.flush();
    return true;
}

void UpdateChecker::deliver (const Result& result) const
{
    juce::MessageManager::callAsync ([callback = onResult, result]
                                     {
                                         if (callback != nullptr)
                                             callback (result);
                                     });
}

//==============================================================================
UpdateChecker::Result UpdateChecker::failure()
{
    Result result;
    result.failed = true;
    result.url = downloadPageUrl();
    return result;
}

UpdateChecker::Result UpdateChecker::parseResponseBytes (const void* data, size_t numBytes, const juce::String& currentVersion)
{
    // The body comes from the network: it must be UTF-8 before JUCE decodes it.
    const auto* text = static_cast<const char*> (data);
    if (numBytes == 0 || numBytes > (size_t) maxBodyBytes || ! vuskutf8::isWellFormed (text, numBytes)
        || hasOverlongNumber (text, numBytes))
        return failure();

    return parseResponse (juce::String::fromUTF8 (text, (int) numBytes), currentVersion);
}

UpdateChecker::Result UpdateChecker::parseResponse (const juce::String& body, const juce::String& currentVersion)
{
    const auto parsed = juce::JSON::parse (body);
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return failure();

    Result result;
    result.url = downloadPageUrl();

    result.version = object->getProperty ("version").toString();
    result.notes = object->getProperty ("notes").toString();

    const auto sentUrl = object->getProperty ("url").toString();

    if (isSafeDownloadUrl (sentUrl))
        result.url = sentUrl;

    if (result.version.isEmpty())
        result.failed = true;
    else
        result.updateAvailable = isNewer (result.version, currentVersion);

    return result;
}

bool UpdateChecker::isNewer (const juce::String& latest, const juce::String& current)
{
    const auto latestComponents = versionComponents (latest);
    const auto currentComponents = versionComponents (current);
    const auto count = juce::jmax (latestComponents.size(), currentComponents.size());

    for (int i = 0; i < count; ++i)
    {
        // Out-of-range indices give an empty string, i.e. 0, for the shorter version.
        const auto l = leadingInteger (latestComponents[i]);
        const auto c = leadingInteger (currentComponents[i]);

        if (l != c)
            return l > c;
    }

    return false;
}

bool UpdateChecker::isSafeDownloadUrl (const juce::String& url)
{
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (isForbiddenUrlCharacter (*p))
            return false;

    const auto schemeEnd = url.indexOf ("://");

    if (schemeEnd < 0)
        return false;

    const auto scheme = url.substring (0, schemeEnd);

    if (! scheme.equalsIgnoreCase ("http") && ! scheme.equalsIgnoreCase ("https"))
        return false;

    const auto afterScheme = url.substring (schemeEnd + 3);
    const auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    return isValidAuthority (authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd));
}
