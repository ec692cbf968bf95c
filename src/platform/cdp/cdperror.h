// An uncaught exception that stopped a debuggee, as the error of its break.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

class CdpScriptError : public ComObject<IActiveScriptErrorDebug> {
public:
    // `exception` is the remote object the pause reported.
    CdpScriptError(std::shared_ptr<CdpTarget> target, const QJsonObject& exception);

    HRESULT GetExceptionInfo(EXCEPINFO* pexcepinfo) override;
    HRESULT GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition) override;
    HRESULT GetSourceLineText(QString* pbstrSourceLine) override;
    HRESULT GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc) override;
    HRESULT GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf) override;

private:
    std::shared_ptr<CdpTarget> target_;
    QString source_;
    QString description_;
    QJsonObject frame_;
};

} // namespace orval::platform::cdp
