/*
 * Announces this application to each debugger socket in the directory in turn: connect, exchange
 * hellos as the application side, send one request with id 1 and wait for the reply with that id,
 * all under one waitMs bound per debugger. Returns how many replied; refused or vanished sockets
 * go to removeIfStale.
 */
#include "script/debugserver/announcer.h"

#include "platform/protocol/framedconnection.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>

namespace orval::script {

namespace proto = orval::protocol;

namespace {

bool announceTo(const proto::mdm::Entry& entry, const QString& op, const Announcement& a, int waitMs)
{
    QString why;
    int err = 0;
    // The connect, the hello and the reply share one bound: a stopped debugger must not
    // hold the script at its start or its end.
    QElapsedTimer timer;
    timer.start();
    // Symbolic links and other users' sockets are skipped, neither connected to nor removed.
    if (!proto::mdm::isOwnSocket(entry.path))
        return false;
    auto connection = proto::FramedConnection::connectTo(entry.path, &why, &err, waitMs);
    if (!connection) {
        // Only a refused connect or a missing file suggests a dead entry, and removeIfStale still
        // decides.
        if (err == ECONNREFUSED || err == ENOENT)
            proto::mdm::removeIfStale(entry);
        return false;
    }
    QJsonObject helloFields{{QStringLiteral("name"), a.applicationName}};
    // What the connect left of the bound, at least 1 ms: with waitMs 500 and 120 ms spent the
    // hello gets 380 ms.
    const int helloMs = int(qMax<qint64>(1, waitMs - timer.elapsed()));
    if (!proto::clientHandshake(*connection, QString::fromLatin1(proto::kRoleApplication), helloFields,
                                QString::fromLatin1(proto::kRoleDebugger), nullptr, &why, helloMs))
        return false;
    QJsonObject args{
        {QStringLiteral("socket"), a.socketPath},
        {QStringLiteral("pid"), double(QCoreApplication::applicationPid())},
        {QStringLiteral("name"), a.applicationName},
    };
    if (a.exitCode >= 0)
        args.insert(QStringLiteral("exitCode"), double(a.exitCode));
    const int left = int(qMax<qint64>(0, waitMs - timer.elapsed()));
    // The request gets at least 100 ms to be written even when the shared bound is used up.
    if (!connection->send(proto::Message::request(1, op, args), qMax(left, 100)))
        return false;
    for (;;) {
        const int remaining = int(qMax<qint64>(0, waitMs - timer.elapsed()));
        proto::Message reply;
        // A timeout or close means no acknowledgement; other messages are skipped, and any reply
        // with id 1 counts whatever its status.
        if (connection->waitMessage(&reply, remaining) != proto::FramedConnection::WaitResult::Message)
            return false;
        if (reply.kind == proto::Message::Kind::Reply && reply.id == 1)
            return true;
    }
}

int announce(const QString& op, const Announcement& a, int waitMs)
{
    int acknowledged = 0;
    const auto debuggers = proto::mdm::listEntries(a.directory, proto::mdm::EntryKind::Debugger);
    for (const auto& entry : debuggers) {
        if (announceTo(entry, op, a, waitMs))
            ++acknowledged;
    }
    return acknowledged;
}

} // namespace

int announceAdded(const Announcement& a, int waitMs)
{
    return announce(QStringLiteral("mdm.applicationAdded"), a, waitMs);
}

int announceRemoved(const Announcement& a, int waitMs)
{
    return announce(QStringLiteral("mdm.applicationRemoved"), a, waitMs);
}

bool anyDebuggerRunning(const QString& directory)
{
    const auto debuggers = proto::mdm::listEntries(directory, proto::mdm::EntryKind::Debugger);
    for (const auto& entry : debuggers) {
        // removeIfStale runs only for live pids, catching a reused pid that does not listen;
        // dead-pid entries are just skipped here.
        if (proto::mdm::processAlive(entry.pid) && !proto::mdm::removeIfStale(entry))
            return true;
    }
    return false;
}

} // namespace orval::script
