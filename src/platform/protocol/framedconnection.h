// One connection of the debug protocol over a local (Unix domain) stream socket.
//
// It needs no Qt event loop: the host's debug server thread drives it with poll() on
// fd(), the debugger's UI thread with a QSocketNotifier and, for a synchronous request,
// with waitMessage(). Sending is thread-safe (the host's interpreter thread pushes break
// events while its server thread answers requests); reading belongs to one thread at a
// time.
#pragma once

#include "platform/protocol/framedecoder.h"
#include "platform/protocol/message.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>

namespace orval::protocol {

// Default bound of a blocking send: a peer that does not take a frame in this time is
// treated as dead and the connection is closed.
inline constexpr int kSendTimeoutMs = 5000;
// A send's bound is on the time the peer takes nothing; one that keeps taking data gets up to
// this many bounds in all.
inline constexpr int kSendProgressFactor = 16;

// Default bound of a connect: a listener that does not take the connection in this time
// (a stopped or hung process whose queue of pending connections is full) is treated as
// unresponsive, as a peer that does not answer a request.
inline constexpr int kConnectTimeoutMs = 2000;

class FramedConnection {
public:
    enum class ReadStatus { Ok, Closed };
    enum class WaitResult { Message, Timeout, Closed };

    // Takes ownership of a connected stream socket (made non-blocking, close-on-exec).
    explicit FramedConnection(int fd, quint32 maxFrameSize = kMaxFrameSize);
    ~FramedConnection();
    FramedConnection(const FramedConnection&) = delete;
    FramedConnection& operator=(const FramedConnection&) = delete;

    // Connects to a listening socket at path, waiting at most timeoutMs (0: one attempt)
    // for a listener whose queue is full; never blocks beyond that. Null with a reason
    // (and the errno) on failure: ECONNREFUSED means nobody listens there any more,
    // ETIMEDOUT that the listener did not take the connection in time.
    static std::unique_ptr<FramedConnection> connectTo(const QString& path, QString* error, int* errorNumber = nullptr,
                                                       int timeoutMs = kConnectTimeoutMs);

    int fd() const { return fd_; }
    bool isOpen() const;
    QString errorString() const;

    // Writes one framed message, waiting at most timeoutMs for the socket to take it.
    // Any thread. On failure the connection is closed.
    bool send(const Message& message, int timeoutMs = kSendTimeoutMs);

    // Reads what the socket has without blocking, at most about maxBytes (< 0: all of
    // it) so that a peer that writes without pause cannot keep the reader in here, and
    // decodes complete frames into the incoming queue. Closed when the peer closed, the
    // socket failed, or a frame was malformed or too large (the connection is then
    // closed; messages decoded before the fault stay in the queue).
    ReadStatus readAvailable(qsizetype maxBytes = -1);
    // Takes the oldest decoded message.
    bool takeMessage(Message* out);
    bool hasMessage() const { return !incoming_.empty(); }

    // Waits at most timeoutMs (< 0: forever) for a message, reading as needed.
    WaitResult waitMessage(Message* out, int timeoutMs);

    // Shuts the socket down; pending and later reads see Closed. Any thread.
    void close();

    // Credentials of the peer process, taken by the kernel at connect/listen time.
    bool peerCredentials(uid_t* uid, pid_t* pid) const;

private:
    void fail(const QString& why);

    int fd_;
    FrameDecoder decoder_;
    std::deque<Message> incoming_;
    std::mutex sendMutex_;
    mutable std::mutex stateMutex_;
    bool closed_ = false;
    QString error_;
};

// Accepts connections on a socket file.
class LocalListener {
public:
    LocalListener() = default;
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Creates the socket file (mode 0600) and listens. Fails when the path exists. The
    // file appears only once the socket listens.
    bool listen(const QString& path, QString* error);
    // Called with the path while the socket is bound and not yet listening (tests only).
    static std::function<void(const QString&)> onBoundForTest;
    bool isListening() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    QString path() const { return path_; }

    // A pending connection, or null when none is waiting (non-blocking) or accepting
    // failed (the reason and errno then, e.g. EMFILE when out of descriptors).
    std::unique_ptr<FramedConnection> accept(QString* error = nullptr, int* errorNumber = nullptr);

    // Stops listening and removes the socket file.
    void close();

private:
    int fd_ = -1;
    QString path_;
};

// The peer check of every connection: the process at the other end must run as
// expectedUid (normally this process's effective uid). False, with a reason, for a
// foreign peer or when the credentials cannot be read.
bool CheckPeerCredentials(int fd, uid_t expectedUid, QString* why);

} // namespace orval::protocol
