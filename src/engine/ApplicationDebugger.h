#pragma once
// The one debugger sink that all projects share. It serves one project at a time: breaks
// and bring-to-top requests go to the project that routed its events last.

#include "engine/UnknownObject.h"
#include "platform/activdbg.h"

#include <functional>

class TApplicationDebugger : public TUnknownObject<IApplicationDebuggerUI, IApplicationDebugger> {
public:
    using TBreakEvent = std::function<void(IRemoteDebugApplicationThread* thread, BREAKREASON reason,
                                           IActiveScriptErrorDebug* error)>;
    using TBringToTopEvent = std::function<void(IUnknown* target)>;
    using TCloseEvent = std::function<void(TApplicationDebugger* sender)>;

    TApplicationDebugger() = default;

    TBreakEvent OnBreak;
    TBringToTopEvent OnBringToTop;
    TCloseEvent OnClose;
    // The project the events are routed to (opaque); a project that goes away clears the
    // events only when they still point at it.
    const void* RoutedTo = nullptr;

    // IApplicationDebugger
    HRESULT QueryAlive() override { return S_OK; }
    HRESULT CreateInstanceAtDebugger(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                     ComPtr<IUnknown>* ppvObject) override;
    HRESULT onDebugOutput(const QString&) override { return S_OK; }
    HRESULT onHandleBreakPoint(IRemoteDebugApplicationThread* prpt, BREAKREASON br,
                               IActiveScriptErrorDebug* pError) override;
    HRESULT onClose() override { return S_OK; }
    HRESULT onDebuggerEvent(REFIID, IUnknown*) override { return S_OK; }

    // IApplicationDebuggerUI
    HRESULT BringDocumentToTop(IDebugDocumentText* pddt) override;
    HRESULT BringDocumentContextToTop(IDebugDocumentContext* pddc) override;

protected:
    ~TApplicationDebugger() override { Destroying = true; }

private:
    void FireBringToTop(IUnknown* target, const char* operation);
};

// Lets a stopped thread run on; used for a break that no project can show, so that a
// script never stays stopped where nobody sees it.
void ResumeUnhandledBreak(IRemoteDebugApplicationThread* thread, IRemoteDebugApplication* fallback);
