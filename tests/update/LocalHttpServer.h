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
        answer,         // serves the body to every request, then closes the connection
        acceptAndHang,  // reads the request and never answers until the server stops
        refuse          // nothing listens on the port: connections are refused
    };

    explicit LocalHttpServer (Mode mode, juce::String body = {}, juce::String contentType = "application/json");
    ~LocalHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::URL getUrl() const;

    int getNumRequests() const noexcept { return numRequests.load(); }
    juce::String getLastRequestHead() const;

private:
    void run() override;
    void serve (juce::StreamingSocket& connection);
    juce::String readRequestHead (juce::StreamingSocket& connection) const;

    const Mode mode;
    const juce::String body;
    const juce::String contentType;

    juce::StreamingSocket listener;
    int port = 0;

    juce::OwnedArray<juce::StreamingSocket> heldConnections;
    std::atomic<int> numRequests { 0 };
    mutable juce::CriticalSection headLock;
    juce::String lastRequestHead;
};
