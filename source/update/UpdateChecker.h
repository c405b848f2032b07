#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vuskcomp::update
{

/** Asks the update server, on a thread of its own, whether a newer version exists, and
    posts one Result to the message thread per run.

    The owner sets currentVersion and onResult while the thread is idle, then calls
    startThread (juce::Thread::Priority::background).
*/
class UpdateChecker final : public juce::Thread,
                            private juce::Thread::Listener
{
public:
    struct Result
    {
        bool updateAvailable = false;
        bool failed = false;
        juce::String version;
        juce::String notes;
        juce::String url;
    };

    /** One host for both addresses, so they can never point at different servers. */
    static constexpr const char* serverHost = "updates.vusk-audio.example";

    /** What debuggers and profilers show for the check's thread. */
    static constexpr const char* threadName = "VUSK ZARA update check";

    static juce::String defaultVersionFileUrl();
    static juce::String downloadPageUrl();

    /** The version file is a few lines of flat JSON; anything bigger or deeper is not ours
        and fails the check before it is parsed. */
    static constexpr int maxBodyBytes = 8 * 1024;
    static constexpr int maxNestingDepth = 8;

    /** What a result may carry for display: longer texts are cut, ending in "...". No real
        version comes near the version's bound; it only keeps a hostile one off the screen. */
    static constexpr int maxVersionChars = 64;
    static constexpr int maxNotesChars = 500;

    /** Redirects followed on the way to the version file, each only within its origin. */
    static constexpr int maxRedirects = 5;

    static constexpr int connectionTimeoutMs = 4000;
    /** A check still reading its answer this long after it started fails: a server that
        trickles its answer must not keep the check alive for minutes. */
    static constexpr int checkDeadlineMs = 8000;

    UpdateChecker();
    /** Cancels a running check's transfer and waits for its thread, which then ends
        within moments whatever the server does. */
    ~UpdateChecker() override;

    /** Where the version file is fetched from; only tests point this elsewhere. Call it
        while the thread is idle. */
    void setVersionFileUrl (const juce::URL& newUrl);

    void run() override;

    /** True when the dotted version latest is higher than current (leading v/V ignored). */
    static bool isNewer (const juce::String& latest, const juce::String& current);

    /** Turns the raw bytes of the version file into a Result, without any network access.
        They are checked before anything parses them: a leading
        UTF-8 byte-order mark is skipped; anything that is not UTF-8, not strict JSON, larger
        than maxBodyBytes or nested deeper than maxNestingDepth fails the check. */
    static Result parseResponseBytes (const void* data, size_t numBytes, const juce::String& currentVersion);

    /** True only for an https address on the update server's own host, without user
        information or port, made of unreserved characters and / ? = & % only: the only
        kind that is ever handed to the browser, whatever the server sends. */
    static bool isSafeDownloadUrl (const juce::String& url);

    /** The address a redirect from the version file leads to, or nothing when it may not be
        followed: only an absolute path, or an address with exactly the version file's
        scheme, host and port (https on the update server, as shipped), made of the same
        plain characters as a download address. */
    static juce::String redirectTarget (const juce::URL& versionFile, const juce::String& location);

    /** A failed check, pointing at the download page. */
    static Result failure();

    juce::String currentVersion;
    std::function<void (Result)> onResult;

private:
    using Deadline = std::chrono::steady_clock::time_point;

    /** The check itself; nothing when a stop was requested. */
    std::optional<Result> fetch();
    /** Creates this run's stream where a stop request can reach it; nullptr if a stop was
        already requested. */
    juce::WebInputStream* openStream (const juce::URL& address);
    void closeStream();
    bool streamFailed();
    /** Reads the whole body in small pieces, giving up (false) on a stop request, at the
        deadline or when it grows past maxBodyBytes. */
    bool readBody (juce::InputStream& stream, juce::MemoryBlock& body, Deadline deadline);
    void deliver (const Result& result) const;

    /** Called on whichever thread asks this one to stop: cancels the transfer at once, so
        the thread never sits in a read that waits for a slow server. */
    void exitSignalSent() override;

    juce::URL versionFileUrl { defaultVersionFileUrl() };

    // The running check's stream, created and destroyed by the check's thread, cancelled by
    // any thread that asks it to stop. The lock is held only to create, cancel or destroy it.
    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace vuskcomp::update
