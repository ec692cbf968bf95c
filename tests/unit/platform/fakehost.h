// A small script host that speaks the debug protocol, for testing the debugger's side
// without a script engine: one document whose non-empty lines are its statements, one
// thread, a frame with a few locals while stopped, and knobs for the faults a real host
// can show (silence, death, odd replies).
#pragma once

#include "platform/protocol/dispatcher.h"
#include "platform/protocol/framedconnection.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class FakeHost {
public:
    static constexpr qint64 kRootNode = 1, kDocNode = 2, kDoc = 3, kThread = 7;
    static constexpr quint32 kSystemThreadId = 424242;

    FakeHost(QString directory, QString text);
    ~FakeHost();

    bool start();                  // listen on an app socket of the directory
    int announce(int waitMs = 2000); // to every debugger socket; returns the acks
    void announceRemoved();
    void kill();                   // vanish without a word (connections reset)

    QString socketPath() const { return socketPath_; }

    // Sends an event on every connection (or only the debugger's).
    void pushEvent(const QString& name, const QJsonObject& args, bool debuggerOnly = false);
    // Stops the "script" with a break event to the connected debugger.
    void breakNow(quint32 reason, const QJsonObject& error = {});

    std::atomic<bool> silent { false };       // requests get no reply
    std::atomic<int> replyDelayMs { 0 };
    // Lies: every node has two new children (a tree that never ends); the root claims
    // this many children; the document claims this many characters and has them.
    std::atomic<bool> endlessTree { false };
    std::atomic<int> claimedChildren { 0 };
    std::atomic<quint32> claimedChars { 0 };
    // Requests served with this op (not logged one by one while lying: too many).
    int served(const QString& op) const;
    // Called on the server thread before a request is served (tests inject events).
    std::function<void(const QString& op)> beforeServe;

    // What the host saw, in order.
    QStringList log() const;
    bool stopped() const;
    int disconnects() const;
    std::map<qint64, quint32> breakpoints() const;

private:
    struct Conn;
    void serve();
    void handle(Conn& c, const orval::protocol::Message& m);
    void setup();
    void resumeLocked(quint32 action);
    QJsonObject propRecord(qint64 id) const;
    qint64 stopHandle(int n) const { return 1000 * generation_ + n; }
    bool liveStopHandle(qint64 h) const { return stopped_ && h / 1000 == generation_ && h % 1000 >= 1 && h % 1000 <= 9; }

    QString directory_, text_, socketPath_;
    QList<QPair<quint32, quint32>> statements_; // start, length
    orval::protocol::LocalListener listener_;
    orval::protocol::RequestDispatcher dispatcher_;
    std::thread thread_;
    int wake_[2] = { -1, -1 };
    std::atomic<bool> quit_ { false };

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Conn>> conns_;
    Conn* debugger_ = nullptr;
    Conn* current_ = nullptr; // the connection being served (server thread)
    bool stopped_ = false;
    int generation_ = 1;
    bool evaluating_ = false;
    qint64 evalExpr_ = 0;
    Conn* evalConn_ = nullptr;
    QString evalText_;
    std::map<qint64, quint32> breakpoints_;
    QStringList log_;
    std::map<QString, int> served_;
    qint64 nextLieNode_ = 10000;
    int disconnects_ = 0;
    bool causeBreakPending_ = false;
};
