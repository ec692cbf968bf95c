// The hello exchange that opens every connection of the debug protocol.
//
// The connecting side sends its hello first; the accepting side checks the peer's
// credentials, reads that hello, and answers with its own (status 0) or with a refusal
// (a failure status and a message) after which it closes the connection.
#pragma once

#include "platform/protocol/framedconnection.h"

#include <QJsonObject>

namespace orval::protocol {

// The environment variable a debugger sets, to its process id, for a script host it starts
// itself: the host says so in its hello ("launchedBy"), and other debuggers leave it alone.
inline constexpr char kLaunchedByVariable[] = "ORVAL_LAUNCHED_BY";

// Time bound of each side's wait for the other's hello.
inline constexpr int kHandshakeTimeoutMs = 3000;

// Checks a received hello: protocol name, same major version, the expected role and
// status 0. False with a reason otherwise.
bool validateHello(const Message& hello, const QString& expectedRole, QString* why);

// The connecting side: sends hello(myRole, myFields), waits for the peer's answer,
// checks the peer's credentials and the answer. On success *peer is the peer's hello.
bool clientHandshake(FramedConnection& connection, const QString& myRole, const QJsonObject& myFields,
                     const QString& expectedPeerRole, Message* peer, QString* why,
                     int timeoutMs = kHandshakeTimeoutMs);

// The accepting side: checks the peer's credentials, waits for its hello and answers.
// A refused peer gets a refusal hello and the connection is closed.
bool serverHandshake(FramedConnection& connection, const QString& myRole, const QJsonObject& myFields,
                     const QString& expectedPeerRole, Message* peer, QString* why,
                     int timeoutMs = kHandshakeTimeoutMs);

} // namespace orval::protocol
