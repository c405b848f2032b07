#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** A one-thread HTTP/1.1 server on 127.0.0.1 and a free port, for tests that must not
    leave the machine. It records the head of every request it receives. */
class LocalHttpServer final : private juce::Thread
{
public:
    enum class Mode
    {
        answer,        // serves the body to every request, then closes the connection
        trickle,       // sends the head at once, then the body at 200 bytes a second
        acceptAndHang, // reads the request and never answers until the server stops
        refuse         // nothing listens on the port: connections are refused
    };

    /** The status and any further header lines (each ending in CRLF) of the answer. */
    struct Head
    {
        juce::String status; // empty: 200 OK
        juce::String extraLines;
        /** The first requests are sent on with "302 Found" to these addresses, one each,
            before the answer above is given; "{origin}" stands for this server's own. */
        juce::StringArray redirectsFirst;
    };

    explicit LocalHttpServer (Mode mode, juce::String body = {}, juce::String contentType = "application/json", Head head = {});
    ~LocalHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::URL getUrl() const;

    int getNumRequests() const noexcept { return numRequests.load(); }
    /** Bytes of body sent so far, over all requests. */
    int getNumBodyBytesSent() const noexcept { return numBodyBytesSent.load(); }
    juce::String getLastRequestHead() const;
    /** The request line of every request, in order. */
    juce::StringArray getRequestLines() const;

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    void sendBody (juce::StreamingSocket& connection);
    juce::String readRequestHead (juce::StreamingSocket& connection) const;

    const Mode mode;
    const juce::String body;
    const juce::String contentType;
    const Head answerHead;

    juce::StreamingSocket listener;
    int port = 0;

    juce::OwnedArray<juce::StreamingSocket> heldConnections;
    std::atomic<int> numRequests { 0 };
    std::atomic<int> numBodyBytesSent { 0 };
    mutable juce::CriticalSection headLock;
    juce::String lastRequestHead;
    juce::StringArray requestLines;
};
