#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

/** Asks the update server, on a thread of its own, whether a newer version exists, and
    posts one Result to the message thread per run.

    The owner sets currentVersion and onResult while the thread is idle, then calls
    startThread (juce::Thread::Priority::background).
*/
class UpdateChecker final : public juce::Thread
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

    static juce::String defaultVersionFileUrl();
    static juce::String downloadPageUrl();

    /** The version file is small; anything bigger is not ours and is not read further. */
    static constexpr int maxBodyBytes = 64 * 1024;
    static constexpr int connectionTimeoutMs = 4000;
    static constexpr int stopTimeoutMs = 5500;

    UpdateChecker();
    ~UpdateChecker() override;

    /** Where the version file is fetched from; only tests point this elsewhere. Call it
        while the thread is idle. */
    void setVersionFileUrl (const juce::URL& newUrl);

    void run() override;

    /** True when the dotted version latest is higher than current (leading v/V ignored). */
    static bool isNewer (const juce::String& latest, const juce::String& current);

    /** Turns the body of the version file into a Result, without any network access. */
    static Result parseResponse (const juce::String& body, const juce::String& currentVersion);

    /** The same for the raw bytes of a body: anything that is not UTF-8 fails the check. */
    static Result parseResponseBytes (const void* data, size_t numBytes, const juce::String& currentVersion);

    /** True only for a well-formed http or https URL: the only kind we ever hand to the
        browser, whatever the server sends. */
    static bool isSafeDownloadUrl (const juce::String& url);

    juce::String currentVersion;
    std::function<void (Result)> onResult;

private:
    /** Reads the whole body, giving up (false) on a stop request or when it grows past
        maxBodyBytes. */
    bool readBody (juce::InputStream& stream, juce::MemoryBlock& body);
    void deliver (const Result& result) const;
    static Result failure();

    juce::URL versionFileUrl { defaultVersionFileUrl() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
