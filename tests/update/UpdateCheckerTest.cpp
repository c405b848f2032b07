#include "update/LocalHttpServer.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace juce::detail
{
// JUCE's own step of the message loop; runDispatchLoopUntil is compiled out without modal
// loops, so the tests pump the queue with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using Clock = std::chrono::steady_clock;

long long millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

/** What reached onResult, filled in on the message thread. */
struct Delivery
{
    int count = 0;
    bool onMessageThread = false;
    UpdateChecker::Result result;
};

std::shared_ptr<Delivery> listenTo (UpdateChecker& checker)
{
    auto delivery = std::make_shared<Delivery>();
    checker.onResult = [delivery] (UpdateChecker::Result r)
    {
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

    while (! done())
    {
        if (millisecondsSince (start) > timeoutMs)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }

    return true;
}

void pumpFor (int durationMs)
{
    pumpUntil ([] { return false; }, durationMs);
}

void startCheck (UpdateChecker& checker, const LocalHttpServer& server)
{
    checker.setVersionFileUrl (server.getUrl());
    checker.currentVersion = "1.0.0";
    checker.startThread (juce::Thread::Priority::background);
}

/** One complete check against the server; waits a little past the result to catch a
    second delivery. */
Delivery checkAgainst (const LocalHttpServer& server)
{
    UpdateChecker checker;
    const auto delivery = listenTo (checker);
    startCheck (checker, server);
    pumpUntil ([&] { return delivery->count > 0; }, 10000);
    pumpFor (50);
    return *delivery;
}

class UpdateCheckerNetwork : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A proxy configured on the machine must not see requests meant for our own server.
        ::setenv ("no_proxy", "127.0.0.1", 1);
        ::setenv ("NO_PROXY", "127.0.0.1", 1);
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
        EXPECT_EQ (UpdateChecker::isNewer (c.latest, c.current), c.expected)
            << "'" << c.latest << "' against '" << c.current << "'";
}

TEST (UpdateCheckerUrls, OnlyWellFormedHttpAddressesAreSafe)
{
    struct Case
    {
        const char* url;
        bool safe;
    };

    const Case cases[] = {
        { "https://updates.vusk-audio.example/plugins/vusk-comp", true },
        { "http://example.org", true },
        { "HTTPS://Example.org/a?b=c#d", true },
        { "https://example.org:8443/x", true },
        { "https://user@example.org/", true },
        { "http://[::1]:8080/", true },
        { "https://127.0.0.1/", true },
        { "", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.org/file", false },
        { "data:text/html,<script>x</script>", false },
        { "example.org/download", false },
        { "//example.org/download", false },
        { "https://", false },
        { "https:///path", false },
        { "https://:443/", false },
        { "https://example.org:/", false },
        { "https://example.org:80a/", false },
        { "https://exa mple.org/", false },
        { " https://example.org/", false },
        { "https://example.org/\n", false },
        { "https://example.org/\t", false },
        { "https://example.org\\@other.example/", false },
        { "https://exa<mple.org/", false },
        { "https://[]/", false },
        { "not a url at all", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::isSafeDownloadUrl (c.url), c.safe) << "'" << c.url << "'";

    EXPECT_FALSE (UpdateChecker::isSafeDownloadUrl (juce::String ("https://example.org/") + juce::String::charToString (0x7f)));
    EXPECT_FALSE (UpdateChecker::isSafeDownloadUrl (juce::String ("https://example.org/") + juce::String::charToString (0x85)));
}

TEST (UpdateCheckerUrls, DefaultsShareOneHttpsHost)
{
    const juce::URL versionFile (UpdateChecker::defaultVersionFileUrl());
    const juce::URL downloadPage (UpdateChecker::downloadPageUrl());

    EXPECT_EQ (versionFile.getScheme(), "https");
    EXPECT_EQ (downloadPage.getScheme(), "https");
    EXPECT_EQ (versionFile.getDomain(), UpdateChecker::serverHost);
    EXPECT_EQ (downloadPage.getDomain(), UpdateChecker::serverHost);
    EXPECT_EQ (versionFile.getSubPath(), "plugins/versioni/vusk-comp-rivov.json");
    EXPECT_EQ (downloadPage.getSubPath(), "plugins/vusk-comp");
    EXPECT_TRUE (UpdateChecker::isSafeDownloadUrl (UpdateChecker::downloadPageUrl()));
}

TEST (UpdateCheckerResponse, BodiesJuceCannotReadSafelyFail)
{
    // Raw bytes from the server: malformed UTF-8 and numbers that would overflow JUCE's
    // JSON reader fail the check instead of reaching the decoder.
    const struct
    {
        const char* what;
        std::string body;
        bool failed;
    } cases[] = {
        { "plain answer", R"({"version":"1.1.0"})", false },
        { "UTF-8 notes", "{\"version\":\"1.1.0\",\"notes\":\"Novit\xc3\xa0\"}", false },
        { "sixteen-digit number", R"({"version":"1.1.0","n":1234567890123456})", false },
        { "truncated multi-byte sequence", "{\"version\":\"1.1.0\",\"notes\":\"\xe2\x82\"}", true },
        { "byte that never starts a character", "{\"version\":\"1.1.0\"}\xff", true },
        { "overlong encoding", "{\"version\":\"1.1.0\",\"notes\":\"\xc0\xaf\"}", true },
        { "integer longer than 64 bits", R"({"version":"1.1.0","n":30999999999999999999999})", true },
        { "number after a minus and a bracket", R"({"notes": -[983183838838331817.9181)", true },
        { "exponent too long", R"({"version":"1.1.0","n":1e10120041010})", true },
        { "empty body", "", true },
    };

    for (const auto& c : cases)
    {
        const auto result = UpdateChecker::parseResponseBytes (c.body.data(), c.body.size(), "1.0.0");
        EXPECT_EQ (result.failed, c.failed) << c.what;
        EXPECT_EQ (result.url, UpdateChecker::downloadPageUrl()) << c.what;
    }
}

//==============================================================================
TEST_F (UpdateCheckerNetwork, TurnsEveryAnswerIntoTheRightResult)
{
    const auto page = UpdateChecker::downloadPageUrl();
    const juce::String ownPage = "https://mirror.example.org/get?x=1";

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
        { "version missing", R"({"notes":"kept","url":")" + ownPage + R"("})", "application/json", true, false, "", "kept", ownPage },
        { "version empty", R"({"version":""})", "application/json", true, false, "", "", page },
        { "JSON array", R"([{"version":"9.9.9"}])", "application/json", true, false, "", "", page },
        { "JSON null", "null", "application/json", true, false, "", "", page },
        { "HTML page", "<html><body><h1>404 Not Found</h1></body></html>", "text/html", true, false, "", "", page },
        { "broken JSON", R"({"version":"9.9.9")", "application/json", true, false, "", "", page },
        { "oversized body", R"({"version":"9.9.9","notes":")" + juce::String::repeatedString ("x", UpdateChecker::maxBodyBytes) + R"("})", "application/json", true, false, "", "", page },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalHttpServer server (LocalHttpServer::Mode::answer, c.body, c.contentType);
        const auto delivery = checkAgainst (server);

        ASSERT_EQ (delivery.count, 1);
        EXPECT_TRUE (delivery.onMessageThread);
        EXPECT_EQ (delivery.result.failed, c.failed);
        EXPECT_EQ (delivery.result.updateAvailable, c.updateAvailable);
        EXPECT_EQ (delivery.result.version, c.version);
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
    EXPECT_TRUE (head.contains ("\r\nUser-Agent: VUSKCOMP/1.0.0\r\n")) << head;
    EXPECT_EQ (head.indexOfIgnoreCase ("user-agent"), head.lastIndexOfIgnoreCase ("user-agent")) << head;
}

TEST_F (UpdateCheckerNetwork, CanBeStartedAgainAfterACheck)
{
    LocalHttpServer first (LocalHttpServer::Mode::answer, R"({"version":"1.0.0"})");
    LocalHttpServer second (LocalHttpServer::Mode::answer, R"({"version":"1.2.0","notes":"second"})");

    UpdateChecker checker;
    auto delivery = listenTo (checker);
    startCheck (checker, first);
    ASSERT_TRUE (pumpUntil ([&] { return delivery->count == 1 && ! checker.isThreadRunning(); }, 10000));
    EXPECT_FALSE (delivery->result.updateAvailable);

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
    EXPECT_EQ (delivery.result.url, UpdateChecker::downloadPageUrl());
    EXPECT_LT (millisecondsSince (start), 8000);
}

TEST_F (UpdateCheckerNetwork, AServerThatNeverAnswersFailsAfterTheTimeout)
{
    LocalHttpServer server (LocalHttpServer::Mode::acceptAndHang);
    const auto start = Clock::now();
    const auto delivery = checkAgainst (server);
    const auto elapsedMs = millisecondsSince (start);

    EXPECT_EQ (server.getNumRequests(), 1);
    ASSERT_EQ (delivery.count, 1);
    EXPECT_TRUE (delivery.result.failed);
    EXPECT_LT (elapsedMs, 8000); // about 4 s of waiting, with slack for a busy machine
}

TEST_F (UpdateCheckerNetwork, DestroyingTheCheckerWhileItWaitsDeliversNothing)
{
    LocalHttpServer server (LocalHttpServer::Mode::acceptAndHang);
    auto checker = std::make_unique<UpdateChecker>();
    const auto delivery = listenTo (*checker);
    startCheck (*checker, server);

    ASSERT_TRUE (pumpUntil ([&] { return server.getNumRequests() > 0; }, 5000));

    const auto start = Clock::now();
    checker.reset();
    EXPECT_LT (millisecondsSince (start), UpdateChecker::stopTimeoutMs + 1000);

    pumpFor (200);
    EXPECT_EQ (delivery->count, 0);
}
