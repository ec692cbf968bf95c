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

#include <QSocketNotifier>
#include <QTimer>

#include <atomic>

namespace orval::platform {

using protocol::Message;

namespace {
std::atomic<int> g_requestTimeoutMs { protocol::kDefaultRequestTimeoutMs };
constexpr int kUnresponsiveTimeoutMs = 250;
} // namespace

void Session::setRequestTimeout(int ms)
{
    g_requestTimeoutMs = ms;
}

int Session::requestTimeout()
{
    return g_requestTimeoutMs;
}

qint64 handleOf(const QJsonObject& o, const char* key)
{
    qint64 v = 0;
    return protocol::readInt(o, key, &v) && v > 0 ? v : 0;
}

std::shared_ptr<Session> Session::open(const QString& socketPath, int handshakeTimeoutMs, QString* error,
                                       int* errorNumber)
{
    auto connection = protocol::FramedConnection::connectTo(socketPath, error, errorNumber);
    if (!connection)
        return nullptr;
    Message hello;
    if (!protocol::clientHandshake(*connection, QString::fromLatin1(protocol::kRoleDebugger), {},
                                   QString::fromLatin1(protocol::kRoleApplication), &hello, error,
                                   handshakeTimeoutMs))
        return nullptr;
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
    const int bound = unresponsive_ ? kUnresponsiveTimeoutMs : requestTimeout();
    const Message reply = requester_->call(op, args, bound);
    CallResult r { reply.status, reply.body, reply.message };
    if (reply.status == protocol::status::Timeout) {
        unresponsive_ = true;
    } else {
        unresponsive_ = false;
    }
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
    if (!requester_->pump()) {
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
