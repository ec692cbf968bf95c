// The script error of an error break, as the break event described it.
#pragma once

#include "platform/local/session.h"

namespace orval::platform {

class RemoteScriptError : public ComObject<IActiveScriptErrorDebug> {
public:
    RemoteScriptError(std::shared_ptr<Session> session, qint64 thread, const QJsonObject& error);

    HRESULT GetExceptionInfo(EXCEPINFO* pexcepinfo) override;
    HRESULT GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) override;
    HRESULT GetSourceLineText(QString* pbstrSourceLine) override;
    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc) override;
    HRESULT GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf) override;

private:
    std::shared_ptr<Session> session_;
    qint64 thread_;
    // Stays E_FAIL unless the event supplies a number.
    HRESULT number_ = E_FAIL;
    QString source_;
    QString description_;
    // -1 marks a missing line or column. GetSourcePosition fails on a missing line and reports a
    // negative column as 0.
    qint64 line_ = -1;
    qint64 column_ = -1;
    QString sourceLine_;
    // 0 means no document, and then GetDocumentContext fails.
    qint64 doc_ = 0;
    quint32 position_ = 0;
    quint32 length_ = 0;
};

} // namespace orval::platform
