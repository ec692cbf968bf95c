// One debugging connection to one script host, on the debugger's UI thread.
//
// Calls are synchronous with a time bound. Events the host pushes are queued in arrival
// order, also those that arrive while a call waits for its reply, and are delivered one
// by one from the Qt event loop, never from inside a call. The proxies of the host's
// objects share the session; it keeps the identity caches that make the same host
// object always the same proxy (the engine compares documents by pointer).
#pragma once

#include "platform/activdbg.h"
#include "platform/protocol/framedconnection.h"
#include "platform/protocol/syncrequester.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace orval::platform {

class RemoteApplication;
class RemoteDocument;
class RemoteExpression;
class RemoteNode;
class RemoteThread;

struct CallResult {
    HRESULT hr = S_OK;
    QJsonObject result;
    QString message;
    bool ok() const { return SUCCEEDED(hr); }
};

class Session : public std::enable_shared_from_this<Session> {
public:
    // Connects to an application socket and says hello; null with a reason on failure
    // (nobody listening, another user, another protocol version, no answer in time).
    static std::shared_ptr<Session> open(const QString& socketPath, int handshakeTimeoutMs, QString* error,
                                         int* errorNumber = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& socketPath() const { return socketPath_; }
    qint64 hostPid() const { return hostPid_; }
    // The process id of the debugger that started the host, from its hello; 0 for none.
    qint64 launchedBy() const { return launchedBy_; }
    const QString& helloName() const { return helloName_; }
    bool isOpen() const;

    CallResult call(const QString& op, const QJsonObject& args = {});
    // Closes the connection; calls fail from now on and the closed handler runs.
    void close();

    // Identity caches: the one live proxy of a host object, made when missing.
    ComPtr<RemoteNode> node(qint64 id);
    ComPtr<RemoteDocument> document(qint64 id);
    ComPtr<RemoteThread> thread(qint64 id);
    void forgetNode(qint64 id, RemoteNode* p);
    void forgetDocument(qint64 id, RemoteDocument* p);
    void forgetThread(qint64 id, RemoteThread* p);
    void registerExpression(qint64 id, RemoteExpression* p) { expressions_.insert(id, p); }
    void forgetExpression(qint64 id, RemoteExpression* p);
    RemoteThread* findThreadBySystemId(DWORD systemId);

    // The application's debugger sink, while this debugger is connected.
    ComPtr<IApplicationDebugger> debugger;
    // The application object (not owned; it clears this when it goes).
    RemoteApplication* application = nullptr;
    // The thread of the last break, for a resume without a thread.
    qint64 lastBreakThread = 0;
    // Runs once, from the event loop, after the connection closed and every event that
    // came before was delivered.
    std::function<void()> onClosed;

    // Bound of each call; the default is kDefaultRequestTimeoutMs.
    static void setRequestTimeout(int ms);
    static int requestTimeout();

    // What the debugger takes from one application at most. Past a limit the session
    // refuses the excess (nodes, text), treats the application as unresponsive (wait
    // time) or cuts it off (events), and says so once through ReportPlatformMessage.
    struct Limits {
        int nodes = 10000;                  // distinct nodes (documents) followed
        quint32 documentChars = 16u << 20;  // text of one document, UTF-16 units
        int eventBurst = 20000;             // events delivered to sinks in one burst...
        int eventsPerSecond = 2000;         // ...and sustained
        int waitBudgetMs = 5000;            // time spent waiting beyond kSlowReplyMs...
        int waitRefillPercent = 25;         // ...refilled at this share of wall time
    };
    // A reply within this time costs nothing of the wait budget.
    static constexpr int kSlowReplyMs = 250;
    static void setLimits(const Limits& limits);
    static Limits limits();

    // A proxy of a new node is refused past the node limit.
    bool admitsNode(qint64 id) const;
    // The text limit of one document; reports the refusal once.
    bool admitsDocumentText(quint64 chars);
    // Cuts the application off: reports why, closes the connection; the closed handler
    // runs as for a host that went away.
    void cutOff(const QString& why);
    // How the application is named in messages.
    QString describe() const;
    // Whether the connection ended because the application was cut off.
    bool wasCutOff() const { return cutOff_ || requester_->flooded(); }

private:
    Session() = default;
    void onReadable();
    void scheduleDelivery();
    void deliver();
    void dispatchEvent(const protocol::Message& event);
    void noteClosed();

    QString socketPath_;
    qint64 hostPid_ = 0;
    qint64 launchedBy_ = 0;
    QString helloName_;
    std::unique_ptr<protocol::FramedConnection> connection_;
    std::unique_ptr<protocol::SyncRequester> requester_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool deliveryScheduled_ = false;
    bool closedNoticed_ = false;
    bool closedHandled_ = false;
    // After a call timed out the host is presumed stuck: further calls get a short bound
    // until the host is heard from again, so a frozen host cannot freeze the debugger
    // for the sum of many full time-outs.
    bool unresponsive_ = false;
    // The application was seen stopped (a break delivered, no resume asked since): a
    // second break without a resume between is a lie and is dropped.
    bool seenStopped_ = false;
    bool cutOff_ = false;
    // Budgets, as token buckets refilled with the time since they were last looked at.
    double eventTokens_ = -1;
    double waitTokensMs_ = -1;
    qint64 lastRefillMs_ = -1;
    QSet<QString> reported_;
    QSet<qint64> nodeIds_; // every node id a proxy was made for
    void refill();
    bool takeEventToken();
    void reportOnce(const QString& key, const QString& message);

    QHash<qint64, RemoteNode*> nodes_;
    QHash<qint64, RemoteDocument*> documents_;
    QHash<qint64, RemoteThread*> threads_;
    QHash<qint64, RemoteExpression*> expressions_;
};

// Handle field of a reply, 0 when missing or malformed.
qint64 handleOf(const QJsonObject& o, const char* key);

} // namespace orval::platform
