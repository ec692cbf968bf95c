// The one script thread of a debuggee, and the frames of its stack while it is stopped.
// A frame is valid until the debuggee resumes; it then answers E_ORVAL_STALE.
#pragma once

#include "platform/cdp/cdptarget.h"

namespace orval::platform::cdp {

// CdpThread keeps no state beyond the shared target, so any number of instances for one target
// give identical answers.
class CdpThread : public ComObject<IRemoteDebugApplicationThread> {
public:
    explicit CdpThread(std::shared_ptr<CdpTarget> target);

    HRESULT GetSystemThreadId(DWORD* dwThreadId) override;
    HRESULT GetApplication(ComPtr<IRemoteDebugApplication>* pprda) override;
    HRESULT EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf) override;
    HRESULT GetDescription(QString* pbstrDescription, QString* pbstrState) override;
    HRESULT GetState(DWORD* pState) override;

private:
    std::shared_ptr<CdpTarget> target_;
};

// CdpFrame serves both as a stack frame and as an expression context, and ComObject's
// QueryInterface answers for either interface.
class CdpFrame : public ComObject<IDebugStackFrame, IDebugExpressionContext> {
public:
    CdpFrame(std::shared_ptr<CdpTarget> target, QJsonObject frame);

    HRESULT GetCodeContext(ComPtr<IDebugCodeContext>* ppcc) override;
    HRESULT GetDescriptionString(bool fLong, QString* pbstrDescription) override;
    HRESULT GetLanguageString(bool fLong, QString* pbstrLanguage) override;
    HRESULT GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat) override;
    HRESULT GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp) override;

    HRESULT ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString& pstrDelimiter, DWORD dwFlags,
                              ComPtr<IDebugExpression>* ppe) override;
    HRESULT GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID) override;

    static QString Language() { return QStringLiteral("JavaScript"); }

private:
    // stale() becomes true as soon as the target's generation moves past the value captured when
    // the frame was built.
    bool stale() const { return generation_ != target_->generation; }

    std::shared_ptr<CdpTarget> target_;
    // This must stay declared after target_, because the constructor reads target_->generation to
    // set it.
    quint64 generation_;
    // The raw protocol call-frame object, which is kept whole and read lazily by each method.
    QJsonObject frame_;
};

} // namespace orval::platform::cdp
