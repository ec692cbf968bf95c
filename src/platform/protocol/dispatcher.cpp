/*
 * Reads typed request arguments strictly, throwing ArgumentError naming the key on a missing or
 * malformed value. Answers a request by looking up its handler by name and turning the handler's
 * Outcome, or any exception it throws, into a reply that carries the request's id.
 */
#include "platform/protocol/dispatcher.h"

namespace orval::protocol {

namespace {
[[noreturn]] void badArg(const char* key, const char* what)
{
    throw ArgumentError(QStringLiteral("argument '%1' %2").arg(QLatin1String(key), QLatin1String(what)));
}
} // namespace

qint64 Args::integer(const char* key) const
{
    qint64 v = 0;
    if (!readInt(o_, key, &v))
        badArg(key, "must be a whole number");
    return v;
}

qint64 Args::integer(const char* key, qint64 fallback) const
{
    // The fallback applies only to an absent key; a present key of the wrong type still throws, as
    // in the other fallback getters.
    return o_.contains(QLatin1String(key)) ? integer(key) : fallback;
}

qint64 Args::handle(const char* key) const
{
    const qint64 v = integer(key);
    // Zero and negative numbers are refused, so a value of 0 gives "argument 'x' must be a
    // handle".
    if (v < 1)
        badArg(key, "must be a handle");
    return v;
}

quint32 Args::uint32(const char* key) const
{
    quint32 v = 0;
    if (!readUInt32(o_, key, &v))
        badArg(key, "must be an unsigned 32-bit number");
    return v;
}

quint32 Args::uint32(const char* key, quint32 fallback) const
{
    return o_.contains(QLatin1String(key)) ? uint32(key) : fallback;
}

QString Args::string(const char* key) const
{
    QString v;
    if (!readString(o_, key, &v))
        badArg(key, "must be a string");
    return v;
}

bool Args::boolean(const char* key, bool fallback) const
{
    if (!o_.contains(QLatin1String(key)))
        return fallback;
    bool v = false;
    if (!readBool(o_, key, &v))
        badArg(key, "must be true or false");
    return v;
}

Message RequestDispatcher::dispatch(const Message& request) const
{
    const auto it = handlers_.constFind(request.name);
    if (it == handlers_.constEnd())
        return Message::reply(request.id, status::NotImpl, {}, QStringLiteral("unknown request: %1").arg(request.name));
    try {
        // Args keeps a reference to request.body, so it must not outlive the request.
        const Args args(request.body);
        const Outcome out = (*it)(args);
        return Message::reply(request.id, out.status, out.result, out.message);
    } catch (const ArgumentError& e) {
        return Message::reply(request.id, status::InvalidArg, {}, e.message());
    } catch (const StatusError& e) {
        return Message::reply(request.id, e.status(), {}, e.message());
    } catch (const std::exception& e) {
        return Message::reply(request.id, status::Fail, {},
                              QStringLiteral("%1 failed: %2").arg(request.name, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        return Message::reply(request.id, status::Fail, {}, QStringLiteral("%1 failed").arg(request.name));
    }
}

} // namespace orval::protocol
