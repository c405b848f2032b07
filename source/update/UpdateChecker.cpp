#include "update/UpdateChecker.h"

#include "common/Utf8.h"
#include "update/StrictJson.h"

#include <cstring>
#include <limits>
#include <optional>

namespace vuskcomp::update
{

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

/** A text from the server as it may be shown: no longer than maxChars, ending in "..."
    when cut. */
juce::String capped (const juce::String& text, int maxChars)
{
    return text.length() <= maxChars ? text : text.substring (0, maxChars - 3) + "...";
}

bool isUnreservedOrAllowedUrlCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c > 0 && c < 0x80 && std::strchr ("-._~/?=&%", (int) c) != nullptr);
}

bool isPlainPath (const juce::String& path)
{
    if (! path.startsWithChar ('/'))
        return false;

    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isUnreservedOrAllowedUrlCharacter (*p))
            return false;

    return true;
}

/** "scheme://host[:port]" of an absolute address. */
juce::String originOf (const juce::String& address)
{
    const auto authority = address.indexOf ("://");

    if (authority <= 0)
        return {};

    const auto pathStart = address.indexOfChar (authority + 3, '/');
    return pathStart < 0 ? address : address.substring (0, pathStart);
}

bool isRedirect (int statusCode) noexcept
{
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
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
    : juce::Thread (threadName)
{
    addListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // Cancelling makes the thread return within moments, so this wait has no limit: a
    // thread killed by force takes the host down with it.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    removeListener (this);
}

void UpdateChecker::setVersionFileUrl (const juce::URL& newUrl)
{
    jassert (! isThreadRunning());
    versionFileUrl = juce::URL (newUrl); // moved in: JUCE's copy assignment memcpys from null when there is no POST data
}

//==============================================================================
void UpdateChecker::run()
{
    const auto result = fetch();
    closeStream();

    if (result.has_value())
        deliver (*result);
}

std::optional<UpdateChecker::Result> UpdateChecker::fetch()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (checkDeadlineMs);
    auto address = versionFileUrl;
    juce::WebInputStream* web = nullptr;

    // The transport follows no redirect itself: each one is checked here before it is taken.
    for (int redirects = 0;; ++redirects)
    {
        web = openStream (address);

        if (web == nullptr)
            return std::nullopt;

        const auto connected = web->connect (nullptr);

        if (threadShouldExit())
            return std::nullopt;

        if (! connected || streamFailed())
            return failure();

        const auto status = web->getStatusCode();

        if (status == 200)
            break;

        const auto target = isRedirect (status) ? redirectTarget (versionFileUrl, web->getResponseHeaders()["Location"]) : juce::String();

        // Anything else but a plain 200 is not the version file.
        if (target.isEmpty() || redirects == maxRedirects || std::chrono::steady_clock::now() > deadline)
            return failure();

        closeStream();
        address = juce::URL (target);
    }

    juce::MemoryBlock body;
    const auto complete = readBody (*web, body, deadline) && ! streamFailed();

    if (threadShouldExit())
        return std::nullopt;

    if (! complete)
        return failure();

    return parseResponseBytes (body.getData(), body.getSize(), currentVersion);
}

juce::WebInputStream* UpdateChecker::openStream (const juce::URL& address)
{
    const juce::ScopedLock lock (streamLock);

    // Checked under the lock: a stop request either sees this stream or is seen here.
    if (threadShouldExit())
        return nullptr;

    stream = std::make_unique<juce::WebInputStream> (address, false);
    // The version only ever comes from the owner, but a line break would still forge headers.
    stream->withExtraHeaders ("User-Agent: VUSKCOMP/" + currentVersion.removeCharacters ("\r\n"))
        .withConnectionTimeout (connectionTimeoutMs)
        .withNumRedirectsToFollow (0);
    return stream.get();
}

void UpdateChecker::closeStream()
{
    const juce::ScopedLock lock (streamLock);
    stream.reset();
}

bool UpdateChecker::streamFailed()
{
    // Under the lock: a stop request may be cancelling the stream at this very moment.
    const juce::ScopedLock lock (streamLock);
    return stream->isError();
}

void UpdateChecker::exitSignalSent()
{
    const juce::ScopedLock lock (streamLock);

    if (stream != nullptr)
        stream->cancel();
}

bool UpdateChecker::readBody (juce::InputStream& input, juce::MemoryBlock& body, Deadline deadline)
{
    // JUCE's read returns only when every byte asked for has arrived; small pieces keep
    // each wait short, so the deadline is seen while a slow server is still sending.
    constexpr int pieceBytes = 16;
    juce::MemoryOutputStream data (body, false);
    char piece[pieceBytes];

    for (;;)
    {
        if (threadShouldExit() || std::chrono::steady_clock::now() > deadline)
            return false;

        const auto numRead = input.read (piece, pieceBytes);

        if (numRead <= 0)
            break;

        data.write (piece, (size_t) numRead);

        if (data.getDataSize() > (size_t) maxBodyBytes)
            return false;
    }

    data.flush();
    return true;
}

void UpdateChecker::deliver (const Result& result) const
{
    juce::MessageManager::callAsync ([callback = onResult, result] {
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
    const auto* text = static_cast<const char*> (data);

    // JUCE's own reading of a stream as text skips a byte-order mark; so does this.
    if (numBytes >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    // Checked before JUCE sees anything: its UTF-8 decoding and its JSON reader both trust
    // their input (the reader recurses once per level of nesting).
    constexpr strictjson::Limits limits { maxNestingDepth, 16, 9 };

    if (numBytes == 0 || numBytes > (size_t) maxBodyBytes || ! common::isWellFormed (text, numBytes) || ! strictjson::isWithinLimits (text, numBytes, limits))
        return failure();

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text, (int) numBytes));
    const auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return failure();

    Result result;
    result.url = downloadPageUrl();

    const auto version = object->getProperty ("version").toString();
    const auto sentUrl = object->getProperty ("url").toString();

    if (isSafeDownloadUrl (sentUrl))
        result.url = sentUrl;

    if (version.isEmpty())
        result.failed = true;
    else
        result.updateAvailable = isNewer (version, currentVersion);

    result.version = capped (version, maxVersionChars);
    result.notes = capped (object->getProperty ("notes").toString(), maxNotesChars);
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

juce::String UpdateChecker::redirectTarget (const juce::URL& versionFile, const juce::String& location)
{
    const auto origin = originOf (versionFile.toString (false));
    const auto target = location.trim();

    if (origin.isEmpty())
        return {};

    // An absolute path stays on the version file's origin; "//host/..." would leave it.
    if (target.startsWith ("/") && ! target.startsWith ("//"))
        return isPlainPath (target) ? origin + target : juce::String();

    // An absolute address: exactly the same scheme, host and port, so never plain http and
    // never another server; user information or a longer host name are no match either.
    if (target.startsWith (origin) && isPlainPath (target.substring (origin.length())))
        return target;

    return {};
}

bool UpdateChecker::isSafeDownloadUrl (const juce::String& url)
{
    // On Linux the browser is started through xdg-open, itself a script: only plain
    // characters reach it, and only for our own server.
    const auto origin = juce::String ("https://") + serverHost;

    if (! url.startsWith (origin))
        return false;

    // Right after the host: nothing, a path or a query; never a port, user information
    // ("host@elsewhere") or a longer host name ("host.elsewhere").
    const auto rest = url.substring (origin.length());

    if (rest.isNotEmpty() && ! rest.startsWithChar ('/') && ! rest.startsWithChar ('?'))
        return false;

    for (auto p = rest.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isUnreservedOrAllowedUrlCharacter (*p))
            return false;

    return true;
}

} // namespace vuskcomp::update
