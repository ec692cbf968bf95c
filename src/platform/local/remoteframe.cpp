/*
 * Proxies one stack frame of a stopped thread. Description, language and code handle are fixed at
 * construction and answered locally. Locals and expression parsing are host calls that return
 * handles, which are wrapped in RemoteProperty and RemoteExpression. The thread is looked up
 * through the session on each request.
 */
#include "platform/local/remoteframe.h"

#include "platform/local/remotecontexts.h"
#include "platform/local/remoteexpression.h"
#include "platform/local/remoteproperty.h"
#include "platform/local/remotethread.h"

namespace orval::platform {

RemoteFrame::RemoteFrame(std::shared_ptr<Session> session, qint64 id, qint64 thread, QString description,
                         QString language, qint64 code)
    : session_(std::move(session))
    , id_(id)
    , thread_(thread)
    , description_(std::move(description))
    , language_(std::move(language))
    , code_(code)
{
}

HRESULT RemoteFrame::GetCodeContext(ComPtr<IDebugCodeContext>* ppcc)
{
    if (!ppcc)
        return E_POINTER;
    *ppcc = nullptr;
    // A code handle of 0 means the frame has no code context.
    if (!code_)
        return E_FAIL;
    *ppcc = MakeCom<RemoteCodeContext>(session_, code_).get();
    return S_OK;
}

// The long and short forms give the same string.
HRESULT RemoteFrame::GetDescriptionString(bool, QString* pbstrDescription)
{
    if (!pbstrDescription)
        return E_POINTER;
    *pbstrDescription = description_;
    return S_OK;
}

HRESULT RemoteFrame::GetLanguageString(bool, QString* pbstrLanguage)
{
    if (!pbstrLanguage)
        return E_POINTER;
    *pbstrLanguage = language_;
    return S_OK;
}

HRESULT RemoteFrame::GetThread(ComPtr<IRemoteDebugApplicationThread>* ppat)
{
    if (!ppat)
        return E_POINTER;
    *ppat = session_->thread(thread_).get();
    return S_OK;
}

HRESULT RemoteFrame::GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (!ppDebugProp)
        return E_POINTER;
    *ppDebugProp = nullptr;
    const CallResult r = session_->call(QStringLiteral("frame.locals"), { { "frame", double(id_) } });
    if (!r.ok())
        return r.hr;
    // A zero handle counts as failure even when the call succeeded.
    const qint64 prop = handleOf(r.result, "property");
    if (!prop)
        return E_FAIL;
    *ppDebugProp = MakeCom<RemoteProperty>(session_, prop).get();
    return S_OK;
}

HRESULT RemoteFrame::ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString&, DWORD dwFlags,
                                       ComPtr<IDebugExpression>* ppe)
{
    if (!ppe)
        return E_POINTER;
    *ppe = nullptr;
    // Radix 0 is sent as 10; the delimiter argument is not used.
    const CallResult r = session_->call(QStringLiteral("expr.parse"), { { "frame", double(id_) },
                                                                        { "text", pstrCode },
                                                                        { "radix", double(nRadix ? nRadix : 10) },
                                                                        { "flags", double(dwFlags) } });
    if (!r.ok())
        return r.hr;
    // The host's handle is wrapped as is; the expression runs only after its Start is called.
    const qint64 expr = handleOf(r.result, "expr");
    if (!expr)
        return E_FAIL;
    *ppe = MakeCom<RemoteExpression>(session_, expr).get();
    return S_OK;
}

HRESULT RemoteFrame::GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID)
{
    if (pbstrLanguageName)
        *pbstrLanguageName = language_;
    // No language id is known, so GUID_NULL is returned.
    if (pLanguageID)
        *pLanguageID = GUID_NULL;
    return S_OK;
}

} // namespace orval::platform
