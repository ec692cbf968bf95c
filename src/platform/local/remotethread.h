// Proxy of a host's script thread.
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

// The session's thread() cache makes at most one live proxy per host thread id; the destructor
// removes it from that cache.
class RemoteThread : public ComObject<IRemoteDebugApplicationThread> {
public:
    RemoteThread(std::shared_ptr<Session> session, qint64 id);
    ~RemoteThread() override;

    HRESULT GetSystemThreadId(DWORD* dwThreadId) override;
    HRESULT GetApplication(ComPtr<IRemoteDebugApplication>* pprda) override;
    HRESULT EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf) override;
    HRESULT GetDescription(QString* pbstrDescription, QString* pbstrState) override;
    HRESULT GetState(DWORD* pState) override;

    qint64 id() const { return id_; }
    const std::shared_ptr<Session>& session() const { return session_; }

    // The thread's top-level windows as the host reports them.
    struct Window {
        qint64 id;
        bool visible;
    };
    // Returns the host's failure status unchanged; see the definition for the empty and failure
    // cases.
    HRESULT windows(QList<Window>* out);

private:
    std::shared_ptr<Session> session_;
    qint64 id_;
    // Stays 0 until GetSystemThreadId first reads a value, then holds it for the proxy's lifetime.
    DWORD systemId_ = 0;
};

} // namespace orval::platform
