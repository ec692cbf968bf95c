#pragma once
// The inside of DebugServer. Three parties share it:
//  - the interpreter thread: onBreak/documentAdded, and the work of requests that touch
//    script state (run by BreakLoop while the script is stopped);
//  - the server thread: accepts connections, reads requests and answers everything that
//    does not touch script state (documents, code contexts, breakpoints, causeBreak,
//    resume, the frame list of the current stop);
//  - whoever publishes and shuts down (the host, on the interpreter thread).
// Script objects (frames, properties) are only ever touched on the interpreter thread;
// the server thread sees plain data under `mutex_`.

#include "script/debugserver/breakloop.h"
#include "script/debugserver/debugserver.h"
#include "script/debugserver/documenttree.h"

#include "platform/protocol/dispatcher.h"
#include "platform/protocol/framedconnection.h"

#include <QJsonObject>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orval::script {

class DebugServerCore {
public:
    DebugServerCore(ScriptEngine& engine, const DebugServer::Options& options);
    ~DebugServerCore();

    void addDocument(Document* document);
    bool publish(QString* error);
    bool waitForDebugger(int timeoutMs);
    void breakAtNextStatement();
    bool debuggerConnected() const;
    bool stopped() const { return loop_.stopped(); }
    void abortStop();
    void shutdown(int exitCode = -1);
    void setWaiting(bool waiting) { waiting_ = waiting; }
    QString socketPath() const { return socketPath_; }

    ResumeAction onBreak(const BreakInfo& info);

private:
    struct Connection {
        std::shared_ptr<protocol::FramedConnection> link;
        qint64 helloDeadline = 0; // ms since the server's clock started; 0 once greeted
        bool greeted = false;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    struct FrameRecord {
        qint64 handle = 0;
        QString description, language;
        qint64 code = 0;
    };

    enum class ExprState { Parsed, Running, Done };
    struct Expression {
        qint64 frame = 0;
        QString text;
        unsigned flags = 0;
        int radix = 10;
        ExprState state = ExprState::Parsed;
        bool abortRequested = false;
    };

    struct PropertyEntry {
        Ref<DebugProperty> property;
        qint64 frame = 0; // the frame whose scope reaches the property again
    };

    // --- server thread ---
    void serve();
    void acceptPending();
    void readFrom(const ConnectionPtr& c);
    void greet(const ConnectionPtr& c, const protocol::Message& hello);
    void handleRequest(const ConnectionPtr& c, const protocol::Message& request);
    void drop(const ConnectionPtr& c);
    void debuggerGone();
    void broadcast(const protocol::Message& event, bool fromScript);
    // Sends with a bound that depends on who waits for whom: the script waits only on its
    // debugger, and the server thread never long on anyone. A peer that does not take the
    // message in time loses its connection.
    bool sendTo(const ConnectionPtr& c, const protocol::Message& m, bool fromScript);
    void wake();

    // --- requests (requests.cpp) ---
    void registerServerOps();
    void registerStopOps();
    protocol::Outcome resume(const protocol::Args& args);
    protocol::Outcome evaluateStart(qint64 handle);

    // --- interpreter thread, inside a stop ---
    void buildFrames();
    void endStop();
    void runEvaluation(qint64 handle, const ConnectionPtr& starter);
    QJsonObject propertyRecord(qint64 handle, DebugProperty& property, int radix);
    qint64 registerProperty(const Ref<DebugProperty>& property, qint64 frame);
    QJsonObject errorObject(const BreakInfo& info) const;
    void offerJustInTime();

    qint64 newHandle() { return nextHandle_.fetch_add(1); }
    ConnectionPtr debuggerConnection() const;
    bool isDebugger(const ConnectionPtr& c) const;
    void clearBreakpoints();

    ScriptEngine& engine_;
    DebugController& controller_;
    DebugServer::Options options_;
    DocumentTree documents_;
    BreakLoop loop_;
    qint64 systemThreadId_ = 0;

    protocol::LocalListener listener_;
    QString directory_;
    QString socketPath_;
    bool published_ = false;
    int acknowledged_ = 0; // debuggers that answered this application's announcement
    std::thread serverThread_;
    std::atomic<bool> quit_{false};
    qint64 acceptPausedUntil_ = 0; // server thread: out of descriptors, accept later
    std::atomic<bool> waiting_{false};   // the script does not start before a debugger connects
    bool released_ = false;              // a debugger let the waiting script start without one
    int wakePipe_[2] = {-1, -1};

    mutable std::mutex mutex_;
    std::condition_variable debuggerChanged_;
    std::vector<ConnectionPtr> connections_; // server thread only
    ConnectionPtr debugger_;
    std::vector<FrameRecord> frames_;
    std::map<qint64, Expression> expressions_;
    bool evaluationRunning_ = false;

    // Interpreter thread only.
    std::map<qint64, Ref<StackFrame>> frameObjects_;
    std::map<qint64, PropertyEntry> properties_;
    ConnectionPtr stopRequester_; // the connection whose request the stop work answers
    bool jitOffered_ = false;
    std::atomic<bool> firstStopSeen_{false};

    protocol::RequestDispatcher serverOps_;
    protocol::RequestDispatcher stopOps_;
    ConnectionPtr current_; // server thread: the connection whose request is being served

    std::atomic<qint64> nextHandle_{1};
};

} // namespace orval::script
