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

private:
    // app.info, asked once: the name, root node and threads do not change.
    bool loadInfo(HRESULT* hr);

    std::shared_ptr<Session> session_;
    bool infoLoaded_ = false;
    QString name_;
    qint64 rootNode_ = 0;
    QList<qint64> threads_;
};

} // namespace orval::platform
