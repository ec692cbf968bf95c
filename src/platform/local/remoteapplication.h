// The debugger's proxy of one debuggable application (one script host process).
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

class RemoteApplication : public ComObject<IRemoteDebugApplication> {
public:
    explicit RemoteApplication(std::shared_ptr<Session> session);
    ~RemoteApplication() override;

    HRESULT ResumeFromBreakPoint(IRemoteDebugApplicationThread* prptFocus, BREAKRESUMEACTION bra,
                                 ERRORRESUMEACTION era) override;
    HRESULT CauseBreak() override;
    HRESULT ConnectDebugger(IApplicationDebugger* pad) override;
    HRESULT DisconnectDebugger() override;
    HRESULT GetDebugger(ComPtr<IApplicationDebugger>* pad) override;
    HRESULT QueryAlive() override;
    HRESULT EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat) override;
    HRESULT GetName(QString* pbstrName) override;
    HRESULT GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot) override;

    const std::shared_ptr<Session>& session() const { return session_; }
    // The host process's id, from its hello; 0 when it did not say.
    qint64 processId() const;
    // The exit code the host announced when its script ended; -1 while it runs, and for a
    // host that went away without saying (it died or was killed).
    int exitCode() const { return exitCode_; }
    // Whether another debugger started this host: such an application belongs to it.
    bool launchedByAnotherDebugger() const;
    // Asks the host whether its script waits for a debugger before it starts (bounded).
    bool waitingForDebugger() const;
    // Asks the host whether a debugger other than this one is connected (bounded).
    bool debuggedByAnother() const;
    // Lets a script that waits for a debugger start without one.
    HRESULT releaseWaiting();
    void setExitCode(int code) { exitCode_ = code; }

private:
    // app.info, asked once: the name, root node and threads do not change.
    bool loadInfo(HRESULT* hr);

    std::shared_ptr<Session> session_;
    bool infoLoaded_ = false;
    QString name_;
    qint64 rootNode_ = 0;
    QList<qint64> threads_;
    int exitCode_ = -1;
};

} // namespace orval::platform
