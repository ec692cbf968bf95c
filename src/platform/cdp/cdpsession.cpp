/*
 * Wraps one DevTools protocol WebSocket connection and offers blocking and callback requests.
 * call() sends a message with a fresh id and spins a nested event loop until received() fills its
 * slot, the socket drops or the timeout passes; post() registers a callback instead. Events,
 * posted replies and the close notice are queued and handed out by deliver() from a zero-delay
 * timer, never while a call() waits, so no handler runs in the middle of a caller's request.
 * onClosed runs once, after the queue is drained. A session must be owned by a shared_ptr, since
 * its handlers use shared_from_this and weak_from_this.
 */
#include "platform/cdp/cdpsession.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QWebSocket>

#include <atomic>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace orval::platform::cdp {

namespace {
// This timeout is shared by every session, and being atomic, it is read and written without a
// lock.
std::atomic<int> g_requestTimeoutMs { 5000 };
// After a call timed out the peer is presumed stuck: a short bound until it is heard from.
constexpr int kUnresponsiveTimeoutMs = 250;
// The peer may hold back the second half of an answer until the first is acknowledged;
// acknowledging at once instead of some 40 ms later keeps a request a fraction of a
// millisecond. Linux resets the mode now and then, so it is set again after each read.
void QuickAck(QTcpSocket* tcp)
{
#ifdef TCP_QUICKACK
    const int one = 1;
    // The descriptor is -1 while no socket exists, and setting the option is skipped then.
    if (tcp->socketDescriptor() >= 0)
        ::setsockopt(int(tcp->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
    Q_UNUSED(tcp);
#endif
}

} // namespace

void CdpSession::setRequestTimeout(int ms)
{
    g_requestTimeoutMs = ms;
}

int CdpSession::requestTimeout()
{
    return g_requestTimeoutMs;
}

CdpResult ResultOf(const QJsonObject& message)
{
    CdpResult r;
    const QJsonValue error = message.value(QStringLiteral("error"));
    // An error object gives E_FAIL with its message capped at 4096 characters. Otherwise the
    // result is the "result" object, empty when it is missing.
    if (error.isObject()) {
        r.hr = E_FAIL;
        r.message = error.toObject().value(QStringLiteral("message")).toString().left(4096);
        return r;
    }
    r.result = message.value(QStringLiteral("result")).toObject();
    return r;
}

CdpSession::CdpSession()
    : socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    // The peer decides message sizes, so incoming messages and frames are capped.
    socket_->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    socket_->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
}

CdpSession::~CdpSession()
{
    onEvent = nullptr;
    onClosed = nullptr;
    socket_->disconnect(this);
    // Callbacks and socket signals are cut before abort, so the disconnect it causes reaches
    // neither handlers nor a half-destroyed session.
    socket_->abort();
}

std::shared_ptr<CdpSession> CdpSession::connect(const QUrl& address, std::function<void(bool)> onOpened)
{
    std::shared_ptr<CdpSession> s(new CdpSession);
    s->onOpened_ = std::move(onOpened);
    CdpSession* raw = s.get();
    QObject::connect(s->socket_, &QWebSocket::textMessageReceived, raw, [raw](const QString& text) { raw->received(text); });
    QObject::connect(s->socket_, &QWebSocket::connected, raw, [raw] {
        // keep holds the session alive through the handler, even if a callback drops the last
        // outside owner.
        auto keep = raw->shared_from_this();
        // Requests are small and each waits for its answer: without this, Nagle's
        // algorithm and the peer's delayed acknowledgement add some 40 ms to every one.
        for (QTcpSocket* tcp : raw->socket_->findChildren<QTcpSocket*>()) {
            tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(tcp, &QTcpSocket::readyRead, raw, [tcp] { QuickAck(tcp); });
            QuickAck(tcp);
        }
        // Not from inside the socket's own signal: it reads nothing more until that returns,
        // and the opener's first calls wait for answers.
        std::weak_ptr<CdpSession> weak = raw->weak_from_this();
        // A session released before the timer fires gets no callback. Moving onOpened_ out makes
        // it run at most once, and it reports the state at that moment, so a drop in between gives
        // false.
        QTimer::singleShot(0, raw, [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (auto f = std::move(self->onOpened_))
                f(self->isOpen());
        });
    });
    QObject::connect(s->socket_, &QWebSocket::disconnected, raw, [raw] {
        auto keep = raw->shared_from_this();
        raw->noteClosed();
        // A connection that closes or is refused before opening reports false here. A later open
        // callback then finds onOpened_ empty.
        if (auto f = std::move(raw->onOpened_))
            f(false);
    });
    s->socket_->open(address);
    return s;
}

bool CdpSession::isOpen() const
{
    // Once closed_ is set, the session counts as closed even while the socket still reports
    // connected.
    return !closed_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void CdpSession::received(const QString& text)
{
    if (qEnvironmentVariableIsSet("ORVAL_CDP_TRACE"))
        qWarning("%s <- %s", qPrintable(QTime::currentTime().toString("ss.zzz")), qPrintable(text.left(300)));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject m = doc.object();
    const QJsonValue idValue = m.value(QStringLiteral("id"));
    if (idValue.isDouble()) {
        // Ids travel as JSON numbers, hence the conversion from double.
        const qint64 id = qint64(idValue.toDouble());
        // Any answer, even a late one, ends the short timeout that follows a timed-out call.
        unresponsive_ = false;
        if (auto it = waiting_.find(id); it != waiting_.end()) {
            *it->slot = ResultOf(m);
            QEventLoop* loop = it->loop;
            waiting_.erase(it);
            if (loop)
                loop->quit();
            // The answer to an id nobody waits for, such as a call that already timed out, is
            // dropped.
            return;
        }
        if (auto it = posted_.find(id); it != posted_.end()) {
            Item item;
            item.isReply = true;
            item.onReply = std::move(*it);
            item.reply = ResultOf(m);
            posted_.erase(it);
            queue_.push_back(std::move(item));
            scheduleDelivery();
        }
        return;
    }
    const QString method = m.value(QStringLiteral("method")).toString();
    if (method.isEmpty())
        return;
    // The cap counts queued replies as well as events.
    if (qsizetype(queue_.size()) >= kMaxQueued) {
        // A peer that floods faster than the debugger can follow is cut off.
        close();
        return;
    }
    Item item;
    item.method = method;
    item.params = m.value(QStringLiteral("params")).toObject();
    queue_.push_back(std::move(item));
    scheduleDelivery();
}

CdpResult CdpSession::call(const QString& method, const QJsonObject& params)
{
    if (!isOpen())
        return { E_ORVAL_DISCONNECTED, {}, QStringLiteral("The debuggee is gone") };
    auto keep = shared_from_this();
    const qint64 id = nextId_++;
    // A wait that neither ends in an answer nor a disconnect reports this timeout.
    CdpResult reply { E_ORVAL_TIMEOUT, {}, QStringLiteral("No answer in time") };
    CdpResult slot;
    QEventLoop loop;
    // waiting_ points at this frame's locals, so the entry is removed before returning, answered
    // or not.
    waiting_.insert(id, { &slot, &loop });
    QJsonObject m { { "id", double(id) }, { "method", method }, { "params", params } };
    if (qEnvironmentVariableIsSet("ORVAL_CDP_TRACE"))
        qWarning("%s -> %s", qPrintable(QTime::currentTime().toString("ss.zzz")), qPrintable(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))));
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
    // inCall_ keeps deliver() from running handlers while this call waits.
    ++inCall_;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto c2 = QObject::connect(socket_, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    // For example, after one call timed out, the next waits only 250 ms until the peer is heard
    // from again.
    timer.start(unresponsive_ ? kUnresponsiveTimeoutMs : requestTimeout());
    // quit() on a loop not yet running is lost, so the loop is skipped when the answer already
    // came or the socket already closed.
    if (waiting_.contains(id) && isOpen())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(c2);
    --inCall_;
    const bool answered = !waiting_.contains(id);
    waiting_.remove(id);
    if (answered) {
        reply = slot;
    } else if (!isOpen()) {
        reply = { E_ORVAL_DISCONNECTED, {}, QStringLiteral("The debuggee is gone") };
    } else {
        unresponsive_ = true;
    }
    // deliver() returned early while this call waited, so it is scheduled again here.
    if (!queue_.empty() || closed_)
        scheduleDelivery();
    return reply;
}

void CdpSession::post(const QString& method, const QJsonObject& params, std::function<void(const CdpResult&)> onReply)
{
    const qint64 id = nextId_++;
    // On a closed session the failure is queued rather than called at once, so onReply never runs
    // before post() returns.
    if (!isOpen()) {
        if (onReply) {
            Item item;
            item.isReply = true;
            item.onReply = std::move(onReply);
            item.reply = { E_ORVAL_DISCONNECTED, {}, QStringLiteral("The debuggee is gone") };
            queue_.push_back(std::move(item));
            scheduleDelivery();
        }
        return;
    }
    // Without onReply nothing is kept, and received() drops the answer.
    if (onReply)
        posted_.insert(id, std::move(onReply));
    QJsonObject m { { "id", double(id) }, { "method", method }, { "params", params } };
    if (qEnvironmentVariableIsSet("ORVAL_CDP_TRACE"))
        qWarning("=> %s", qPrintable(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))));
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
}

void CdpSession::close()
{
    // Marking the session closed before abort fails the pending posts, and makes the noteClosed
    // from the disconnected signal a no-op.
    noteClosed();
    socket_->abort();
}

void CdpSession::noteClosed()
{
    // Only the first close queues failures; later calls change nothing.
    if (closed_)
        return;
    closed_ = true;
    // Replies that will never come end their callers' waits as failures.
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        Item item;
        item.isReply = true;
        item.onReply = std::move(*it);
        item.reply = { E_ORVAL_DISCONNECTED, {}, QStringLiteral("The debuggee is gone") };
        queue_.push_back(std::move(item));
    }
    posted_.clear();
    // The failures are delivered before onClosed, since deliver() drains the queue first.
    scheduleDelivery();
}

void CdpSession::scheduleDelivery()
{
    // At most one delivery timer is pending; deliver() clears the flag as it starts.
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    std::weak_ptr<CdpSession> weak = weak_from_this();
    QTimer::singleShot(0, this, [weak] {
        if (auto self = weak.lock())
            self->deliver();
    });
}

void CdpSession::deliver()
{
    deliveryScheduled_ = false;
    // Inside one of our own calls: wait until it returned; it schedules us again.
    if (inCall_ > 0)
        return;
    auto keep = shared_from_this();
    while (!queue_.empty()) {
        if (inCall_ > 0)
            return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        // Exceptions from a handler are swallowed, so the items after it are still delivered.
        try {
            if (item.isReply) {
                if (item.onReply)
                    item.onReply(item.reply);
            } else if (onEvent) {
                onEvent(item.method, item.params);
            }
        } catch (...) {
            // A failing handler must not break the session.
        }
    }
    // onClosed runs at most once and is cleared before it runs, and only after every queued reply
    // and event is handed out.
    if (closed_ && !closedHandled_) {
        closedHandled_ = true;
        if (auto f = std::move(onClosed)) {
            onClosed = nullptr;
            f();
        }
    }
}

} // namespace orval::platform::cdp
