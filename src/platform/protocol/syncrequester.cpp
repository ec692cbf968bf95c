#include "platform/protocol/syncrequester.h"

#include "platform/protocol/status.h"

#include <QElapsedTimer>

namespace orval::protocol {

void SyncRequester::keep(Message&& m)
{
    // A late reply to a call that already timed out has nobody to go to.
    if (m.kind == Message::Kind::Reply)
        return;
    if (pending_.size() >= kMaxPendingMessages) {
        flooded_ = true;
        connection_.close();
        return;
    }
    pending_.push_back(std::move(m));
}

Message SyncRequester::call(const QString& op, const QJsonObject& args, int timeoutMs)
{
    const qint64 id = nextId_++;
    if (!connection_.isOpen() || !connection_.send(Message::request(id, op, args), timeoutMs))
        return Message::reply(id, status::Disconnected, {}, QStringLiteral("connection to the script host is closed"));
    QElapsedTimer timer;
    timer.start();
    bool first = true;
    for (;;) {
        const qint64 left = timeoutMs < 0 ? -1 : qMax<qint64>(0, timeoutMs - timer.elapsed());
        // A peer that keeps sending other messages does not stretch the bound.
        if (left == 0 && !first)
            return Message::reply(id, status::Timeout, {}, QStringLiteral("%1: no answer from the script host in time").arg(op));
        first = false;
        Message m;
        switch (connection_.waitMessage(&m, int(left))) {
        case FramedConnection::WaitResult::Timeout:
            return Message::reply(id, status::Timeout, {}, QStringLiteral("%1: no answer from the script host in time").arg(op));
        case FramedConnection::WaitResult::Closed:
            return Message::reply(id, status::Disconnected, {}, QStringLiteral("connection to the script host is closed"));
        case FramedConnection::WaitResult::Message:
            break;
        }
        if (m.kind == Message::Kind::Reply && m.id == id) {
            // What came in the same read behind the reply is already off the socket, so
            // no readiness notification will announce it: queue it now.
            Message rest;
            while (connection_.takeMessage(&rest))
                keep(std::move(rest));
            return m;
        }
        keep(std::move(m));
    }
}

bool SyncRequester::pump()
{
    const bool open = connection_.readAvailable(kPumpBytes) == FramedConnection::ReadStatus::Ok;
    Message m;
    while (connection_.takeMessage(&m))
        keep(std::move(m));
    return open && connection_.isOpen();
}

bool SyncRequester::takePending(Message* out)
{
    if (pending_.empty())
        return false;
    *out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

} // namespace orval::protocol
