// One Chrome DevTools Protocol connection to one debuggee (a Node.js process or a page),
// on the debugger's UI thread.
//
// Calls wait for their reply with a time bound, in a local event loop that leaves user
// input alone. Everything the peer pushes (events, and the replies of calls sent without
// waiting) is queued in arrival order and delivered from the Qt event loop, never from
// inside a call of this session, so a proxy is never re-entered in the middle of its own
// request. Counts and sizes that come from the peer are capped here or where they are read.
#pragma once

#include "platform/activdbg.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

class QEventLoop;
class QWebSocket;

namespace orval::platform::cdp {

class CdpApplication;
class CdpDocument;
class CdpExpression;

struct CdpResult {
    HRESULT hr = S_OK;
    QJsonObject result;
    QString message;
    bool ok() const { return SUCCEEDED(hr); }
};

class CdpSession : public QObject, public std::enable_shared_from_this<CdpSession> {
public:
    // Starts connecting; onOpened runs from the event loop once the socket is open (true)
    // or could not be opened (false).
    static std::shared_ptr<CdpSession> connect(const QUrl& address, std::function<void(bool)> onOpened);
    ~CdpSession() override;

    bool isOpen() const;
    CdpResult call(const QString& method, const QJsonObject& params = {});
    // Sends without waiting; onReply runs later from the event loop, in order with events.
    void post(const QString& method, const QJsonObject& params, std::function<void(const CdpResult&)> onReply = {});
    void close();

    // Every event, delivered one by one from the event loop.
    std::function<void(const QString& method, const QJsonObject& params)> onEvent;
    // Runs once, after every event that arrived before the connection closed.
    std::function<void()> onClosed;

    static void setRequestTimeout(int ms);
    static int requestTimeout();

    // Bounds on what a peer may send.
    static constexpr qint64 kMaxMessageBytes = 64ll << 20;
    static constexpr qsizetype kMaxQueued = 200000;

private:
    CdpSession();
    void received(const QString& text);
    void scheduleDelivery();
    void deliver();
    void noteClosed();

    struct Item {
        bool isReply = false;
        QString method;
        QJsonObject params;
        std::function<void(const CdpResult&)> onReply;
        CdpResult reply;
    };

    QWebSocket* socket_ = nullptr;
    qint64 nextId_ = 1;
    int inCall_ = 0;
    bool deliveryScheduled_ = false;
    bool closed_ = false;
    bool closedHandled_ = false;
    bool unresponsive_ = false;
    // Calls waiting for their reply, by request id: where the reply goes and the loop the
    // call waits in (calls may nest; each is woken by its own reply).
    struct Waiting {
        CdpResult* slot;
        QEventLoop* loop;
    };
    QHash<qint64, Waiting> waiting_;
    QHash<qint64, std::function<void(const CdpResult&)>> posted_;
    std::deque<Item> queue_;
    std::function<void(bool)> onOpened_;
};

// Decodes a reply's error object.
CdpResult ResultOf(const QJsonObject& message);

} // namespace orval::platform::cdp
