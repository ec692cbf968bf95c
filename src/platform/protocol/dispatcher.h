// Serving requests: one handler per operation, and every failure (unknown operation,
// malformed argument, an exception in a handler) turned into a failed reply in one
// place, so that nothing a peer sends can take the server down.
#pragma once

#include "platform/protocol/message.h"
#include "platform/protocol/status.h"

#include <QHash>
#include <QJsonArray>

#include <exception>
#include <functional>

namespace orval::protocol {

// What a handler produces.
struct Outcome {
    qint32 status = status::Ok;
    QJsonObject result;
    QString message;

    static Outcome ok(const QJsonObject& result = {}) { return { status::Ok, result, {} }; }
    static Outcome fail(qint32 status, const QString& message = {}) { return { status, {}, message }; }
};

// Thrown by Args for a missing or malformed argument; becomes E_INVALIDARG.
class ArgumentError : public std::exception {
public:
    explicit ArgumentError(QString message)
        : message_(std::move(message))
    {
    }
    const char* what() const noexcept override { return "argument error"; }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Thrown by a handler for a failure with a status of its own (a stale handle, ...).
class StatusError : public std::exception {
public:
    StatusError(qint32 status, QString message)
        : status_(status)
        , message_(std::move(message))
    {
    }
    const char* what() const noexcept override { return "status error"; }
    qint32 status() const { return status_; }
    const QString& message() const { return message_; }

private:
    qint32 status_;
    QString message_;
};

// Typed, strict access to a request's arguments.
class Args {
public:
    explicit Args(const QJsonObject& o)
        : o_(o)
    {
    }
    qint64 integer(const char* key) const;
    qint64 integer(const char* key, qint64 fallback) const; // when absent
    // A handle: a whole number >= 1.
    qint64 handle(const char* key) const;
    quint32 uint32(const char* key) const;
    quint32 uint32(const char* key, quint32 fallback) const;
    QString string(const char* key) const;
    bool boolean(const char* key, bool fallback) const;
    const QJsonObject& object() const { return o_; }

private:
    const QJsonObject& o_;
};

class RequestDispatcher {
public:
    using Handler = std::function<Outcome(const Args& args)>;

    void add(const QString& op, Handler handler) { handlers_.insert(op, std::move(handler)); }
    bool has(const QString& op) const { return handlers_.contains(op); }

    // The reply to a request; never throws.
    Message dispatch(const Message& request) const;

private:
    QHash<QString, Handler> handlers_;
};

} // namespace orval::protocol
