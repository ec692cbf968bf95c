/*
 * A stopped thread with its stack frames, and a script error. The thread hands out enumerators
 * over its Frames list. Each frame resolves its code context through its document. A frame
 * evaluates text by building a FakeExpression from either the test's Evaluator or a lookup among
 * its locals, logging every parse. Locals is a property whose members are the frame's variables,
 * so GetDebugProperty and the default evaluation see the same values. The error reports only
 * source and description.
 */
#include "FakeThread.h"

#include "FakeApplication.h"
#include "FakeEnumerators.h"

namespace fake {

FakeStackFrame::FakeStackFrame(FakeLogPtr log, FakeDocument* document, int statement, QString description,
                               QString language)
    : Document(document)
    , Statement(statement)
    , Description(std::move(description))
    , Language(std::move(language))
    , Locals(FakeProperty::Make(QStringLiteral("locals"), QString(), QString()))
    , m_log(std::move(log))
{
}

void FakeStackFrame::AddLocal(const QString& name, const QString& type, const QString& value)
{
    Locals->Members.append(FakeProperty::Make(name, type, value));
}

HRESULT FakeStackFrame::GetCodeContext(ComPtr<IDebugCodeContext>* ppcc)
{
    // A frame without a document fails the same way as a forced failure.
    if (FailGetCodeContext || !Document)
        return E_FAIL;
    *ppcc = Document->CodeContext(Statement);
    return S_OK;
}

HRESULT FakeStackFrame::GetDescriptionString(bool, QString* pbstrDescription)
{
    *pbstrDescription = Description;
    return S_OK;
}

HRESULT FakeStackFrame::GetLanguageString(bool, QString* pbstrLanguage)
{
    *pbstrLanguage = Language;
    return S_OK;
}

HRESULT FakeStackFrame::GetThread(ComPtr<IRemoteDebugApplicationThread>*)
{
    return E_NOTIMPL;
}

HRESULT FakeStackFrame::GetDebugProperty(ComPtr<IDebugProperty>* ppDebugProp)
{
    if (FailGetDebugProperty)
        return E_FAIL;
    *ppDebugProp = Locals.get();
    return S_OK;
}

HRESULT FakeStackFrame::ParseLanguageText(const QString& pstrCode, UINT nRadix, const QString&, DWORD dwFlags,
                                          ComPtr<IDebugExpression>* ppe)
{
    // Parsed keeps text and decimal flags, for example "x|32", while the shared log also records
    // the radix.
    Parsed.append(QStringLiteral("%1|%2").arg(pstrCode).arg(dwFlags));
    m_log->Add(QStringLiteral("ParseLanguageText(%1,%2,%3)").arg(pstrCode).arg(nRadix).arg(dwFlags));
    FakeEvalOutcome outcome;
    if (Evaluator) {
        outcome = Evaluator(pstrCode, dwFlags);
    } else {
        // The loop does not stop at a match, so the last local with that name wins. Text "zz" that
        // matches no local gets a nameless property valued "Undefined: zz". Either way the
        // completion stays the default, Posted.
        for (const ComPtr<FakeProperty>& local : Locals->Members)
            if (local->Name == pstrCode)
                outcome.Result = local;
        if (!outcome.Result)
            outcome.Result = FakeProperty::Make(QString(), QString(), QStringLiteral("Undefined: ") + pstrCode);
    }
    // The outcome, including any Evaluator call, is computed before a parse failure is reported; a
    // failed parse records and returns no expression.
    if (outcome.FailParse)
        return E_FAIL;
    ComPtr<FakeExpression> expression(new FakeExpression(m_log, pstrCode, outcome));
    Expressions.append(expression);
    *ppe = expression.get();
    return S_OK;
}

HRESULT FakeStackFrame::GetLanguageInfo(QString* pbstrLanguageName, GUID* pLanguageID)
{
    *pbstrLanguageName = Language;
    if (pLanguageID)
        *pLanguageID = GUID_NULL;
    return S_OK;
}

FakeThread::FakeThread(FakeLogPtr log, DWORD systemThreadId)
    : SystemThreadId(systemThreadId)
    , m_log(std::move(log))
{
}

HRESULT FakeThread::GetSystemThreadId(DWORD* dwThreadId)
{
    // The counter lets tests check how often the thread id was asked for.
    ++SystemThreadIdCalls;
    *dwThreadId = SystemThreadId;
    return S_OK;
}

HRESULT FakeThread::GetApplication(ComPtr<IRemoteDebugApplication>* pprda)
{
    // Application is null before it is set and after the application is gone; both cases give
    // E_FAIL.
    if (!Application)
        return E_FAIL;
    *pprda = Application;
    return S_OK;
}

HRESULT FakeThread::EnumStackFrames(ComPtr<IEnumDebugStackFrames>* ppedsf)
{
    if (FailEnumStackFrames)
        return E_FAIL;
    QList<DebugStackFrameDescriptor> descriptors;
    // Descriptors follow Frames order, so the current frame comes first.
    for (const ComPtr<FakeStackFrame>& frame : Frames) {
        DebugStackFrameDescriptor d;
        d.pdsf = frame.get();
        descriptors.append(d);
    }
    auto* frames = new FakeEnum<IEnumDebugStackFrames, DebugStackFrameDescriptor>(descriptors);
    // The next-failure flag is copied at creation, so only enumerators made after a change see it.
    frames->FailNext = FailFramesNext;
    *ppedsf = frames;
    return S_OK;
}

HRESULT FakeThread::GetDescription(QString* pbstrDescription, QString* pbstrState)
{
    *pbstrDescription = QStringLiteral("thread %1").arg(SystemThreadId);
    *pbstrState = QStringLiteral("stopped");
    return S_OK;
}

HRESULT FakeThread::GetState(DWORD* pState)
{
    *pState = THREAD_STATE_SUSPENDED;
    return S_OK;
}

FakeError::FakeError(QString source, QString description)
    : Source(std::move(source))
    , Description(std::move(description))
{
}

HRESULT FakeError::GetExceptionInfo(EXCEPINFO* pexcepinfo)
{
    if (FailGetExceptionInfo)
        return E_FAIL;
    pexcepinfo->bstrSource = Source;
    pexcepinfo->bstrDescription = Description;
    return S_OK;
}

HRESULT FakeError::GetSourcePosition(DWORD*, ULONG*, LONG*)
{
    return E_NOTIMPL;
}

HRESULT FakeError::GetSourceLineText(QString*)
{
    return E_NOTIMPL;
}

HRESULT FakeError::GetDocumentContext(ComPtr<IDebugDocumentContext>*)
{
    return E_NOTIMPL;
}

HRESULT FakeError::GetStackFrame(ComPtr<IDebugStackFrame>*)
{
    return E_NOTIMPL;
}

}  // namespace fake
