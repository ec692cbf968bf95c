/*
 * Builds protocol messages, turns them into compact JSON objects tagged with a "kind" field and
 * back, and frames them for the socket. The factories fill only the fields their kind uses;
 * encodeMessage maps them onto kind-specific keys and decodeMessage reverses that, rejecting wrong
 * types instead of defaulting. Numbers pass through wholeNumber, and the read helpers apply the
 * same strictness to handlers' argument objects.
 */
#include "platform/protocol/message.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace orval::protocol {

namespace {

const QString kKind = QStringLiteral("kind");

// An out-of-range enum value falls through the switch and gets an empty name, which decodeMessage
// rejects as an unknown kind.
QString kindName(Message::Kind kind)
{
    switch (kind) {
    case Message::Kind::Hello:
        return QStringLiteral("hello");
    case Message::Kind::Request:
        return QStringLiteral("request");
    case Message::Kind::Reply:
        return QStringLiteral("reply");
    case Message::Kind::Event:
        return QStringLiteral("event");
    }
    return {};
}

// JSON numbers are doubles; ids and statuses must be whole numbers in range.
bool wholeNumber(const QJsonValue& v, double lo, double hi, qint64* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi)
        return false;
    *out = qint64(d);
    return true;
}

// Above this, doubles cannot hold every integer, so larger ids or ints would be rounded.
constexpr double kMaxSafeInteger = 9007199254740991.0; // 2^53 - 1

} // namespace

Message Message::request(qint64 id, const QString& op, const QJsonObject& args)
{
    Message m;
    m.kind = Kind::Request;
    m.id = id;
    m.name = op;
    m.body = args;
    return m;
}

Message Message::reply(qint64 id, qint32 status, const QJsonObject& result, const QString& message)
{
    Message m;
    m.kind = Kind::Reply;
    m.id = id;
    m.status = status;
    m.body = result;
    m.message = message;
    return m;
}

Message Message::event(const QString& name, const QJsonObject& args)
{
    Message m;
    m.kind = Kind::Event;
    m.name = name;
    m.body = args;
    return m;
}

Message Message::hello(const QString& role, const QJsonObject& fields, qint32 status, const QString& message)
{
    Message m;
    m.kind = Kind::Hello;
    m.body = fields;
    // Inserted after the caller's fields, so protocol, version, minor and role always hold these
    // values even when fields carried the same keys.
    m.body.insert(QStringLiteral("protocol"), QString::fromLatin1(kProtocolName));
    m.body.insert(QStringLiteral("version"), kProtocolMajor);
    m.body.insert(QStringLiteral("minor"), kProtocolMinor);
    m.body.insert(QStringLiteral("role"), role);
    m.status = status;
    m.message = message;
    return m;
}

QByteArray encodeMessage(const Message& m)
{
    QJsonObject o;
    switch (m.kind) {
    case Message::Kind::Hello:
        // A hello is flat: its body keys sit at the top level beside status, which is always
        // written, and message, written only when non-empty.
        o = m.body;
        o.insert(QStringLiteral("status"), m.status);
        if (!m.message.isEmpty())
            o.insert(QStringLiteral("message"), m.message);
        break;
    case Message::Kind::Request:
        // Stored as a double because JSON numbers are doubles; decodeMessage accepts it back only
        // from 1 up to 2^53 − 1.
        o.insert(QStringLiteral("id"), double(m.id));
        o.insert(QStringLiteral("op"), m.name);
        o.insert(QStringLiteral("args"), m.body);
        break;
    case Message::Kind::Reply:
        o.insert(QStringLiteral("id"), double(m.id));
        o.insert(QStringLiteral("status"), m.status);
        o.insert(QStringLiteral("result"), m.body);
        if (!m.message.isEmpty())
            o.insert(QStringLiteral("message"), m.message);
        break;
    case Message::Kind::Event:
        o.insert(QStringLiteral("event"), m.name);
        o.insert(QStringLiteral("args"), m.body);
        break;
    }
    // Written last, so a "kind" key among hello fields is overwritten by the real kind.
    o.insert(kKind, kindName(m.kind));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool decodeMessage(const QByteArray& payload, Message* out, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
    if (pe.error != QJsonParseError::NoError)
        return fail(QStringLiteral("malformed message: %1").arg(pe.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("malformed message: not an object"));
    const QJsonObject o = doc.object();
    const QString kind = o.value(kKind).toString();
    Message m;
    auto readStatus = [&]() -> bool {
        const QJsonValue s = o.value(QStringLiteral("status"));
        qint64 st = 0;
        // An absent status reads as 0 (success); a present one must be a whole number in the
        // qint32 range. An absent message reads as an empty string.
        if (!s.isUndefined() && !wholeNumber(s, -2147483648.0, 2147483647.0, &st))
            return false;
        m.status = qint32(st);
        const QJsonValue msg = o.value(QStringLiteral("message"));
        if (!msg.isUndefined() && !msg.isString())
            return false;
        m.message = msg.toString();
        return true;
    };
    auto readBody = [&](const char* key) -> bool {
        const QJsonValue b = o.value(QLatin1String(key));
        // An absent body leaves an empty object; anything present but not an object is malformed.
        if (b.isUndefined())
            return true;
        if (!b.isObject())
            return false;
        m.body = b.toObject();
        return true;
    };
    // Ids start at 1: 0, negatives and fractions are rejected.
    auto readId = [&]() -> bool { return wholeNumber(o.value(QStringLiteral("id")), 1, kMaxSafeInteger, &m.id); };

    if (kind == QLatin1String("hello")) {
        m.kind = Message::Kind::Hello;
        if (!readStatus())
            return fail(QStringLiteral("malformed hello"));
        // The hello body is everything but the envelope keys, so protocol, version, minor and role
        // stay in it for the hello check.
        m.body = o;
        m.body.remove(kKind);
        m.body.remove(QStringLiteral("status"));
        m.body.remove(QStringLiteral("message"));
    } else if (kind == QLatin1String("request")) {
        m.kind = Message::Kind::Request;
        const QJsonValue op = o.value(QStringLiteral("op"));
        if (!readId() || !op.isString() || op.toString().isEmpty() || !readBody("args"))
            return fail(QStringLiteral("malformed request"));
        m.name = op.toString();
    } else if (kind == QLatin1String("reply")) {
        m.kind = Message::Kind::Reply;
        if (!readId() || !readStatus() || !readBody("result"))
            return fail(QStringLiteral("malformed reply"));
    } else if (kind == QLatin1String("event")) {
        m.kind = Message::Kind::Event;
        const QJsonValue ev = o.value(QStringLiteral("event"));
        if (!ev.isString() || ev.toString().isEmpty() || !readBody("args"))
            return fail(QStringLiteral("malformed event"));
        m.name = ev.toString();
    } else {
        return fail(QStringLiteral("malformed message: unknown kind"));
    }
    *out = std::move(m);
    return true;
}

QByteArray frameMessage(const Message& message)
{
    const QByteArray payload = encodeMessage(message);
    QByteArray framed;
    framed.reserve(payload.size() + 4);
    // Four-byte big-endian length, then the payload: a 300-byte payload gets the prefix 00 00 01
    // 2C.
    const quint32 n = quint32(payload.size());
    framed.append(char((n >> 24) & 0xFF));
    framed.append(char((n >> 16) & 0xFF));
    framed.append(char((n >> 8) & 0xFF));
    framed.append(char(n & 0xFF));
    framed.append(payload);
    return framed;
}

bool readInt(const QJsonObject& o, const char* key, qint64* out)
{
    // Symmetric range ±(2^53 − 1), so every accepted value is exact.
    return wholeNumber(o.value(QLatin1String(key)), -kMaxSafeInteger, kMaxSafeInteger, out);
}

bool readUInt32(const QJsonObject& o, const char* key, quint32* out)
{
    qint64 v = 0;
    if (!wholeNumber(o.value(QLatin1String(key)), 0, 4294967295.0, &v))
        return false;
    *out = quint32(v);
    return true;
}

// A missing key and a value of the wrong type both give false, and *out keeps its previous value.
bool readString(const QJsonObject& o, const char* key, QString* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

bool readBool(const QJsonObject& o, const char* key, bool* out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
        return false;
    *out = v.toBool();
    return true;
}

} // namespace orval::protocol
