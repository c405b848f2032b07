/*
 * Serves one fixed body over HTTP on a loopback port, with modes that misbehave in chosen ways to
 * exercise a client. The constructor binds the port and starts a thread, which accepts one
 * connection at a time, reads and logs the request head, then answers, redirects or stays silent.
 * Tests read the logged heads from their own thread, so headLock guards them. Every wait is short
 * or checks for the stop signal, which lets the destructor join the thread quickly.
 */
#include "update/LocalHttpServer.h"

#include <cstring>

#include <sys/socket.h>

namespace
{
// Also bounds how long an idle server takes to notice that it should stop.
constexpr int pollIntervalMs = 20;
constexpr int requestReadTimeoutMs = 3000;
constexpr int trickleIntervalMs = 5; // one byte at a time: 200 bytes a second

/** Sends everything, or stops (false) when the client has gone: a client that hangs up
    early must not kill the test process with SIGPIPE. */
bool sendAll (juce::StreamingSocket& connection, const void* data, size_t numBytes)
{
    const auto handle = connection.getRawSocketHandle();

#ifdef MSG_NOSIGNAL
    constexpr int flags = MSG_NOSIGNAL;
#else
    constexpr int flags = 0;
    const int on = 1;
    ::setsockopt (handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
#endif

    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        // send() may accept only part of the data, so the loop advances by what was taken and
        // tries again with the rest.
        const auto sent = ::send (handle, bytes, numBytes, flags);

        if (sent <= 0)
            return false;

        bytes += sent;
        numBytes -= (size_t) sent;
    }

    return true;
}
} // namespace

LocalHttpServer::LocalHttpServer (Mode serverMode, juce::String bodyToServe, juce::String typeOfBody, Head headToSend)
    : juce::Thread ("local http server"),
      mode (serverMode),
      body (std::move (bodyToServe)),
      contentType (std::move (typeOfBody)),
      answerHead (std::move (headToSend))
{
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    const auto bound = listener.createListener (0, "127.0.0.1");
    jassert (bound);
    port = listener.getBoundPort();

    // Closing the listener again leaves a port that nobody listens on.
    if (mode == Mode::refuse || ! bound)
    {
        listener.close();
        return;
    }

    // Comes last, because run() uses the members and the listener set up above.
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    // The thread must end before the listener closes, as run() still polls it.
    stopThread (5000);
    listener.close();
}

juce::URL LocalHttpServer::getUrl() const
{
    return juce::URL ("http://127.0.0.1:" + juce::String (port) + "/plugins/versioni/vusk-comp-rivov.json");
}

juce::String LocalHttpServer::getLastRequestHead() const
{
    // The server thread may be writing the string, so it is copied under the lock.
    const juce::ScopedLock lock (headLock);
    return lastRequestHead;
}

juce::StringArray LocalHttpServer::getRequestLines() const
{
    const juce::ScopedLock lock (headLock);
    return requestLines;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        // Polling keeps the thread stoppable: a blocking accept would not notice the stop.
        if (listener.waitUntilReady (true, pollIntervalMs) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection != nullptr)
            serve (*connection);

        // Keeping the connection open leaves the client waiting for an answer. In the other modes
        // the unique_ptr closes it at the end of this pass.
        if (mode == Mode::acceptAndHang && connection != nullptr)
            heldConnections.add (connection.release());
    }

    heldConnections.clear();
}

void LocalHttpServer::serve (juce::StreamingSocket& connection)
{
    const auto head = readRequestHead (connection);

    {
        // The request is logged before anything is sent, so a client that has received its answer
        // can rely on finding it here.
        const juce::ScopedLock lock (headLock);
        lastRequestHead = head;
        requestLines.add (head.upToFirstOccurrenceOf ("\r\n", false, false));
    }

    const auto requestIndex = numRequests++;

    // The remaining modes read and log the request but send nothing.
    if (mode != Mode::answer && mode != Mode::trickle)
        return;

    // The first requests each use up one redirect: with two entries, requests 0 and 1 get a 302
    // and request 2 gets the body.
    if (requestIndex < answerHead.redirectsFirst.size())
    {
        const auto redirect = "HTTP/1.1 302 Found\r\nLocation: " + answerHead.redirectsFirst[requestIndex].replace ("{origin}", "http://127.0.0.1:" + juce::String (port)) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        sendAll (connection, redirect.toRawUTF8(), redirect.getNumBytesAsUTF8());
        return;
    }

    juce::MemoryOutputStream response;
    // An empty status means 200 OK. Content-Length counts UTF-8 bytes, not characters, and
    // extraLines goes in unchanged, so each of its lines must bring its own line ending.
    response << "HTTP/1.1 " << (answerHead.status.isEmpty() ? juce::String ("200 OK") : answerHead.status) << "\r\n"
             << "Content-Type: " << contentType << "\r\n"
             << "Content-Length: " << juce::String ((juce::int64) body.getNumBytesAsUTF8()) << "\r\n"
             << answerHead.extraLines
             << "Connection: close\r\n\r\n";

    if (sendAll (connection, response.getData(), response.getDataSize()))
        sendBody (connection);
}

void LocalHttpServer::sendBody (juce::StreamingSocket& connection)
{
    const auto* bytes = body.toRawUTF8();
    const auto numBytes = body.getNumBytesAsUTF8();
    // Trickle mode sends single bytes, so a 200-byte body takes at least a second; otherwise the
    // whole body is one piece.
    const auto pieceBytes = mode == Mode::trickle ? (size_t) 1 : numBytes;

    for (size_t sent = 0; sent < numBytes; sent += pieceBytes)
    {
        // Checked for each piece, so a long trickle does not hold up the destructor.
        if (threadShouldExit())
            return;

        if (mode == Mode::trickle)
            juce::Thread::sleep (trickleIntervalMs);

        const auto piece = juce::jmin (pieceBytes, numBytes - sent);

        if (! sendAll (connection, bytes + sent, piece))
            return;

        numBodyBytesSent += (int) piece;
    }
}

// Reads up to and including the blank line that ends the head. On a timeout, a stop or a closed
// connection it returns what has arrived so far, possibly nothing.
juce::String LocalHttpServer::readRequestHead (juce::StreamingSocket& connection) const
{
    juce::MemoryOutputStream head;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) requestReadTimeoutMs;

    while (! threadShouldExit() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (connection.waitUntilReady (true, pollIntervalMs) != 1)
            continue;

        char c = 0;

        // Reading single bytes stops exactly at the end of the head and leaves anything after it
        // unread.
        if (connection.read (&c, 1, false) != 1)
            break;

        head.writeByte (c);

        const auto size = head.getDataSize();

        if (size >= 4 && std::memcmp (static_cast<const char*> (head.getData()) + size - 4, "\r\n\r\n", 4) == 0)
            break;
    }

    return head.toString();
}
