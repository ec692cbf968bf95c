#include "platform/local/session.h"

#include "platform/local/hostwindows.h"
#include "platform/local/remoteapplication.h"
#include "platform/local/remotedocument.h"
#include "platform/local/remoteerror.h"
#include "platform/local/remoteexpression.h"
#include "platform/local/remotenode.h"
#include "platform/local/remotethread.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/status.h"
#include "platform/platform.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>

namespace orval::platform {

using protocol::Message;

namespace {
std::atomic<int> g_requestTimeoutMs { protocol::kDefaultRequestTimeoutMs };
constexpr int kUnresponsiveTimeoutMs = 250;

Session::Limits& CurrentLimits()
{
    static Session::Limits limits;
    return limits;
}

qint64 MonotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

void Session::setRequestTimeout(int ms)
{
    g_requestTimeoutMs = ms;
}

int Session::requestTimeout()
{
    return g_requestTimeoutMs;
}

void Session::setLimits(const Limits& limits)
{
    CurrentLimits() = limits;
}

Session::Limits Session::limits()
{
    return CurrentLimits();
}

QString Session::describe() const
{
    const QString name = helloName_.isEmpty() ? QStringLiteral("application") : helloName_;
    return hostPid_ ? QStringLiteral("%1 (process %2)").arg(name).arg(hostPid_) : name;
}

void Session::reportOnce(const QString& key, const QString& message)
{
    if (reported_.contains(key))
        return;
    reported_.insert(key);
    ReportPlatformMessage(message);
}

void Session::refill()
{
    const Limits& l = CurrentLimits();
    const qint64 now = MonotonicMs();
    if (lastRefillMs_ < 0) {
        eventTokens_ = l.eventBurst;
        waitTokensMs_ = l.waitBudgetMs;
    } else {
        const double seconds = double(now - lastRefillMs_) / 1000.0;
        eventTokens_ = qMin<double>(l.eventBurst, eventTokens_ + seconds * l.eventsPerSecond);
        waitTokensMs_ = qMin<double>(l.waitBudgetMs, waitTokensMs_ + double(now - lastRefillMs_) * l.waitRefillPercent / 100.0);
    }
    lastRefillMs_ = now;
}

bool Session::takeEventToken()
{
    refill();
    if (eventTokens_ < 1)
        return false;
    eventTokens_ -= 1;
    return true;
}

bool Session::admitsNode(qint64 id) const
{
    return nodeIds_.contains(id) || nodeIds_.size() < CurrentLimits().nodes;
}

bool Session::admitsDocumentText(quint64 chars)
{
    const quint32 limit = CurrentLimits().documentChars;
    if (chars <= limit)
        return true;
    reportOnce(QStringLiteral("text"),
               QStringLiteral("%1 has a document of %2 characters; the debugger takes at most %3 from one document.")
                   .arg(describe())
                   .arg(chars)
                   .arg(limit));
    return false;
}

void Session::cutOff(const QString& why)
{
    if (!isOpen())
        return;
    cutOff_ = true;
    reportOnce(QStringLiteral("cut"), QStringLiteral("%1 is no longer debugged: %2").arg(describe(), why));
    close();
}

qint64 handleOf(const QJsonObject& o, const char* key)
{
    qint64 v = 0;
    return protocol::readInt(o, key, &v) && v > 0 ? v : 0;
}

std::shared_ptr<Session> Session::open(const QString& socketPath, int handshakeTimeoutMs, QString* error,
                                       int* errorNumber)
{
    // One bound for the connect and the hello together.
    QElapsedTimer timer;
    timer.start();
    auto connection = protocol::FramedConnection::connectTo(socketPath, error, errorNumber, handshakeTimeoutMs);
    if (!connection)
        return nullptr;
    Message hello;
    const int left = int(qMax<qint64>(1, handshakeTimeoutMs - timer.elapsed()));
    if (!protocol::clientHandshake(*connection, QString::fromLatin1(protocol::kRoleDebugger), {},
                                   QString::fromLatin1(protocol::kRoleApplication), &hello, error, left)) {
        // A peer that took the connection but said nothing for the whole bound is as
        // unresponsive as one that never took it.
        if (errorNumber && timer.elapsed() >= handshakeTimeoutMs)
            *errorNumber = ETIMEDOUT;
        return nullptr;
    }
    std::shared_ptr<Session> s(new Session);
    s->socketPath_ = socketPath;
    s->hostPid_ = handleOf(hello.body, "pid");
    s->launchedBy_ = handleOf(hello.body, "launchedBy");
    s->helloName_ = hello.body.value(QStringLiteral("name")).toString();
    s->connection_ = std::move(connection);
    s->requester_ = std::make_unique<protocol::SyncRequester>(*s->connection_);
    s->notifier_ = std::make_unique<QSocketNotifier>(s->connection_->fd(), QSocketNotifier::Read);
    std::weak_ptr<Session> weak = s;
    QObject::connect(s->notifier_.get(), &QSocketNotifier::activated, s->notifier_.get(), [weak] {
        if (auto self = weak.lock())
            self->onReadable();
    });
    RegisterSession(s);
    // The hello's reply may have come with events behind it.
    if (s->connection_->hasMessage())
        s->onReadable();
    return s;
}

Session::~Session()
{
    if (connection_)
        connection_->close();
}

bool Session::isOpen() const
{
    return connection_ && connection_->isOpen();
}

CallResult Session::call(const QString& op, const QJsonObject& args)
{
    if (!isOpen())
        return { E_ORVAL_DISCONNECTED, {}, StatusMessage(E_ORVAL_DISCONNECTED) };
    // Keep ourselves alive: nothing runs during the wait, but the caller may hold the
    // last reference through an object this call is about to release.
    auto keep = shared_from_this();
    // A host that answers, but only just inside the bound, would hold the debugger for
    // as long as it likes: slow replies draw on a budget, and once it is spent calls wait
    // no longer than what has been refilled.
    refill();
    int bound = unresponsive_ ? kUnresponsiveTimeoutMs : requestTimeout();
    // A prompt reply is always affordable, so a host that recovers is heard again.
    const qint64 affordable = qMax<qint64>(0, qint64(waitTokensMs_)) + kSlowReplyMs;
    if (bound < 0 || bound > affordable)
        bound = int(affordable);
    if (op == QLatin1String("app.resume") || op == QLatin1String("app.connectDebugger")
        || op == QLatin1String("app.disconnectDebugger"))
        seenStopped_ = false;
    QElapsedTimer waited;
    waited.start();
    const Message reply = requester_->call(op, args, bound);
    // A reply costs what it took beyond a prompt one; no reply costs all of the wait.
    const bool timedOut = reply.status == protocol::status::Timeout;
    waitTokensMs_ -= timedOut ? waited.elapsed() : qMax<qint64>(0, waited.elapsed() - kSlowReplyMs);
    CallResult r { reply.status, reply.body, reply.message };
    if (reply.status == protocol::status::Timeout) {
        unresponsive_ = true;
        if (waitTokensMs_ <= 0)
            reportOnce(QStringLiteral("slow"),
                       QStringLiteral("%1 does not answer in time; it is treated as unresponsive.").arg(describe()));
    } else {
        unresponsive_ = false;
    }
    if (requester_->flooded())
        reportOnce(QStringLiteral("cut"), QStringLiteral("%1 is no longer debugged: it sends more than the debugger can take.")
                                              .arg(describe()));
    if (!connection_->isOpen())
        noteClosed();
    if (requester_->hasPending() || closedNoticed_)
        scheduleDelivery();
    return r;
}

void Session::close()
{
    if (connection_)
        connection_->close();
    noteClosed();
    scheduleDelivery();
}

void Session::onReadable()
{
    const bool open = requester_->pump();
    if (requester_->flooded())
        reportOnce(QStringLiteral("cut"), QStringLiteral("%1 is no longer debugged: it sends more than the debugger can take.")
                                              .arg(describe()));
    if (!open) {
        noteClosed();
        // No more reads: a closed socket stays readable forever.
        if (notifier_)
            notifier_->setEnabled(false);
    }
    if (requester_->hasPending() || closedNoticed_)
        scheduleDelivery();
}

void Session::noteClosed()
{
    closedNoticed_ = true;
    if (notifier_)
        notifier_->setEnabled(false);
}

void Session::scheduleDelivery()
{
    if (deliveryScheduled_ || !notifier_)
        return;
    deliveryScheduled_ = true;
    std::weak_ptr<Session> weak = weak_from_this();
    QTimer::singleShot(0, notifier_.get(), [weak] {
        if (auto self = weak.lock())
            self->deliver();
    });
}

void Session::deliver()
{
    auto keep = shared_from_this();
    deliveryScheduled_ = false;
    Message m;
    // One event at a time from the front of the queue: a sink that waits (an evaluation
    // pumping messages) may get later events delivered inside its call, still in order.
    while (requester_->takePending(&m)) {
        if (m.kind == Message::Kind::Event) {
            unresponsive_ = false;
            if (closedNoticed_)
                continue; // cut off: nothing more of it reaches the sinks
            // Breaks and completions answer the debugger's own resumes and evaluations (a
            // break without a resume before it is dropped); every other event is the
            // host's own doing and draws on the budget.
            const bool answered = m.name == QLatin1String("break") || m.name == QLatin1String("expr.complete");
            if (!answered && !takeEventToken()) {
                cutOff(QStringLiteral("it sends more events than the debugger can take."));
                continue;
            }
            try {
                dispatchEvent(m);
            } catch (...) {
                // A failing sink must not break the session.
            }
        }
    }
    if (closedNoticed_ && !closedHandled_) {
        closedHandled_ = true;
        // Evaluations in flight will never complete on their own.
        const auto pending = expressions_.values();
        for (RemoteExpression* e : pending) {
            ComPtr<RemoteExpression> hold(e);
            hold->completeLocally(E_ORVAL_DISCONNECTED, StatusMessage(E_ORVAL_DISCONNECTED));
        }
        // No break can come any more; let go of the sink.
        debugger = nullptr;
        if (auto handler = std::move(onClosed)) {
            onClosed = nullptr;
            handler();
        }
    }
}

void Session::dispatchEvent(const Message& event)
{
    const QJsonObject& a = event.body;
    const QString& name = event.name;
    if (name == QLatin1String("break")) {
        ComPtr<IApplicationDebugger> sink = debugger;
        const qint64 threadId = handleOf(a, "thread");
        quint32 reason = 0;
        if (!sink || !threadId || !protocol::readUInt32(a, "reason", &reason))
            return;
        // A host stops once until it is resumed; a second break before that is not a
        // stop the debugger could act on.
        if (seenStopped_)
            return;
        seenStopped_ = true;
        lastBreakThread = threadId;
        ComPtr<RemoteThread> t = thread(threadId);
        ComPtr<IActiveScriptErrorDebug> error;
        if (reason == BREAKREASON_ERROR)
            error = MakeCom<RemoteScriptError>(shared_from_this(), threadId, a.value(QStringLiteral("error")).toObject());
        sink->onHandleBreakPoint(t.get(), reason, error.get());
    } else if (name == QLatin1String("expr.complete")) {
        if (RemoteExpression* e = expressions_.value(handleOf(a, "expr"))) {
            ComPtr<RemoteExpression> hold(e);
            hold->complete(a);
        }
    } else if (name == QLatin1String("node.added") || name == QLatin1String("node.removed")) {
        RemoteNode* parent = nodes_.value(handleOf(a, "parent"));
        const qint64 childId = handleOf(a, "node");
        if (!parent || !childId)
            return;
        ComPtr<RemoteNode> holdParent(parent);
        ComPtr<RemoteNode> child = node(childId);
        if (!child)
            return; // past what the debugger takes from one application
        if (name == QLatin1String("node.added"))
            holdParent->fireAddChild(child.get());
        else
            holdParent->fireRemoveChild(child.get());
    } else if (name == QLatin1String("doc.textChanged")) {
        RemoteDocument* doc = documents_.value(handleOf(a, "doc"));
        quint32 pos = 0, len = 0;
        if (!doc || !protocol::readUInt32(a, "position", &pos) || !protocol::readUInt32(a, "length", &len))
            return;
        ComPtr<RemoteDocument> hold(doc);
        hold->fireTextChanged(a.value(QStringLiteral("change")).toString(), pos, len);
    } else if (name == QLatin1String("output")) {
        if (ComPtr<IApplicationDebugger> sink = debugger)
            sink->onDebugOutput(a.value(QStringLiteral("text")).toString());
    }
}

ComPtr<RemoteNode> Session::node(qint64 id)
{
    if (id <= 0)
        return {};
    if (RemoteNode* p = nodes_.value(id))
        return ComPtr<RemoteNode>(p);
    if (!admitsNode(id)) {
        reportOnce(QStringLiteral("nodes"),
                   QStringLiteral("%1 has more than %2 documents; the debugger does not follow the others.")
                       .arg(describe())
                       .arg(CurrentLimits().nodes));
        return {};
    }
    nodeIds_.insert(id);
    auto p = MakeCom<RemoteNode>(shared_from_this(), id);
    nodes_.insert(id, p.get());
    return p;
}

ComPtr<RemoteDocument> Session::document(qint64 id)
{
    if (id <= 0)
        return {};
    if (RemoteDocument* p = documents_.value(id))
        return ComPtr<RemoteDocument>(p);
    auto p = MakeCom<RemoteDocument>(shared_from_this(), id);
    documents_.insert(id, p.get());
    return p;
}

ComPtr<RemoteThread> Session::thread(qint64 id)
{
    if (id <= 0)
        return {};
    if (RemoteThread* p = threads_.value(id))
        return ComPtr<RemoteThread>(p);
    auto p = MakeCom<RemoteThread>(shared_from_this(), id);
    threads_.insert(id, p.get());
    return p;
}

void Session::forgetNode(qint64 id, RemoteNode* p)
{
    if (nodes_.value(id) == p)
        nodes_.remove(id);
}

void Session::forgetDocument(qint64 id, RemoteDocument* p)
{
    if (documents_.value(id) == p)
        documents_.remove(id);
}

void Session::forgetThread(qint64 id, RemoteThread* p)
{
    if (threads_.value(id) == p)
        threads_.remove(id);
}

void Session::forgetExpression(qint64 id, RemoteExpression* p)
{
    if (expressions_.value(id) == p)
        expressions_.remove(id);
}

RemoteThread* Session::findThreadBySystemId(DWORD systemId)
{
    for (RemoteThread* t : std::as_const(threads_)) {
        DWORD id = 0;
        if (SUCCEEDED(t->GetSystemThreadId(&id)) && id == systemId)
            return t;
    }
    return nullptr;
}

} // namespace orval::platform
