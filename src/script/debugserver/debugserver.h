#pragma once
// The debug server of a script host: makes one script application debuggable over the
// machine debug manager directory. It serves the debug protocol on its own thread and hands
// everything that touches script state to the interpreter thread, which, while the script
// is stopped, runs a work queue inside DebugListener::onBreak until a debugger resumes it.
//
// One application per host process: a root node and one child node per document (the
// script file, then code compiled at run time). Breaks go only to the connected debugger;
// without one the script runs on.

#include "script/runtime/debugcontroller.h"
#include "script/runtime/scriptengine.h"

#include <QString>
#include <functional>
#include <memory>

namespace orval::script {

class DebugServerCore;

class DebugServer final : public DebugListener {
public:
    struct Options {
        QString applicationName; // what the running-scripts list shows for the application
        QString rootNodeName;    // the root node's name
        // Publish and announce only when an error is about to go unhandled, then wait up
        // to jitWaitMs for a debugger to attach (just-in-time debugging).
        bool justInTime = false;
        int jitWaitMs = 20000;
        // Called (interpreter thread) when an error is offered just in time, before the wait.
        std::function<void()> onJustInTimeOffer;
        int announceWaitMs = 2000; // bound of each debugger's acknowledgement
        // The host stops at the first statement once a debugger connects (//X): until that
        // stop has come, the script thread counts as stopped, so a debugger that attaches
        // knows a break is on its way.
        bool breakFirst = false;
        qint64 launchedBy = 0;     // process id of the debugger that started this host, 0 for none
    };

    // Installs itself as the engine's debug listener. The engine must outlive the server.
    DebugServer(ScriptEngine& engine, Options options);
    ~DebugServer() override;

    // Adds a document the host compiled (the script file). Interpreter thread.
    void addDocument(Document* document);

    // Starts the server thread, publishes the socket and announces the application to the
    // running debuggers, waiting for each acknowledgement (bounded). Returns false with a
    // message when the directory or the socket cannot be used. Interpreter thread.
    bool publish(QString* error = nullptr);

    // Waits until a debugger connects or the time passes; true when one is connected.
    bool waitForDebugger(int timeoutMs);

    // Tells the debuggers that ask that the script waits for one of them before it starts.
    void setWaiting(bool waiting);

    // Makes the script stop at its next statement once a debugger is connected.
    void breakAtNextStatement();

    bool debuggerConnected() const;
    // True while the script is stopped in a break (for time limits that leave that time out).
    bool stopped() const;

    // Ends a stop in a debugger as the debugger's Abort would, so that a host that is
    // asked to end (a signal) is not held by it. Any thread.
    void abortStop();

    // Ends publishing: removes the socket, tells the debuggers the application is gone,
    // closes every connection. Called at the end of the script with its exit code, which the
    // debuggers are told; also done by the destructor (without a code).
    void shutdown(int exitCode = -1);

    // True when a debugger runs for this user (a live socket in the machine debug manager
    // directory): just-in-time debugging is only worth its cost then.
    static bool debuggerRunning();

    // The path of the published socket (empty before publish()).
    QString socketPath() const;

    ResumeAction onBreak(const BreakInfo& info) override;
    void onDocumentAdded(Document* document) override;

private:
    ScriptEngine& engine_;
    Options options_;
    std::unique_ptr<DebugServerCore> core_;
};

} // namespace orval::script
