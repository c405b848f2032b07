/*
 * Checks the update check from its pure helpers up to whole runs over a socket. The helpers for
 * versions, addresses, redirects and response bytes are driven by tables of input and expected
 * outcome. The network tests start a LocalHttpServer, point a checker at it, start the checker's
 * thread and then pump the message loop by hand, because the result arrives through onResult on
 * the message thread, which is the one running the test. What arrives is kept in a Delivery shared
 * with the callback, so it can still be read once the checker is gone. The last tests destroy a
 * checker in mid-check and measure how long that takes.
 */
#include "update/LocalHttpServer.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

namespace
{
/** A host name whose lookup never gets an answer, like one sent to a name server that is
    gone: the stand-in below holds it for 5 s. */
constexpr const char* stalledHostName = "stalled-lookup.vusk.test";
// Raised on the thread that does the lookup and read by the test, hence atomic.
std::atomic<int> stalledLookups { 0 };
} // namespace

// Stands in for the C library's name lookup in this test program (the transport calls it from
// its resolver thread); every other name goes to the real one.
extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result) noexcept
{
    if (node != nullptr && std::strcmp (node, stalledHostName) == 0)
    {
        // Counted before the sleep, so that a test can tell that a lookup is under way and not
        // just that one has ended.
        ++stalledLookups;
        std::this_thread::sleep_for (std::chrono::seconds (5));
        // The code for a temporary failure in name resolution; result is left untouched, as there
        // is no address list to hand over.
        return EAI_AGAIN;
    }

    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT looks the name up in the libraries after this program, so it finds the C library's
    // function. A plain call to getaddrinfo would land here again and recurse without end. The
    // static is set once, even if several threads arrive together.
    static const auto real = reinterpret_cast<Lookup> (::dlsym (RTLD_NEXT, "getaddrinfo"));
    return real (node, service, hints, result);
}

namespace juce::detail
{
// JUCE's own step of the message loop; runDispatchLoopUntil is compiled out without modal
// loops, so the tests pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a test cannot distort a duration.
long long millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

/** What reached onResult, filled in on the message thread. */
struct Delivery
{
    // Not atomic: it is written by the callback and read by the test, both on the message thread.
    // Tests expect exactly 1 after a finished check and 0 after a cancelled one.
    int count = 0;
    bool onMessageThread = false;
    vuskcomp::update::UpdateChecker::Result result;
};

// Must be called before the check starts, so that the result has somewhere to go. A second call on
// the same checker replaces the callback and returns a fresh Delivery whose count is 0 again.
std::shared_ptr<Delivery> listenTo (vuskcomp::update::UpdateChecker& checker)
{
    auto delivery = std::make_shared<Delivery>();
    // The callback holds its own share of the Delivery, so neither side is left with a dangling
    // pointer, whether the checker or the test lets go first.
    checker.onResult = [delivery] (vuskcomp::update::UpdateChecker::Result r) {
        ++delivery->count;
        delivery->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        delivery->result = r;
    };
    return delivery;
}

/** Runs the message loop on this (the message) thread until done() or the time is up. */
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs)
{
    const auto start = Clock::now();

    // The condition is tested before the time, so one that already holds returns true without
    // handling a message. The time is looked at only between messages: a slow handler can make the
    // wait longer than timeoutMs.
    while (! done())
    {
        if (millisecondsSince (start) > timeoutMs)
            return false;

        // The true makes the call return at once with false when the queue is empty. The short
        // sleep then keeps the wait from using a whole core.
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

void pumpFor (int durationMs)
{
    // The condition is never met, so the time limit is what ends the loop and the false it returns
    // carries no news.
    pumpUntil ([] { return false; }, durationMs);
}

// The address and the version are set before the thread starts, so they do not change under a
// running check. The server must outlive the check. The version 1.0.0 is what the answers in the
// tests below are compared with.
void startCheck (vuskcomp::update::UpdateChecker& checker, const LocalHttpServer& server)
{
    checker.setVersionFileUrl (server.getUrl());
    checker.currentVersion = "1.0.0";
    checker.startThread (juce::Thread::Priority::background);
}

/** One complete check against the server; waits a little past the result to catch a
    second delivery. */
Delivery checkAgainst (const LocalHttpServer& server)
{
    // The checker lives only as long as this call, so each use is a first check on a new thread
    // object.
    vuskcomp::update::UpdateChecker checker;
    const auto delivery = listenTo (checker);
    startCheck (checker, server);
    // The outcome of the wait is not passed on. If nothing arrives within 10 s, count stays 0, and
    // callers therefore test count before they look at the result.
    pumpUntil ([&] { return delivery->count > 0; }, 10000);
    pumpFor (50);
    return *delivery;
}

class UpdateCheckerNetwork : public testing::Test
{
protected:
    // Runs once, before the first test of this suite, because the environment has to be in place
    // before a request is made. The setting belongs to the process and stays for the tests that
    // follow. Both spellings are set, as programs differ in which one they read, and the final 1
    // replaces a value that is already there.
    static void SetUpTestSuite()
    {
        // A proxy configured on the machine must not see requests meant for our own server.
        ::setenv ("no_proxy", (juce::String ("127.0.0.1,") + stalledHostName).toRawUTF8(), 1);
        ::setenv ("NO_PROXY", (juce::String ("127.0.0.1,") + stalledHostName).toRawUTF8(), 1);
    }
};
} // namespace

//==============================================================================
TEST (UpdateCheckerVersions, IsNewer)
{
    struct Case
    {
        const char* latest;
        const char* current;
        bool expected;
    };

    // Parts are compared as numbers, so 1.10 beats 1.9, which a text comparison would get wrong.
    // Missing or empty parts count as 0: 1.0 equals 1.0.0, and 1..2 equals 1.0.2. Leading v
    // letters in either case and spaces do not matter, so "  vV2 " is 2. Twenty nines do not fit
    // in 64 bits and must still rank above 2147483646, in both orders, rather than wrap round.
    // Text without a number is not newer than 0.
    const Case cases[] = {
        { "1.0.1", "1.0.0", true },
        { "V1.1", "1.0.0", true },
        { "1.10", "1.9", true },
        { "1.0", "1.0.0", false },
        { "1.0.0.1", "1.0.0", true },
        { "0.9.9", "1.0.0", false },
        { "2.0-beta", "1.9", true },
        { "", "1.0.0", false },
        { "1.0.0", "1.0.0", false },
        { "1.0.0", "1.0.1", false },
        { "  vV2 ", "1.9", true },
        { "1..2", "1.0.2", false },
        { "1.0.", "1.0", false },
        { "1. 2", "1.1", true },
        { "-1", "0", false },
        { "99999999999999999999", "2147483646", true },
        { "2147483646", "99999999999999999999", false },
        { "abc", "0", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vuskcomp::update::UpdateChecker::isNewer (c.latest, c.current), c.expected)
            << "'" << c.latest << "' against '" << c.current << "'";
}

TEST (UpdateCheckerUrls, OnlyPlainHttpsAddressesOnTheUpdateServerAreSafe)
{
    struct Case
    {
        const char* url;
        bool safe;
    };

    // The address is judged as text, not by what it would mean to a browser. An explicit port 443
    // and an upper-case scheme and host name the same server as the plain form, yet both are
    // refused. The host has to end where the expected name ends, at a slash, a question mark or
    // the end of the text; otherwise updates.vusk-audio.example.evil.example would pass as a
    // longer version of it.
    const Case cases[] = {
        { "https://updates.vusk-audio.example/plugins/vusk-comp", true },
        { "https://updates.vusk-audio.example", true },
        { "https://updates.vusk-audio.example/", true },
        { "https://updates.vusk-audio.example?v=1.1.0", true },
        { "https://updates.vusk-audio.example/dl/zara_1.1.0~rc-1.zip?os=linux&arch=x64&sig=a%2Fb", true },
        // Shell syntax: xdg-open is itself a script, and older paths went through sh -c.
        { "https://updates.vusk-audio.example/dl/$(touch${IFS}pwned)", false },
        { "https://updates.vusk-audio.example/dl/$(touch pwned)", false },
        { "https://updates.vusk-audio.example/dl/`touch pwned`", false },
        { "https://updates.vusk-audio.example/dl/${IFS}", false },
        { "https://updates.vusk-audio.example/dl/\"pwned", false },
        { "https://updates.vusk-audio.example/dl/'pwned", false },
        { "https://updates.vusk-audio.example/dl;touch pwned", false },
        { "https://updates.vusk-audio.example/dl|touch", false },
        { "https://updates.vusk-audio.example/dl&&touch", true }, // & alone is a query separator; no shell ever sees it
        { "https://updates.vusk-audio.example/dl\\x", false },
        { "https://updates.vusk-audio.example/dl#fragment", false },
        { "https://updates.vusk-audio.example/a b", false },
        { "https://updates.vusk-audio.example/\n", false },
        // Someone else's server, however it is dressed up.
        { "https://user@updates.vusk-audio.example/", false },
        { "https://updates.vusk-audio.example@evil.example/", false },
        { "https://updates.vusk-audio.example.evil.example/", false },
        { "https://evil.example/plugins/vusk-comp", false },
        { "https://updates.vusk-audio.example:8443/", false },
        { "https://updates.vusk-audio.example:443/", false },
        { "http://updates.vusk-audio.example/plugins/vusk-comp", false },
        { "HTTPS://UPDATES.VUSK-AUDIO.EXAMPLE/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "//updates.vusk-audio.example/", false },
        { " https://updates.vusk-audio.example/", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vuskcomp::update::UpdateChecker::isSafeDownloadUrl (c.url), c.safe) << "'" << c.url << "'";

    // The page itself is accepted (see DefaultsShareOneHttpsHost), so only the appended character
    // can cause the refusal: 0x7f is a control character just above the printable ASCII range, and
    // 0xe9 lies outside ASCII.
    const juce::String page = vuskcomp::update::UpdateChecker::downloadPageUrl();
    EXPECT_FALSE (vuskcomp::update::UpdateChecker::isSafeDownloadUrl (page + juce::String::charToString (0x7f)));
    EXPECT_FALSE (vuskcomp::update::UpdateChecker::isSafeDownloadUrl (page + juce::String::charToString (0xe9)));
}

TEST (UpdateCheckerUrls, RedirectsStayOnTheVersionFilesOrigin)
{
    using vuskcomp::update::UpdateChecker;
    const juce::URL versionFile (UpdateChecker::defaultVersionFileUrl());
    const juce::String origin = "https://updates.vusk-audio.example";

    // A target is the full address to ask next. Only two forms lead to one: a path starting with a
    // single slash, which gets the origin put in front, and a full address that has the same
    // origin followed by a slash. Thus "/v" becomes origin + "/v", while "//example.org/v" also
    // starts with a slash but names another host and gives an empty target. A relative path such
    // as v2/vusk-comp-rivov.json is refused rather than resolved.
    const struct
    {
        const char* what;
        juce::String location;
        juce::String target; // empty: not followed
    } cases[] = {
        { "absolute path", "/plugins/versioni/v2/vusk-comp-rivov.json", origin + "/plugins/versioni/v2/vusk-comp-rivov.json" },
        { "same origin, with a query", origin + "/v?a=1&b=%20", origin + "/v?a=1&b=%20" },
        { "surrounding space", "  /v  ", origin + "/v" },
        { "plain http on the same host", "http://updates.vusk-audio.example/v", {} },
        { "another host", "https://mirror.example.org/v", {} },
        { "a longer host name", origin + ".example.org/v", {} },
        { "user information", origin + "@example.org/v", {} },
        { "a port", origin + ":8443/v", {} },
        { "scheme-relative", "//example.org/v", {} },
        { "relative path", "v2/vusk-comp-rivov.json", {} },
        { "origin without a path", origin, {} },
        { "no location", {}, {} },
        { "a space", "/a b", {} },
        { "a fragment", "/v#top", {} },
        { "a header in the path", "/v\r\nSet-Cookie: a=b", {} },
        { "two locations joined", "/a,/b", {} },
        { "file scheme", "file:///etc/passwd", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::redirectTarget (versionFile, c.location), c.target) << c.what;

    // A redirect never leaves the origin of where the check started, whatever that is.
    EXPECT_EQ (UpdateChecker::redirectTarget (juce::URL ("http://127.0.0.1:8080/f.json"), "/g.json"), "http://127.0.0.1:8080/g.json");
    // Same host but port 8081 instead of 8080: that is another origin, so the target is empty.
    EXPECT_EQ (UpdateChecker::redirectTarget (juce::URL ("http://127.0.0.1:8080/f.json"), "http://127.0.0.1:8081/g.json"), "");
}

TEST (UpdateCheckerThread, IsNamedForDebuggersAndProfilers)
{
    vuskcomp::update::UpdateChecker checker;
    EXPECT_EQ (checker.getThreadName(), "VUSK ZARA update check");
}

// The download page is what a result falls back to when the answer has no usable address, so it
// has to pass the same check as an address from the server. Changing the host in one place only
// makes this test fail.
TEST (UpdateCheckerUrls, DefaultsShareOneHttpsHost)
{
    const juce::URL versionFile (vuskcomp::update::UpdateChecker::defaultVersionFileUrl());
    const juce::URL downloadPage (vuskcomp::update::UpdateChecker::downloadPageUrl());

    EXPECT_EQ (versionFile.getScheme(), "https");
    EXPECT_EQ (downloadPage.getScheme(), "https");
    EXPECT_EQ (versionFile.getDomain(), vuskcomp::update::UpdateChecker::serverHost);
    EXPECT_EQ (downloadPage.getDomain(), vuskcomp::update::UpdateChecker::serverHost);
    // getSubPath gives the path without its leading slash.
    EXPECT_EQ (versionFile.getSubPath(), "plugins/versioni/vusk-comp-rivov.json");
    EXPECT_EQ (downloadPage.getSubPath(), "plugins/vusk-comp");
    EXPECT_TRUE (vuskcomp::update::UpdateChecker::isSafeDownloadUrl (vuskcomp::update::UpdateChecker::downloadPageUrl()));
}

TEST (UpdateCheckerResponse, BodiesAreCheckedBeforeTheyAreParsed)
{
    // Raw bytes from the server: only strict, small, shallow UTF-8 JSON reaches JUCE's
    // reader, which recurses per level and overflows on long numbers.
    const auto nested = [] (int levels) {
        // The outer object counts as the first level, so nested (8) is one object around seven
        // arrays, the deepest body that is accepted. levels must be at least 1.
        return R"({"version":"1.1.0","x":)" + std::string ((size_t) levels - 1, '[') + "1" + std::string ((size_t) levels - 1, ']') + "}";
    };
    // Gives a valid body of exactly numBytes: 28 bytes of head, the filler, and 2 bytes to close
    // the string and the object. For fewer than 30 bytes the unsigned subtraction would wrap round
    // to a huge length.
    const auto ofSize = [] (size_t numBytes) {
        const std::string head = R"({"version":"1.1.0","notes":")";
        return head + std::string (numBytes - head.size() - 2, 'x') + "\"}";
    };
    const auto maxBytes = (size_t) vuskcomp::update::UpdateChecker::maxBodyBytes;
    const std::string bom = "\xef\xbb\xbf";

    // The rows come in pairs around each limit: 16 digits pass and 17 fail, a 9-digit exponent
    // passes and one of 10 digits fails, 8 levels pass and 9 fail. The digit limit is for numbers
    // only, so 17 digits inside a string are fine. The row with the zero byte gives its length of
    // 20, which is 19 characters of JSON and the zero; without it the string would end before the
    // zero and be a valid answer.
    const struct
    {
        const char* what;
        std::string body;
        bool failed;
    } cases[] = {
        { "plain answer", R"({"version":"1.1.0"})", false },
        { "leading byte-order mark", bom + R"({"version":"1.1.0"})", false },
        { "byte-order mark alone", bom, true },
        { "two byte-order marks", bom + bom + R"({"version":"1.1.0"})", true },
        { "UTF-8 notes", "{\"version\":\"1.1.0\",\"notes\":\"Novit\xc3\xa0\"}", false },
        { "escapes in strings", R"({"version":"1.1.0","notes":"a\"b\\c\/d\n\u00e0"})", false },
        { "seventeen digits in the notes", R"({"version":"1.1.0","notes":"Build 12345678901234567"})", false },
        { "sixteen-digit number", R"({"version":"1.1.0","n":1234567890123456})", false },
        { "nine-digit exponent", R"({"version":"1.1.0","n":-1.5e+123456789})", false },
        { "eight levels", nested (8), false },
        { "largest body", ofSize (maxBytes), false },
        { "nine levels", nested (9), true },
        { "deep nesting within the size", "{\"version\":\"1.1.0\",\"x\":" + std::string (maxBytes - 30, '['), true },
        { "one byte too large", ofSize (maxBytes + 1), true },
        { "seventeen-digit number", R"({"version":"1.1.0","n":12345678901234567})", true },
        { "seventeen-digit fraction", R"({"version":"1.1.0","n":0.12345678901234567})", true },
        { "integer longer than 64 bits", R"({"version":"1.1.0","n":30999999999999999999999})", true },
        { "ten-digit exponent", R"({"version":"1.1.0","n":1e1012004101})", true },
        { "number after a minus and a bracket", R"({"notes": -[983183838838331817.9181)", true },
        { "leading zero", R"({"version":"1.1.0","n":01})", true },
        { "single-quoted string", R"({"version":'1.1.0'})", true },
        { "raw line break in a string", "{\"version\":\"1.1.0\",\"notes\":\"a\nb\"}", true },
        { "unknown escape", R"({"version":"1.1.0","notes":"\a"})", true },
        { "zero byte", std::string ("{\"version\":\"1.1.0\"}\0", 20), true },
        { "text after the object", R"({"version":"1.1.0"} trailing)", true },
        { "two objects", R"({"version":"1.1.0"}{"version":"1.2.0"})", true },
        { "trailing comma", R"({"version":"1.1.0",})", true },
        { "truncated multi-byte sequence", "{\"version\":\"1.1.0\",\"notes\":\"\xe2\x82\"}", true },
        { "byte that never starts a character", "{\"version\":\"1.1.0\"}\xff", true },
        { "overlong encoding", "{\"version\":\"1.1.0\",\"notes\":\"\xc0\xaf\"}", true },
        { "empty body", "", true },
    };

    for (const auto& c : cases)
    {
        // Pointer and size are passed separately, so a zero byte inside the body is part of what
        // is checked and does not end it.
        const auto result = vuskcomp::update::UpdateChecker::parseResponseBytes (c.body.data(), c.body.size(), "1.0.0");
        EXPECT_EQ (result.failed, c.failed) << c.what;
        // The accepted bodies offer 1.1.0 against 1.0.0, so accepted and update available coincide
        // here. A refused body must not announce an update, even when a readable version stands at
        // its start.
        EXPECT_EQ (result.updateAvailable, ! c.failed) << c.what;
        // None of the bodies has a url, so the download page is expected, after a failure too: the
        // user always has somewhere to go.
        EXPECT_EQ (result.url, vuskcomp::update::UpdateChecker::downloadPageUrl()) << c.what;
    }
}

TEST (UpdateCheckerResponse, VersionTextIsShownAsSent)
{
    using vuskcomp::update::UpdateChecker;
    // Six characters of prefix and the rest filler make exactly maxVersionChars, the longest text
    // shown whole. One character more, and the last table row expects the first maxVersionChars -
    // 3 characters and three dots, which is again maxVersionChars in all.
    const auto sixtyFour = juce::String ("1.1.0-") + juce::String::repeatedString ("x", UpdateChecker::maxVersionChars - 6);

    const struct
    {
        juce::String sent;
        juce::String shown;
    } cases[] = {
        { "1.1.0", "1.1.0" },
        { "V1.0.1", "V1.0.1" },
        { "1.1.0-beta.2+build.20261217.a1b2c3d", "1.1.0-beta.2+build.20261217.a1b2c3d" },
        { "2.0.0 (Linux, x86-64, build 4711)", "2.0.0 (Linux, x86-64, build 4711)" },
        { sixtyFour, sixtyFour },
        { sixtyFour + "y", sixtyFour.substring (0, UpdateChecker::maxVersionChars - 3) + "..." },
    };

    for (const auto& c : cases)
    {
        // The sent text goes into the JSON without escaping, so a new row must not contain quotes
        // or backslashes.
        const auto body = (R"({"version":")" + c.sent + R"("})").toStdString();
        EXPECT_EQ (UpdateChecker::parseResponseBytes (body.data(), body.size(), "1.0.0").version, c.shown) << c.sent;
    }
}

TEST (UpdateCheckerResponse, LongTextsAreCutBeforeTheyAreShown)
{
    // 83 characters: a 1, then forty zero parts, then a final 1. Against 1.0.0 only that last part
    // makes it newer, so a comparison made after the cut would find the two equal.
    const auto longVersion = juce::String ("1.") + juce::String::repeatedString ("0.", 40) + "1";
    // 7 characters 200 times, 1400 in all, which must stay above maxNotesChars for the cut to
    // happen.
    const auto longNotes = juce::String::repeatedString ("Nuovo. ", 200);
    const auto body = (R"({"version":")" + longVersion + R"(","notes":")" + longNotes + R"("})").toStdString();

    const auto result = vuskcomp::update::UpdateChecker::parseResponseBytes (body.data(), body.size(), "1.0.0");

    // Compared in full (the 1 is past the cut), shown cut.
    EXPECT_TRUE (result.updateAvailable);
    EXPECT_EQ (result.version, longVersion.substring (0, vuskcomp::update::UpdateChecker::maxVersionChars - 3) + "...");
    EXPECT_EQ (result.notes, longNotes.substring (0, vuskcomp::update::UpdateChecker::maxNotesChars - 3) + "...");

    // Notes of exactly the limit are kept whole; an off-by-one in the cut would shorten them or
    // add the dots.
    const std::string exact = R"({"version":"1.1.0","notes":")" + std::string ((size_t) vuskcomp::update::UpdateChecker::maxNotesChars, 'n') + R"("})";
    EXPECT_EQ (vuskcomp::update::UpdateChecker::parseResponseBytes (exact.data(), exact.size(), "1.0.0").notes.length(), vuskcomp::update::UpdateChecker::maxNotesChars);
}

//==============================================================================
TEST_F (UpdateCheckerNetwork, TurnsEveryAnswerIntoTheRightResult)
{
    const auto page = vuskcomp::update::UpdateChecker::downloadPageUrl();
    // A path and a query below the download page, so it passes the address check and differs from
    // the fallback. The test can thus tell whether the address came from the answer or from the
    // default.
    const juce::String ownPage = page + "/zara-1.1.0?os=linux&arch=x64";

    struct Case
    {
        const char* what;
        juce::String body;
        juce::String contentType;
        bool failed;
        bool updateAvailable;
        juce::String version;
        juce::String notes;
        juce::String url;
    };

    // An unusable url does not fail the check: the update is still reported, with the download
    // page in its place. A missing or empty version does fail it, but notes and url that could be
    // read are kept, as the row "version missing" shows. Valid JSON that is not an object, such as
    // an array or null, fails with empty texts. A version may also be a JSON number: 2 is shown as
    // "2".
    const Case cases[] = {
        { "same version", R"({"version":"1.0.0","notes":"n","url":")" + ownPage + R"("})", "application/json", false, false, "1.0.0", "n", ownPage },
        { "newer version", R"({"version":"1.1.0","notes":"Bug fixes.","url":")" + ownPage + R"("})", "application/json", false, true, "1.1.0", "Bug fixes.", ownPage },
        { "leading letter kept as sent", R"({"version":"V1.0.1"})", "application/json", false, true, "V1.0.1", "", page },
        { "version as a JSON number", R"({"version":2})", "application/json", false, true, "2", "", page },
        { "older version", R"({"version":"0.9.9"})", "application/json", false, false, "0.9.9", "", page },
        { "url empty", R"({"version":"1.1.0","url":""})", "application/json", false, true, "1.1.0", "", page },
        { "url with file scheme", R"({"version":"1.1.0","url":"file:///etc/passwd"})", "application/json", false, true, "1.1.0", "", page },
        { "url with javascript scheme", R"js({"version":"1.1.0","url":"javascript:alert(1)"})js", "application/json", false, true, "1.1.0", "", page },
        { "url garbage", R"({"version":"1.1.0","url":"%%% not a url"})", "application/json", false, true, "1.1.0", "", page },
        { "url on another server", R"({"version":"1.1.0","url":"https://mirror.example.org/get"})", "application/json", false, true, "1.1.0", "", page },
        { "byte-order mark first", juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + R"({"version":"1.1.0"})", "application/json", false, true, "1.1.0", "", page },
        { "seventeen digits in the notes", R"({"version":"1.1.0","notes":"Build 12345678901234567"})", "application/json", false, true, "1.1.0", "Build 12345678901234567", page },
        { "version missing", R"({"notes":"kept","url":")" + ownPage + R"("})", "application/json", true, false, "", "kept", ownPage },
        { "version empty", R"({"version":""})", "application/json", true, false, "", "", page },
        { "JSON array", R"([{"version":"9.9.9"}])", "application/json", true, false, "", "", page },
        { "JSON null", "null", "application/json", true, false, "", "", page },
        { "HTML page", "<html><body><h1>404 Not Found</h1></body></html>", "text/html", true, false, "", "", page },
        { "broken JSON", R"({"version":"9.9.9")", "application/json", true, false, "", "", page },
        { "oversized body", R"({"version":"9.9.9","notes":")" + juce::String::repeatedString ("x", vuskcomp::update::UpdateChecker::maxBodyBytes) + R"("})", "application/json", true, false, "", "", page },
        { "deep nesting", R"({"version":"9.9.9","x":)" + juce::String::repeatedString ("[", 4000), "application/json", true, false, "", "", page },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new server for each row, on its own port, so no request or connection carries over
        // from the row before.
        LocalHttpServer server (LocalHttpServer::Mode::answer, c.body, c.contentType);
        const auto delivery = checkAgainst (server);

        // ASSERT leaves the test here if nothing arrived, since the result would then only hold
        // its initial values.
        ASSERT_EQ (delivery.count, 1);
        EXPECT_TRUE (delivery.onMessageThread);
        EXPECT_EQ (delivery.result.failed, c.failed);
        EXPECT_EQ (delivery.result.updateAvailable, c.updateAvailable);
        EXPECT_EQ (delivery.result.version, c.version);
        // Compared inside EXPECT_TRUE so that a failure prints at most 80 characters and not the
        // whole notes.
        EXPECT_TRUE (delivery.result.notes == c.notes) << "notes: " << delivery.result.notes.substring (0, 80);
        EXPECT_EQ (delivery.result.url, c.url);
    }
}

TEST_F (UpdateCheckerNetwork, SendsAPlainGetWithItsUserAgent)
{
    LocalHttpServer server (LocalHttpServer::Mode::answer, R"({"version":"1.0.0"})");
    const auto delivery = checkAgainst (server);
    ASSERT_EQ (delivery.count, 1);

    const auto head = server.getLastRequestHead();
    EXPECT_TRUE (head.startsWith ("GET /plugins/versioni/vusk-comp-rivov.json HTTP/1.1\r\n")) << head;
    // The version in the header is the currentVersion that startCheck sets.
    EXPECT_TRUE (head.contains ("\r\nUser-Agent: VUSKCOMP/1.0.0\r\n")) << head;
    // First and last position agree only if the header occurs once. They would also agree, at -1,
    // if it were absent, which the check above rules out.
    EXPECT_EQ (head.indexOfIgnoreCase ("user-agent"), head.lastIndexOfIgnoreCase ("user-agent")) << head;
}

TEST_F (UpdateCheckerNetwork, CanBeStartedAgainAfterACheck)
{
    LocalHttpServer first (LocalHttpServer::Mode::answer, R"({"version":"1.0.0"})");
    LocalHttpServer second (LocalHttpServer::Mode::answer, R"({"version":"1.2.0","notes":"second"})");

    vuskcomp::update::UpdateChecker checker;
    auto delivery = listenTo (checker);
    startCheck (checker, first);
    // The result can arrive while the thread is still finishing. startThread does nothing on a
    // thread that is running, so the second check would never begin without the wait for its end.
    ASSERT_TRUE (pumpUntil ([&] { return delivery->count == 1 && ! checker.isThreadRunning(); }, 10000));
    EXPECT_FALSE (delivery->result.updateAvailable);

    // A fresh Delivery, so the first result cannot be taken for the second.
    delivery = listenTo (checker);
    startCheck (checker, second);
    ASSERT_TRUE (pumpUntil ([&] { return delivery->count == 1; }, 10000));
    EXPECT_TRUE (delivery->result.updateAvailable);
    EXPECT_EQ (delivery->result.notes, "second");
}

TEST_F (UpdateCheckerNetwork, ARefusedConnectionFails)
{
    LocalHttpServer server (LocalHttpServer::Mode::refuse);
    const auto start = Clock::now();
    const auto delivery = checkAgainst (server);

    ASSERT_EQ (delivery.count, 1);
    EXPECT_TRUE (delivery.result.failed);
    EXPECT_FALSE (delivery.result.updateAvailable);
    EXPECT_EQ (delivery.result.url, vuskcomp::update::UpdateChecker::downloadPageUrl());
    // A refusal is known at once, so the check must not sit out a long wait. The time includes the
    // 50 ms that checkAgainst pumps after the result.
    EXPECT_LT (millisecondsSince (start), 8000);
}

TEST_F (UpdateCheckerNetwork, AServerThatNeverAnswersFailsAfterTheTimeout)
{
    LocalHttpServer server (LocalHttpServer::Mode::acceptAndHang);
    const auto start = Clock::now();
    const auto delivery = checkAgainst (server);
    const auto elapsedMs = millisecondsSince (start);

    // The request did reach the server, so the failure comes from the missing answer and not from
    // the connection; and it was not sent a second time.
    EXPECT_EQ (server.getNumRequests(), 1);
    ASSERT_EQ (delivery.count, 1);
    EXPECT_TRUE (delivery.result.failed);
    EXPECT_LT (elapsedMs, 8000); // about 4 s of waiting, with slack for a busy machine
}

TEST_F (UpdateCheckerNetwork, AnythingButA200Fails)
{
    // A newer version behind every one of them: none may count.
    const juce::String newer { R"({"version":"9.9.9"})" };
    // Declared outside the loop because it has to be listening during every row: a redirect that
    // was followed would then be counted here. Its port differs from that of the server under
    // test, so it is another origin.
    LocalHttpServer elsewhere (LocalHttpServer::Mode::answer, newer);
    const auto redirect = "Location: " + elsewhere.getUrl().toString (false) + "\r\n";

    const struct
    {
        const char* status;
        juce::String extraLines;
    } cases[] = {
        { "404 Not Found", {} },
        { "500 Internal Server Error", {} },
        { "204 No Content", {} },
        { "301 Moved Permanently", redirect },
        { "302 Found", redirect },
        { "307 Temporary Redirect", redirect },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // The list of redirects is empty, so the given status comes with the very first answer.
        LocalHttpServer server (LocalHttpServer::Mode::answer, newer, "application/json", { c.status, c.extraLines, {} });
        const auto delivery = checkAgainst (server);

        ASSERT_EQ (delivery.count, 1);
        EXPECT_TRUE (delivery.result.failed);
        EXPECT_FALSE (delivery.result.updateAvailable);
        // One request for each check: an error status does not lead to another try.
        EXPECT_EQ (server.getNumRequests(), 1);
    }

    EXPECT_EQ (elsewhere.getNumRequests(), 0); // no redirect was followed
}

TEST_F (UpdateCheckerNetwork, FollowsUpToFiveRedirectsWithinItsOrigin)
{
    LocalHttpServer elsewhere (LocalHttpServer::Mode::answer, R"({"version":"9.9.9"})");
    const auto path = juce::String ("/plugins/versioni/vusk-comp-rivov.json");

    // requests is the first request plus one for each redirect followed. With six redirects the
    // five allowed ones give 1 + 5 = 6 requests; the sixth redirect is the answer to the last of
    // them and ends the check as failed. A redirect to another server adds none, hence 1 and 2 in
    // the last rows.
    const struct
    {
        const char* what;
        juce::StringArray redirects;
        bool failed;
        int requests;
    } cases[] = {
        { "one, to a path", { "/moved.json" }, false, 2 },
        { "five, paths and full addresses", { "/1.json", "{origin}/2.json", "/3.json?a=b", "{origin}/4.json", "/5.json" }, false, 6 },
        { "six", { "/1.json", "/2.json", "/3.json", "/4.json", "/5.json", "/6.json" }, true, 6 },
        { "to another server", { elsewhere.getUrl().toString (false) }, true, 1 },
        { "to another server after one within", { "/1.json", elsewhere.getUrl().toString (false) }, true, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer server (LocalHttpServer::Mode::answer, R"({"version":"1.1.0"})", "application/json", { {}, {}, c.redirects });
        const auto delivery = checkAgainst (server);

        ASSERT_EQ (delivery.count, 1);
        EXPECT_EQ (delivery.result.failed, c.failed);
        EXPECT_EQ (delivery.result.updateAvailable, ! c.failed);

        // Each hop asks for the address it was sent to.
        const auto lines = server.getRequestLines();
        // Also guards the indexing below, which needs at least one line.
        ASSERT_EQ (lines.size(), c.requests) << lines.joinIntoString (" | ");
        EXPECT_EQ (lines[0], "GET " + path + " HTTP/1.1");

        // Request i is the one that redirect i - 1 asked for. A request line carries only the path
        // and query, so "{origin}" is dropped: "{origin}/2.json" is seen as "GET /2.json
        // HTTP/1.1". The loop ends with the requests made, so a redirect that was not followed is
        // not looked up.
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_EQ (lines[i], "GET " + c.redirects[i - 1].replace ("{origin}", "") + " HTTP/1.1");
    }

    EXPECT_EQ (elsewhere.getNumRequests(), 0);
}

TEST_F (UpdateCheckerNetwork, ATricklingAnswerFailsAtTheDeadline)
{
    // 200 bytes a second: this body would take 15 s.
    const auto body = R"({"version":"9.9.9","notes":")" + juce::String::repeatedString ("x", 2960) + R"("})";
    // Data keeps coming here, so a limit on silence alone would not end this check; it takes one
    // on the whole duration.
    LocalHttpServer server (LocalHttpServer::Mode::trickle, body);
    const auto start = Clock::now();
    const auto delivery = checkAgainst (server);
    const auto elapsedMs = millisecondsSince (start);

    // On a busy machine the server may fall below the transport's own floor of 100 bytes a
    // second, which ends the check sooner; either way it never runs past the deadline.
    ASSERT_EQ (delivery.count, 1);
    EXPECT_TRUE (delivery.result.failed);
    EXPECT_LT (elapsedMs, vuskcomp::update::UpdateChecker::checkDeadlineMs + 3000); // slack for a busy machine
    // The body was not sent to its end, so the check gave up in the middle of it. It is plain
    // ASCII, so its length in characters is also its length in bytes.
    EXPECT_LT (server.getNumBodyBytesSent(), body.length());
}

TEST_F (UpdateCheckerNetwork, DestroyingTheCheckerMidTransferIsPromptAndDeliversNothing)
{
    using Mode = LocalHttpServer::Mode;
    // 4030 bytes, about 20 s at the trickling rate, so the transfer cannot finish by itself while
    // the checker is being destroyed.
    const auto body = R"({"version":"9.9.9","notes":")" + juce::String::repeatedString ("x", 4000) + R"("})";

    // A trickle wakes the cancelled read at its next byte; while the server is silent the
    // transport still looks at its stream every 50 ms.
    const struct
    {
        const char* what;
        Mode mode;
        int maxClosingMs;
    } cases[] = {
        { "server silent after the request", Mode::acceptAndHang, 500 },
        { "server trickling 200 bytes a second", Mode::trickle, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer server (c.mode, body);
        // Held by pointer so that the test picks the moment of destruction and can time it alone.
        auto checker = std::make_unique<vuskcomp::update::UpdateChecker>();
        const auto delivery = listenTo (*checker);
        startCheck (*checker, server);

        // In the middle of the transfer: the request is in, and a trickle has begun.
        ASSERT_TRUE (pumpUntil ([&] { return server.getNumRequests() > 0 && (c.mode != Mode::trickle || server.getNumBodyBytesSent() > 100); },
                                5000));

        const auto start = Clock::now();
        // The destructor has to stop the running thread before it returns; the time measured is
        // how long that holds up the caller, which is the message thread.
        checker.reset();
        const auto closingMs = millisecondsSince (start);
        // Puts the measured time into the test report, also when the limit is kept.
        RecordProperty (c.mode == Mode::trickle ? "closingMsTrickle" : "closingMsSilent", (int) closingMs);
        EXPECT_LT (closingMs, c.maxClosingMs);

        // Gives a result that was already queued when the checker went the chance to show up;
        // without pumping, count would be 0 whatever happened.
        pumpFor (200);
        EXPECT_EQ (delivery->count, 0);
    }
}

TEST_F (UpdateCheckerNetwork, ClosingWhileTheNameLookupHangsIsPrompt)
{
    // The editor's close waits for the checker: a name server that never answers must not
    // hold it. The lookup's own thread is left to end by itself.
    auto checker = std::make_unique<vuskcomp::update::UpdateChecker>();
    const auto delivery = listenTo (*checker);
    // Set up by hand instead of with startCheck, which takes its address from a server; here no
    // server is ever reached.
    checker->setVersionFileUrl (juce::URL (juce::String ("https://") + stalledHostName + "/plugins/versioni/vusk-comp-rivov.json"));
    checker->currentVersion = "1.0.0";
    checker->startThread (juce::Thread::Priority::background);

    // Waits until the lookup is really being held. Destroying the checker earlier would time a
    // check that had not yet got stuck.
    ASSERT_TRUE (pumpUntil ([] { return stalledLookups.load() > 0; }, 5000));

    const auto start = Clock::now();
    checker.reset();
    const auto closingMs = millisecondsSince (start);
    RecordProperty ("closingMsStalledLookup", (int) closingMs);
    // The lookup is held for 5 s, so a destructor that waited for it would miss this limit by far.
    EXPECT_LT (closingMs, 100);

    pumpFor (200);
    EXPECT_EQ (delivery->count, 0);
}
