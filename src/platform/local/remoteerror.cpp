/*
 * Holds a script error as a break event described it. The constructor copies each field once from
 * the JSON, and fields that are absent keep their defaults. Most getters answer from these copies
 * without a host call. The document context resolves the stored document handle through the
 * session, and the stack frame is taken from the thread's frame enumeration.
 */
#include "platform/local/remoteerror.h"

#include "platform/local/remotecontexts.h"
#include "platform/local/remotedocument.h"
#include "platform/local/remotethread.h"

namespace orval::platform {

RemoteScriptError::RemoteScriptError(std::shared_ptr<Session> session, qint64 thread, const QJsonObject& e)
    : session_(std::move(session))
    , thread_(thread)
{
    qint64 v = 0;
    // The value is cut to 32 bits and reinterpreted. For example, 2147500037 (0x80004005) becomes
    // E_FAIL.
    if (protocol::readInt(e, "number", &v))
        number_ = HRESULT(quint32(v));
    source_ = e.value(QStringLiteral("source")).toString();
    description_ = e.value(QStringLiteral("description")).toString();
    if (protocol::readInt(e, "line", &v))
        line_ = v;
    if (protocol::readInt(e, "column", &v))
        column_ = v;
    sourceLine_ = e.value(QStringLiteral("sourceLine")).toString();
    doc_ = handleOf(e, "doc");
    // Position and length stay 0 when absent or not readable as 32-bit unsigned values.
    protocol::readUInt32(e, "position", &position_);
    protocol::readUInt32(e, "length", &length_);
}

HRESULT RemoteScriptError::GetExceptionInfo(EXCEPINFO* pexcepinfo)
{
    if (!pexcepinfo)
        return E_POINTER;
    *pexcepinfo = EXCEPINFO();
    pexcepinfo->bstrSource = source_;
    pexcepinfo->bstrDescription = description_;
    pexcepinfo->scode = number_;
    return S_OK;
}

HRESULT RemoteScriptError::GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition)
{
    // The document handle is truncated to a DWORD, giving 0 when there is none. It is written even
    // if the line is unknown.
    if (pdwSourceContext)
        *pdwSourceContext = DWORD(doc_);
    // A line of -1 means the event gave none.
    if (line_ < 0)
        return E_FAIL;
    if (pulLineNumber)
        *pulLineNumber = ULONG(line_);
    // A column of -1 or below is reported as 0.
    if (plCharacterPosition)
        *plCharacterPosition = LONG(qMax<qint64>(column_, 0));
    return S_OK;
}

HRESULT RemoteScriptError::GetSourceLineText(QString* pbstrSourceLine)
{
    if (!pbstrSourceLine)
        return E_POINTER;
    *pbstrSourceLine = sourceLine_;
    return S_OK;
}

HRESULT RemoteScriptError::GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc)
{
    if (!ppssc)
        return E_POINTER;
    *ppssc = nullptr;
    // A document handle of 0 means the event named no document.
    if (!doc_)
        return E_FAIL;
    *ppssc = MakeCom<RemoteDocumentContext>(session_->document(doc_), position_, length_).get();
    return S_OK;
}

HRESULT RemoteScriptError::GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf)
{
    if (!ppdsf)
        return E_POINTER;
    *ppdsf = nullptr;
    ComPtr<IEnumDebugStackFrames> frames;
    // The first frame the thread's enumerator yields is returned.
    const HRESULT hr = session_->thread(thread_)->EnumStackFrames(&frames);
    if (FAILED(hr))
        return hr;
    DebugStackFrameDescriptor d;
    ULONG fetched = 0;
    // A Next result other than S_OK, or an empty descriptor, counts as failure.
    if (frames->Next(1, &d, &fetched) != S_OK || !d.pdsf)
        return E_FAIL;
    *ppdsf = d.pdsf;
    return S_OK;
}

} // namespace orval::platform
