// Proxy of a stack frame of a stopped thread; also its expression context. Valid until
// the application resumes (the host then answers E_ORVAL_STALE).
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

class RemoteFrame : public ComObject<IDebugStackFrame, IDebugExpressionContext> {
public:
    RemoteFrame(std::shared_ptr<Session> session, qint64 id, qint64 thread, QString description, QString language,
                qint64 code);

    HRESULT GetCodeContext(ComPtr<IDebugCodeContext>* ppcc) override;
    HRESULT GetDescriptionString(bool fLong, QString* pbstrDescription) override;
    HRESULT GetLanguageString(bool fLong, QString* pbstrLanguage) override;
    HRESULT GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat) override;
    HRESULT GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp) override;

    HRESULT ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString& pstrDelimiter, DWORD dwFlags,
                              ComPtr<IDebugExpression>* ppe) override;
    HRESULT GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID) override;

private:
    std::shared_ptr<Session> session_;
    qint64 id_;
    qint64 thread_;
    QString description_;
    QString language_;
    qint64 code_;
};

} // namespace orval::platform
