// The debugger side's synchronous call: send a request and wait, with a time bound, for
// its reply. Events and other messages that arrive meanwhile are kept, in order, for the
// caller to deliver later from its event loop; a wait never runs a callback.
#pragma once

#include "platform/protocol/framedconnection.h"

#include <deque>

namespace orval::protocol {

inline constexpr int kDefaultRequestTimeoutMs = 5000;

// Messages kept for later delivery at most; a peer that sends more than this before the
// reader catches up is flooding, and its connection is closed.
inline constexpr size_t kMaxPendingMessages = 100000;
// Bytes read from the socket per pump, so that one pump returns to the event loop.
inline constexpr qsizetype kPumpBytes = 1 << 20;

class SyncRequester {
public:
    explicit SyncRequester(FramedConnection& connection)
        : connection_(connection)
    {
    }

    // The reply to op(args). Without a reply in timeoutMs: a reply with status::Timeout;
    // on a closed connection: status::Disconnected (at once, no waiting).
    Message call(const QString& op, const QJsonObject& args = {}, int timeoutMs = kDefaultRequestTimeoutMs);

    // Reads what the socket has (non-blocking, at most about kPumpBytes) into the
    // pending queue. False when the connection is closed.
    bool pump();

    // Messages received outside a call's own reply: events, and replies nobody waits for
    // any more are dropped.
    bool takePending(Message* out);
    bool hasPending() const { return !pending_.empty(); }
    size_t pendingCount() const { return pending_.size(); }
    // Whether the connection was closed because the peer flooded the pending queue.
    bool flooded() const { return flooded_; }

    FramedConnection& connection() { return connection_; }

private:
    void keep(Message&& m);

    FramedConnection& connection_;
    qint64 nextId_ = 1;
    std::deque<Message> pending_;
    bool flooded_ = false;
};

} // namespace orval::protocol
