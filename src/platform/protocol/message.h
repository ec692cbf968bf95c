// Messages of the debug protocol (docs/debug-protocol.md) and their JSON form.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace orval::protocol {

// Protocol name and version exchanged in the hello. Peers with different major versions
// refuse each other; a minor version only adds optional fields, requests and events.
inline constexpr char kProtocolName[] = "orval-debug";
inline constexpr int kProtocolMajor = 1;
inline constexpr int kProtocolMinor = 0;

// Largest payload of one frame. A larger length prefix closes the connection.
inline constexpr quint32 kMaxFrameSize = 16u * 1024u * 1024u;

// Roles announced in the hello.
inline constexpr char kRoleDebugger[] = "debugger";    // the debugger's side of a connection
inline constexpr char kRoleApplication[] = "application"; // a script host

struct Message {
    enum class Kind { Hello, Request, Reply, Event };

    Kind kind = Kind::Request;
    qint64 id = 0;        // requests and replies: the request id (> 0)
    QString name;         // requests: the operation; events: the event name
    qint32 status = 0;    // replies and hellos: an HRESULT-like status (0 = S_OK)
    QString message;      // replies and hellos: text of a failure, may be empty
    QJsonObject body;     // requests and events: "args"; replies: "result"; hello: itself

    static Message request(qint64 id, const QString& op, const QJsonObject& args = {});
    static Message reply(qint64 id, qint32 status, const QJsonObject& result = {}, const QString& message = {});
    static Message event(const QString& name, const QJsonObject& args = {});
    // fields: role, pid, name and anything else the peer wants to tell.
    static Message hello(const QString& role, const QJsonObject& fields = {}, qint32 status = 0,
                         const QString& message = {});

    bool ok() const { return status >= 0; }
};

// The JSON payload of a message (without the length prefix).
QByteArray encodeMessage(const Message& message);
// Parses a payload; false (with a reason) for anything that is not a well-formed message.
bool decodeMessage(const QByteArray& payload, Message* out, QString* error);
// Length prefix + payload.
QByteArray frameMessage(const Message& message);

// Readers of argument objects for message handlers: strict about types, so a malformed
// request becomes a clear failure instead of a default value.
bool readInt(const QJsonObject& o, const char* key, qint64* out);
bool readUInt32(const QJsonObject& o, const char* key, quint32* out);
bool readString(const QJsonObject& o, const char* key, QString* out);
bool readBool(const QJsonObject& o, const char* key, bool* out);

} // namespace orval::protocol
