/*
 * Routes script-debugger callbacks to the handlers held by TApplicationDebugger: a break goes to
 * OnBreak, or is resumed with ResumeUnhandledBreak when no handler is set, and each bring-to-top
 * request goes to OnBringToTop through FireBringToTop. Each callback holds a reference to the
 * object while its handler runs, catches and traces any exception so none leaves the callback, and
 * returns S_OK whatever the handler did.
 */
#include "engine/ApplicationDebugger.h"

#include "platform/platform.h"

// Creates a COM object for the caller and hands it over as a ComPtr; on failure the ComPtr is set
// to null and the failing HRESULT is returned unchanged.
HRESULT TApplicationDebugger::CreateInstanceAtDebugger(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                                       REFIID riid, ComPtr<IUnknown>* ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    void* raw = nullptr;
    const HRESULT hr = CoCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, &raw);
    // Every interface begins with IUnknown, so the pointer of any id is one.
    ppvObject->attach(SUCCEEDED(hr) ? static_cast<IUnknown*>(raw) : nullptr);
    return hr;
}

HRESULT TApplicationDebugger::onHandleBreakPoint(IRemoteDebugApplicationThread* prpt, BREAKREASON br,
                                                 IActiveScriptErrorDebug* pError)
{
    // Holds a reference so that the object outlives the handler even if the handler drops the last
    // other reference to it.
    ComPtr<TApplicationDebugger> keepAlive(this);
    // A copy: the handler may route the sink elsewhere while it runs.
    TBreakEvent handler = OnBreak;
    try {
        if (handler)
            handler(prpt, br, pError);
        else
            ResumeUnhandledBreak(prpt, nullptr);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TApplicationDebugger.onHandleBreakPoint"), e);
    } catch (...) {
        TraceUnknownException(QStringLiteral("TApplicationDebugger.onHandleBreakPoint"));
    }
    // S_OK even when the handler threw; the failure shows only in the trace.
    return S_OK;
}

void TApplicationDebugger::FireBringToTop(IUnknown* target, const char* operation)
{
    // Same reference and copy as in onHandleBreakPoint; operation only names the caller in the
    // trace.
    ComPtr<TApplicationDebugger> keepAlive(this);
    TBringToTopEvent handler = OnBringToTop;
    try {
        if (handler)
            handler(target);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TApplicationDebugger.%1").arg(QLatin1String(operation)), e);
    } catch (...) {
        TraceUnknownException(QStringLiteral("TApplicationDebugger.%1").arg(QLatin1String(operation)));
    }
}

HRESULT TApplicationDebugger::BringDocumentToTop(IDebugDocumentText* pddt)
{
    FireBringToTop(pddt, "BringDocumentToTop");
    return S_OK;
}

HRESULT TApplicationDebugger::BringDocumentContextToTop(IDebugDocumentContext* pddc)
{
    FireBringToTop(pddc, "BringDocumentContextToTop");
    return S_OK;
}

// Resumes a break nobody handles: a null thread does nothing, and when neither the thread's own
// application nor fallback is available the thread is left at its break.
void ResumeUnhandledBreak(IRemoteDebugApplicationThread* thread, IRemoteDebugApplication* fallback)
{
    if (!thread)
        return;
    ComPtr<IRemoteDebugApplication> application;
    if (FAILED(thread->GetApplication(&application)) || !application)
        application = fallback;
    if (application)
        application->ResumeFromBreakPoint(thread, BREAKRESUMEACTION_CONTINUE,
                                          ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
}
