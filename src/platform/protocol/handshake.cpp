/*
 * Checks a peer's hello and runs the opening exchange of a connection from either side. Both sides
 * first require the peer to run as this process's effective uid. The client sends its hello and
 * then waits for the answer. The server waits for the client's hello, validates it, and only then
 * answers; when validation fails it sends a refusal hello carrying the reason. Each hello carries
 * this process's pid unless the caller's fields already set one.
 */
#include "platform/protocol/handshake.h"

#include "platform/protocol/status.h"

#include <unistd.h>

namespace orval::protocol {

bool validateHello(const Message& hello, const QString& expectedRole, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (hello.kind != Message::Kind::Hello)
        return fail(QStringLiteral("expected a hello"));
    if (hello.body.value(QStringLiteral("protocol")).toString() != QLatin1String(kProtocolName))
        return fail(QStringLiteral("not the debug protocol"));
    qint64 major = 0;
    if (!readInt(hello.body, "version", &major))
        return fail(QStringLiteral("hello without a version"));
    if (major != kProtocolMajor)
        return fail(QStringLiteral("protocol version %1 is not supported (this side speaks %2)")
                        .arg(major)
                        .arg(kProtocolMajor));
    // A negative status is the peer's refusal. It is reported only after the protocol and version
    // match, with the peer's own text when it gave one.
    if (hello.status < 0)
        return fail(hello.message.isEmpty() ? QStringLiteral("refused by the peer") : hello.message);
    if (hello.body.value(QStringLiteral("role")).toString() != expectedRole)
        return fail(QStringLiteral("unexpected peer role '%1'").arg(hello.body.value(QStringLiteral("role")).toString()));
    return true;
}

static QJsonObject withPid(QJsonObject fields)
{
    if (!fields.contains(QStringLiteral("pid")))
        fields.insert(QStringLiteral("pid"), double(::getpid()));
    return fields;
}

bool clientHandshake(FramedConnection& c, const QString& myRole, const QJsonObject& myFields,
                     const QString& expectedPeerRole, Message* peer, QString* why, int timeoutMs)
{
    // Nothing is sent to a peer of another user.
    if (!CheckPeerCredentials(c.fd(), ::geteuid(), why)) {
        c.close();
        return false;
    }
    if (!c.send(Message::hello(myRole, withPid(myFields)), timeoutMs)) {
        if (why)
            *why = QStringLiteral("cannot send the hello: %1").arg(c.errorString());
        return false;
    }
    Message answer;
    switch (c.waitMessage(&answer, timeoutMs)) {
    case FramedConnection::WaitResult::Timeout:
        if (why)
            *why = QStringLiteral("no hello from the peer in time");
        // Only the timeout needs closing here; Closed means the connection is already shut.
        c.close();
        return false;
    case FramedConnection::WaitResult::Closed:
        if (why)
            *why = QStringLiteral("connection closed during the hello: %1").arg(c.errorString());
        return false;
    case FramedConnection::WaitResult::Message:
        break;
    }
    if (!validateHello(answer, expectedPeerRole, why)) {
        c.close();
        return false;
    }
    if (peer)
        *peer = answer;
    return true;
}

bool serverHandshake(FramedConnection& c, const QString& myRole, const QJsonObject& myFields,
                     const QString& expectedPeerRole, Message* peer, QString* why, int timeoutMs)
{
    // Nothing from a foreign peer is read, not even its hello.
    if (!CheckPeerCredentials(c.fd(), ::geteuid(), why)) {
        c.close();
        return false;
    }
    Message hello;
    const auto r = c.waitMessage(&hello, timeoutMs);
    if (r != FramedConnection::WaitResult::Message) {
        if (why)
            *why = r == FramedConnection::WaitResult::Timeout ? QStringLiteral("no hello from the peer in time")
                                                              : QStringLiteral("connection closed before the hello");
        c.close();
        return false;
    }
    QString reason;
    if (!validateHello(hello, expectedPeerRole, &reason)) {
        // The refusal is sent under a short 500 ms bound and its result is ignored, since the
        // connection is closed either way; the peer sees the local reason as the hello's message.
        c.send(Message::hello(myRole, withPid(myFields), status::Refused, reason), 500);
        c.close();
        if (why)
            *why = reason;
        return false;
    }
    if (!c.send(Message::hello(myRole, withPid(myFields)), timeoutMs)) {
        if (why)
            *why = QStringLiteral("cannot answer the hello: %1").arg(c.errorString());
        return false;
    }
    // The caller receives the client's hello with whatever fields it carried.
    if (peer)
        *peer = hello;
    return true;
}

} // namespace orval::protocol
