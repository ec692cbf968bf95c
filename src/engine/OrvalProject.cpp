/*
 * Ties one debuggable application to the debugger. The constructor may connect to an application
 * on its own while the debugger is idle; Open follows the root node's children into units. Attach
 * and Detach connect the shared application-debugger sink, which routes its break and bring-to-top
 * events here. HandleBreak maps the top stack frame to a unit and line and passes them to the hub.
 * Close unhooks and unregisters everything, and the destructor calls it if that has not happened
 * yet.
 */
#include "engine/OrvalProject.h"

#include "engine/OrvalProjectGuards.h"

#include "engine/DebuggerHub.h"
#include "engine/EngineSeams.h"
#include "engine/KyUnit.h"
#include "engine/ProjectRegistry.h"
#include "platform/local/remoteapplication.h"
#include "platform/platform.h"
#include "util/semaphore.h"
#include "util/trace.h"

#include <QTimer>

#include <climits>

namespace {

// The timer runs after a resume, and a break that arrives within this delay stops it, so stepping
// from break to break never activates the host window.
constexpr int ActivationDelayMs = 300;

// The one application this debugger connected to by itself, while it was idle, so that the
// application's first break can be shown. While that one has not been attached or gone, no
// other new application is taken this way: several scripts starting at once are listed for
// the user to pick instead of being connected, stopped and never shown.
TOrvalProject* g_implicitlyConnected = nullptr;

// A host that another debugger started belongs to that debugger.
bool StartedByAnotherDebugger(IRemoteDebugApplication* application)
{
    // Only the platform's own remote-application class can report this; any other implementation
    // counts as not started by another debugger.
    auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(application);
    return remote && remote->launchedByAnotherDebugger();
}

}  // namespace

TOrvalProject::TOrvalProject(IRemoteDebugApplication* application, TApplicationDebugger* appDebugger)
    : m_application(application)
    , m_appDebugger(appDebugger)
{
    CheckInterface(application);
    m_debugger = DebuggerHub;
    IEngineSourceManager* sources = EngineSourceManager();
    // Idle: the source manager reports no active source and the hub shows no project.
    const bool idle = !(sources && sources->HasActiveSource()) && !(m_debugger && m_debugger->Project());
    // Only the first such application takes the global slot; it is released again in Close, in the
    // destructor and in Attach.
    if (idle && !g_implicitlyConnected && !StartedByAnotherDebugger(application)) {
        if (m_application && m_appDebugger)
            m_application->ConnectDebugger(m_appDebugger.get());
        RouteEvents();
        g_implicitlyConnected = this;
    }
    // Without an application, root stays null, yet the sink is still built on it; Open checks the
    // node before connecting.
    ComPtr<IDebugApplicationNode> root;
    if (m_application)
        m_application->GetRootNode(&root);
    m_activationTimer = std::make_unique<QTimer>();
    m_activationTimer->setInterval(ActivationDelayMs);
    m_activationTimer->setSingleShot(true);
    m_activationTimer->callOnTimeout([this] { ActivateHostWindow(); });
    m_breakLock = std::make_unique<TSemaphore>(QString(), 1);
    m_rootNodeSink = ComPtr<TDebugApplicationNode>(new TDebugApplicationNode(root.get()));
}

TOrvalProject::~TOrvalProject()
{
    // Cleared first, so a later Attach never tries to release a project that is being destroyed.
    if (g_implicitlyConnected == this)
        g_implicitlyConnected = nullptr;
    // Errors from Close are only traced, so the rest of the destruction still runs.
    if (!m_closed) {
        try {
            Close();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TOrvalProject.Destroy Close"), e);
        }
    }
    // Also covers a Close that was skipped or that threw before its own ClearUnits.
    ClearUnits();
    // Unhooked only while the sink is still routed here, so a project that routed it since keeps
    // its handlers.
    if (m_appDebugger && m_appDebugger->RoutedTo == this) {
        m_appDebugger->OnBreak = nullptr;
        m_appDebugger->OnBringToTop = nullptr;
        m_appDebugger->RoutedTo = nullptr;
    }
    // The handlers capture this, and the sink may be held elsewhere after the project is gone.
    if (m_rootNodeSink) {
        m_rootNodeSink->OnAddChild = nullptr;
        m_rootNodeSink->OnRemoveChild = nullptr;
    }
    m_rootNodeSink = nullptr;
    m_activationTimer.reset();
    m_breakLock.reset();
}

void TOrvalProject::Free(TOrvalProject* project)
{
    if (!project)
        return;
    // While m_busy is above zero, the project is only marked m_freeWhenIdle and not deleted here,
    // so code still running in it does not go on with a freed object.
    if (project->m_busy > 0)
        project->m_freeWhenIdle = true;
    else
        delete project;
}

void TOrvalProject::RouteEvents()
{
    if (!m_appDebugger)
        return;
    // Both lambdas capture this; RoutedTo records the owner, so the destructor clears them only
    // when they are still its own.
    m_appDebugger->OnBreak = [this](IRemoteDebugApplicationThread* thread, BREAKREASON reason,
                                    IActiveScriptErrorDebug* error) { HandleBreak(thread, reason, error); };
    m_appDebugger->OnBringToTop = [this](IUnknown* target) { HandleBringToTop(target); };
    m_appDebugger->RoutedTo = this;
}

void TOrvalProject::Open()
{
    CheckInterface(m_rootNodeSink->Node());
    // The handlers are set before Connect, so no child event arrives without one; LoadNodes then
    // takes the nodes already present.
    m_rootNodeSink->OnAddChild = [this](IDebugApplicationNode* node) { AddUnit(node); };
    m_rootNodeSink->OnRemoveChild = [this](IDebugApplicationNode* node) { RemoveUnit(node); };
    m_rootNodeSink->Connect();
    RegisterProject(this);
    LoadNodes();
}

void TOrvalProject::Close()
{
    if (m_closed)
        return;
    // Set before the hub is called, so any nested Close returns at once.
    m_closed = true;
    if (g_implicitlyConnected == this)
        g_implicitlyConnected = nullptr;
    if (m_activationTimer)
        m_activationTimer->stop();
    // Only an attached project is detached through the hub; errors are traced, so teardown goes
    // on.
    if (m_attached && m_debugger) {
        try {
            m_debugger->DoDetach();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TOrvalProject.Close OnDetach"), e);
        }
    }
    // The hub must never keep a project that is about to be freed.
    if (m_debugger && m_debugger->Project() == this) {
        try {
            m_debugger->SetProject(nullptr);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TOrvalProject.Close SetProject"), e);
        }
    }
    m_rootNodeSink->OnAddChild = nullptr;
    m_rootNodeSink->OnRemoveChild = nullptr;
    m_rootNodeSink->Disconnect();
    ClearUnits();
    // The pointer referred to a unit that ClearUnits has just dropped.
    m_runToCursorUnit = nullptr;
    m_runToCursorPending = false;
    UnregisterProject(this);
}

void TOrvalProject::Attach(TDebuggerHub* hub)
{
    // Another application taken while idle and never shown is let go: its breaks would reach
    // the shared sink while this project is the one shown.
    if (g_implicitlyConnected && g_implicitlyConnected != this) {
        TOrvalProject* other = g_implicitlyConnected;
        g_implicitlyConnected = nullptr;
        // An attached project is only dropped from the slot. An unattached one is disconnected and
        // resumed, so it does not stay stopped at a break that nobody shows.
        if (!other->m_attached && other->m_application) {
            other->m_application->DisconnectDebugger();
            other->ResumeIfStopped();
        }
    }
    // A sink that is already connected simply stays: disconnecting lets a stopped application
    // run on, which would lose the break that this attach is for - also one that the host has
    // already sent and that is still on its way here.
    ComPtr<IApplicationDebugger> current;
    m_application->GetDebugger(&current);
    // SameComObject compares COM identity, so a sink already connected through another interface
    // pointer counts as the same and is not reconnected.
    if (!(current && m_appDebugger && SameComObject(current.get(), m_appDebugger->identity())))
        m_application->ConnectDebugger(m_appDebugger.get());
    RouteEvents();
    m_debugger = hub;
    m_attached = true;
    // Once attached, this project no longer blocks other applications from being taken while the
    // debugger is idle.
    if (g_implicitlyConnected == this)
        g_implicitlyConnected = nullptr;
}

void TOrvalProject::Detach()
{
    if (m_appDebugger)
        m_appDebugger->OnBreak = nullptr;
    m_application->DisconnectDebugger();
    m_attached = false;
    // Resumed after disconnecting, so a break this project held does not leave the script stopped.
    ResumeIfStopped();
}

HRESULT TOrvalProject::CauseBreak()
{
    return m_application->CauseBreak();
}

HRESULT TOrvalProject::Resume(int action)
{
    {
        // The lock covers only the state change, not the platform call, so a break that arrives
        // during the resume can take it in HandleBreak.
        TBreakLockHolder lock(this, "Resume");
        m_inBreak = false;
        m_activationTimer->start();
    }
    // The program's resume actions count from one above the platform's BREAKRESUMEACTION values,
    // hence action - 1. On a script error, the call is aborted and the error goes back to the
    // script's caller.
    return m_application->ResumeFromBreakPoint(m_thread.get(), BREAKRESUMEACTION(action - 1),
                                               ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
}

void TOrvalProject::ResumeIfStopped()
{
    // Nothing happens unless a break is being held.
    if (m_inBreak)
        Resume(raContinue);
}

void TOrvalProject::GetName(QString& name)
{
    name.clear();
    // A failed call may leave partial text, so the name is emptied again.
    if (!m_application || FAILED(m_application->GetName(&name)))
        name.clear();
}

void TOrvalProject::GetDescription(QString& description)
{
    description.clear();
    IDebugApplicationNode* root = m_rootNodeSink ? m_rootNodeSink->Node() : nullptr;
    if (!root || FAILED(root->GetName(DOCUMENTNAMETYPE_APPNODE, &description)))
        description.clear();
}

// --- breaks ------------------------------------------------------------------------------

void TOrvalProject::HandleBreak(IRemoteDebugApplicationThread* thread, BREAKREASON reason,
                                IActiveScriptErrorDebug* error)
{
    // The references are kept for the whole handler, so thread and error stay valid through the
    // hub calls below.
    ComPtr<IRemoteDebugApplicationThread> keepThread(thread);
    ComPtr<IActiveScriptErrorDebug> keepError(error);
    TBreakLockHolder lock(this, "HandleBreak");
    m_activationTimer->stop();
    m_inBreak = true;
    m_thread = thread;
    // Cleared first, so a failed enumeration leaves no frame of an earlier break behind.
    m_stackFrame = nullptr;
    if (thread) {
        ComPtr<IEnumDebugStackFrames> frames;
        if (SUCCEEDED(thread->EnumStackFrames(&frames)) && frames) {
            frames->Reset();
            DebugStackFrameDescriptor first;
            ULONG fetched = 0;
            // Only the top frame is taken; it is the place where the script stopped.
            if (SUCCEEDED(frames->Next(1, &first, &fetched)) && fetched >= 1)
                m_stackFrame = first.pdsf;
        }
    }
    m_breakReason = reason;

    TKyUnit* unit = nullptr;
    int line = -1;
    if (m_stackFrame) {
        try {
            // With switching set, the lookup may activate this project or report the unit to the
            // hub before the line is known.
            StackFrameToUnitLine(m_stackFrame.get(), true, unit, line);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TOrvalProject.HandleBreak StackFrameToUnitLine"), e);
            // A failed mapping leaves no unit, so the break is resumed below.
            unit = nullptr;
        }
    }
    // Looked up again: the activation hook may have changed the project's units.
    if (unit && !OwnsUnit(unit))
        unit = nullptr;
    m_currentUnit = unit;
    if (!unit) {
        // No unit of this project holds the place (a document it does not know, or a
        // break of another application while the sink is routed here): nothing can be
        // shown, so the script must not stay stopped where nobody sees it.
        m_inBreak = false;
        ResumeUnhandledBreak(thread, m_application.get());
        return;
    }
    // The error text is the source, then CRLF, then the description; without exception info both
    // are empty and only the line break remains.
    if (reason == BREAKREASON_ERROR) {
        QString source;
        QString description;
        EXCEPINFO info;
        if (error && SUCCEEDED(error->GetExceptionInfo(&info))) {
            source = info.bstrSource;
            description = info.bstrDescription;
        }
        if (m_debugger)
            m_debugger->DoError(this, source + QStringLiteral("\r\n") + description, line, unit);
    } else if (m_debugger) {
        m_debugger->DoBreak(this, unit, line);
    }
}

void TOrvalProject::HandleBringToTop(IUnknown* target)
{
    // A null target is ignored.
    if (!target)
        return;
    IEngineSourceManager* sources = EngineSourceManager();
    ComPtr<IDebugDocumentContext> context;
    // A document context gives a unit and a line; any other target is looked up as a whole
    // document.
    if (SUCCEEDED(target->QueryInterface(IID_IDebugDocumentContext, context.putVoid())) && context) {
        TKyUnit* unit = nullptr;
        int line = -1;
        if (DocumentContextToUnitLine(context.get(), true, unit, line) && unit) {
            if (sources)
                sources->ShowUnitLine(unit, line);
            if (BringApplicationToFrontHook)
                BringApplicationToFrontHook();
        }
        return;
    }
    if (TKyUnit* unit = FindUnitByDocument(target)) {
        if (sources)
            sources->ShowUnit(unit);
        if (BringApplicationToFrontHook)
            BringApplicationToFrontHook();
    }
}

void TOrvalProject::ActivateHostWindow()
{
    m_activationTimer->stop();
    try {
        // Without a thread, no break has been seen yet, so there is no window to find.
        if (!m_thread)
            return;
        DWORD threadId = 0;
        OleCheck(m_thread->GetSystemThreadId(&threadId));
        EnumThreadWindows(threadId, [](HWND window) {
            // The first visible window that takes the focus ends the walk.
            return !(IsWindowVisible(window) && SetForegroundWindow(window));
        });
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TOrvalProject.ActivateHostWindow"), e);
    }
}

// --- places ------------------------------------------------------------------------------

bool TOrvalProject::StackFrameToUnitLine(IDebugStackFrame* frame, bool switching, TKyUnit*& unit, int& line)
{
    // The outputs are reset first, so callers see no unit and line -1 on every false return or
    // exception. The call steps from frame to code context to document context.
    unit = nullptr;
    line = -1;
    ComPtr<IDebugCodeContext> context;
    OleCheck(CheckInterface(frame)->GetCodeContext(&context));
    return CodeContextToUnitLine(CheckInterface(context.get()), switching, unit, line);
}

bool TOrvalProject::CodeContextToUnitLine(IDebugCodeContext* context, bool switching, TKyUnit*& unit, int& line)
{
    unit = nullptr;
    line = -1;
    ComPtr<IDebugDocumentContext> documentContext;
    OleCheck(CheckInterface(context)->GetDocumentContext(&documentContext));
    return DocumentContextToUnitLine(CheckInterface(documentContext.get()), switching, unit, line);
}

bool TOrvalProject::DocumentContextToUnitLine(IDebugDocumentContext* context, bool switching, TKyUnit*& unit,
                                              int& line)
{
    unit = nullptr;
    line = -1;
    ComPtr<IDebugDocument> document;
    OleCheck(CheckInterface(context)->GetDocument(&document));
    ComPtr<IDebugDocumentText> text;
    if (!document || FAILED(document->QueryInterface(IID_IDebugDocumentText, text.putVoid())) || !text)
        throw EEngineError(QStringLiteral("Interface not supported"));
    ULONG position = 0;
    ULONG chars = 0;
    // position is the context's character offset in the document, which is what the line map
    // converts; chars is not used.
    OleCheck(text->GetPositionOfContext(context, &position, &chars));

    TKyUnit* found = FindUnitByDocument(document.get());
    // A document that belongs to no unit of this project yields false.
    if (!found)
        return false;
    if (found != m_currentUnit && switching) {
        // When the hub shows another project, the hook may switch to this one and change its
        // units, hence the OwnsUnit checks after it.
        if (m_debugger && m_debugger->Project() != this) {
            auto hook = ActivateProjectHook;
            if (hook)
                hook(this, found);
        }
        IEngineSourceManager* sources = EngineSourceManager();
        // A unit that the source manager cannot find yet is reported to the hub with line -1.
        if (OwnsUnit(found) && !(sources && sources->FindSource(found, nullptr)) && m_debugger)
            m_debugger->DoBreak(this, found, -1);
        // The hook removed the unit, so there is no place to return.
        if (!OwnsUnit(found))
            return false;
    }
    unit = found;
    // Offsets above INT_MAX are clamped before the search. A position past the last line end gives
    // line -1, even though true is returned.
    line = found->GetParser()->LineOfPosition(position > ULONG(INT_MAX) ? INT_MAX : int(position));
    return true;
}
