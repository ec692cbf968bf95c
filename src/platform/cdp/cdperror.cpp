/*
 * Wraps an exception the runtime reported as an active script error. The constructor reduces the
 * exception object to a source and a description, and copies the target's first call frame. Later
 * calls answer from that copy, even after the target's call frames change. The source position,
 * the document context and the stack frame all come from that one frame.
 */
#include "platform/cdp/cdperror.h"

#include "platform/cdp/cdpdocument.h"
#include "platform/cdp/cdpthread.h"

namespace orval::platform::cdp {

CdpScriptError::CdpScriptError(std::shared_ptr<CdpTarget> target, const QJsonObject& exception)
    : target_(std::move(target))
{
    // "TypeError: x is not a function\n    at ..." becomes the source "Uncaught TypeError"
    // and the description "x is not a function"; a thrown value that is no error object
    // is described as it is.
    const QString className = exception.value(QStringLiteral("className")).toString().left(256);
    const QString firstLine
        = exception.value(QStringLiteral("description")).toString().section(QLatin1Char('\n'), 0, 0).left(4096);
    const bool isError = exception.value(QStringLiteral("subtype")).toString() == QLatin1String("error");
    // Without ": " after the first character, the class name gives the source and the whole first
    // line is the description: "boom" thrown as an Error gives "Uncaught Error" and "boom".
    if (isError) {
        const qsizetype colon = firstLine.indexOf(QLatin1String(": "));
        source_ = QStringLiteral("Uncaught ") + (colon > 0 ? firstLine.left(colon) : className);
        description_ = colon > 0 ? firstLine.mid(colon + 2) : firstLine;
    } else {
        source_ = QStringLiteral("Uncaught exception");
        const QJsonValue v = exception.value(QStringLiteral("value"));
        // A thrown value that is no error object prefers the description's first line, then a
        // string value, then the value converted through QVariant.
        description_ = !firstLine.isEmpty() ? firstLine : v.isString() ? v.toString().left(4096) : v.toVariant().toString();
    }
    // With no call frames the frame stays empty, and GetSourcePosition and GetStackFrame then
    // return E_FAIL.
    if (!target_->callFrames.isEmpty())
        frame_ = target_->callFrames.first().toObject();
}

HRESULT CdpScriptError::GetExceptionInfo(EXCEPINFO* pexcepinfo)
{
    if (!pexcepinfo)
        return E_POINTER;
    *pexcepinfo = EXCEPINFO();
    pexcepinfo->bstrSource = source_;
    pexcepinfo->bstrDescription = description_;
    // scode is E_FAIL whatever was thrown.
    pexcepinfo->scode = E_FAIL;
    return S_OK;
}

HRESULT CdpScriptError::GetSourcePosition(DWORD* pdwSourceContext, ULONG* pulLineNumber, LONG* plCharacterPosition)
{
    const QJsonObject location = frame_.value(QStringLiteral("location")).toObject();
    if (pdwSourceContext)
        *pdwSourceContext = 0;
    if (location.isEmpty())
        return E_FAIL;
    if (pulLineNumber)
        *pulLineNumber = ULONG(qMax(0, location.value(QStringLiteral("lineNumber")).toInt()));
    if (plCharacterPosition)
        *plCharacterPosition = LONG(qMax(0, location.value(QStringLiteral("columnNumber")).toInt()));
    return S_OK;
}

HRESULT CdpScriptError::GetSourceLineText(QString* pbstrSourceLine)
{
    if (!pbstrSourceLine)
        return E_POINTER;
    // No source line text is given: an empty string with S_OK.
    pbstrSourceLine->clear();
    return S_OK;
}

HRESULT CdpScriptError::GetDocumentContext(ComPtr<IDebugDocumentContext>* ppssc)
{
    if (!ppssc)
        return E_POINTER;
    *ppssc = nullptr;
    // Goes through a new frame and its code context, so the error maps to a document the same way
    // a stack frame does.
    ComPtr<IDebugStackFrame> frame;
    HRESULT hr = GetStackFrame(&frame);
    if (FAILED(hr))
        return hr;
    ComPtr<IDebugCodeContext> code;
    hr = frame->GetCodeContext(&code);
    if (FAILED(hr))
        return hr;
    return code->GetDocumentContext(ppssc);
}

HRESULT CdpScriptError::GetStackFrame(ComPtr<IDebugStackFrame>* ppdsf)
{
    if (!ppdsf)
        return E_POINTER;
    *ppdsf = nullptr;
    if (frame_.isEmpty())
        return E_FAIL;
    *ppdsf = MakeCom<CdpFrame>(target_, frame_).get();
    return S_OK;
}

} // namespace orval::platform::cdp
