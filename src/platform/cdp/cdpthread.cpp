/*
 * CdpThread presents the single script thread of one DevTools-protocol target, and CdpFrame
 * presents one entry of that target's call stack while it is paused. EnumStackFrames reads the
 * target's recorded call frames and wraps each one whose script is known and shown in a CdpFrame.
 * Each frame keeps its own copy of the frame's JSON and records the target's generation when it is
 * built. It builds code contexts, locals and expressions from the `location`, `scopeChain` and
 * `callFrameId` fields of that JSON. Every object shares the one target through a shared_ptr, so
 * `paused`, `callFrames` and `generation` are read live from it.
 */
#include "platform/cdp/cdpthread.h"

#include "platform/cdp/cdpapplication.h"
#include "platform/cdp/cdpdocument.h"
#include "platform/cdp/cdpexpression.h"
#include "platform/cdp/cdpproperty.h"
#include "platform/local/enumerators.h"

namespace orval::platform::cdp {

CdpThread::CdpThread(std::shared_ptr<CdpTarget> target)
    : target_(std::move(target))
{
}

HRESULT CdpThread::GetSystemThreadId(DWORD* dwThreadId)
{
    if (!dwThreadId)
        return E_POINTER;
    // No window of the debuggee is ours to raise; an id no host thread has.
    *dwThreadId = 0;
    return S_OK;
}

HRESULT CdpThread::GetApplication(ComPtr<IRemoteDebugApplication>* pprda)
{
    if (!pprda)
        return E_POINTER;
    *pprda = target_->application;
    // The slot is assigned even when the target has no application, so the caller's pointer is
    // cleared and E_FAIL reports the absence.
    return target_->application ? S_OK : E_FAIL;
}

HRESULT CdpThread::EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf)
{
    if (!ppedsf)
        return E_POINTER;
    *ppedsf = nullptr;
    // Call frames only mean something while the target is paused; a running target yields
    // E_ORVAL_NOTSTOPPED with the out pointer already null.
    if (!target_->paused)
        return E_ORVAL_NOTSTOPPED;
    QList<DebugStackFrameDescriptor> frames;
    for (const QJsonValue& v : std::as_const(target_->callFrames)) {
        // The runtime's own frames (the module loader under a script, the timer code under
        // a callback) are none of the user's business, as their scripts are not.
        const QString scriptId = v.toObject().value(QStringLiteral("location")).toObject().value(QStringLiteral("scriptId")).toString();
        // A frame whose scriptId the target does not know is dropped in the same way as one whose
        // script is hidden.
        const CdpScript* s = target_->script(scriptId);
        if (!s || !s->shown)
            continue;
        DebugStackFrameDescriptor d;
        d.pdsf = MakeCom<CdpFrame>(target_, v.toObject()).get();
        frames.append(d);
    }
    *ppedsf = MakeCom<StackFrameEnumerator>(frames).get();
    return S_OK;
}

HRESULT CdpThread::GetDescription(QString* pbstrDescription, QString* pbstrState)
{
    if (pbstrDescription)
        *pbstrDescription = QStringLiteral("Main thread");
    if (pbstrState)
        *pbstrState = target_->paused ? QStringLiteral("Suspended") : QStringLiteral("Running");
    return S_OK;
}

HRESULT CdpThread::GetState(DWORD* pState)
{
    if (!pState)
        return E_POINTER;
    *pState = target_->paused ? THREAD_STATE_SUSPENDED : THREAD_STATE_RUNNING;
    return S_OK;
}

// generation_ can read target_->generation here because target_ is declared before it and so is
// initialised first.
CdpFrame::CdpFrame(std::shared_ptr<CdpTarget> target, QJsonObject frame)
    : target_(std::move(target))
    , generation_(target_->generation)
    , frame_(std::move(frame))
{
}

// This does not check stale(), because the code context is built only from the saved location and
// does not need the debuggee to still be stopped.
HRESULT CdpFrame::GetCodeContext(ComPtr<IDebugCodeContext>* ppcc)
{
    if (!ppcc)
        return E_POINTER;
    *ppcc = nullptr;
    const QJsonObject location = frame_.value(QStringLiteral("location")).toObject();
    const QString scriptId = location.value(QStringLiteral("scriptId")).toString();
    // An unknown scriptId gives E_FAIL instead of a code context that points nowhere.
    if (!target_->script(scriptId))
        return E_FAIL;
    *ppcc = MakeCom<CdpCodeContext>(target_, scriptId, location.value(QStringLiteral("lineNumber")).toInt(),
                                    location.value(QStringLiteral("columnNumber")).toInt())
                .get();
    return S_OK;
}

HRESULT CdpFrame::GetDescriptionString(bool, QString* pbstrDescription)
{
    if (!pbstrDescription)
        return E_POINTER;
    // The name is capped at 1024 characters to bound the length of what is displayed.
    const QString name = frame_.value(QStringLiteral("functionName")).toString().left(1024);
    if (!name.isEmpty()) {
        *pbstrDescription = name;
        return S_OK;
    }
    // A script's own code (Node.js wraps a module in a function that starts where the
    // script starts) or a function without a name, such as a callback.
    const QJsonObject start = frame_.value(QStringLiteral("functionLocation")).toObject();
    // An inline script of a page starts where its <script> block does.
    const CdpScript* s = target_->script(start.value(QStringLiteral("scriptId")).toString());
    const int line = start.value(QStringLiteral("lineNumber")).toInt();
    const int column = start.value(QStringLiteral("columnNumber")).toInt();
    // A missing functionLocation, or one at 0:0, counts as global code. An inline script starting
    // at 12:8 whose function also starts at 12:8 is global too. A function at 30:4 is reported as
    // anonymous.
    const bool global = start.isEmpty() || (line == 0 && column == 0)
        || (s && line == s->startLine && column == s->startColumn);
    *pbstrDescription = global ? QStringLiteral("Global code") : QStringLiteral("(anonymous function)");
    return S_OK;
}

HRESULT CdpFrame::GetLanguageString(bool, QString* pbstrLanguage)
{
    if (!pbstrLanguage)
        return E_POINTER;
    *pbstrLanguage = Language();
    return S_OK;
}

HRESULT CdpFrame::GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat)
{
    if (!ppat)
        return E_POINTER;
    *ppat = MakeCom<CdpThread>(target_).get();
    return S_OK;
}

HRESULT CdpFrame::GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    if (stale())
        return E_ORVAL_STALE;
    *ppDebugProp = MakeCom<CdpLocals>(target_, frame_.value(QStringLiteral("scopeChain")).toArray()).get();
    return S_OK;
}

HRESULT CdpFrame::ParseLanguageText(const QString& pstrCode, UINT, const QString&, DWORD dwFlags,
                                    ComPtr<IDebugExpression>* ppe)
{
    if (!ppe)
        return E_POINTER;
    *ppe = nullptr;
    if (stale())
        return E_ORVAL_STALE;
    *ppe = MakeCom<CdpExpression>(target_, frame_.value(QStringLiteral("callFrameId")).toString(), pstrCode, dwFlags)
               .get();
    return S_OK;
}

HRESULT CdpFrame::GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID)
{
    if (pbstrLanguageName)
        *pbstrLanguageName = Language();
    if (pLanguageID)
        *pLanguageID = GUID_NULL;
    return S_OK;
}

} // namespace orval::platform::cdp
