/*
 * Stands in for a debuggable application and for the machine debug manager that lists such
 * applications. An application owns a root node with document nodes below it and one main thread.
 * Break puts frames on that thread, marks the application stopped and calls the connected
 * debugger; ResumeFromBreakPoint or DisconnectDebugger clears the stop. The manager keeps its
 * applications and fires add and remove events at advised sinks, and
 * InstallFakeMachineDebugManager makes the engine's debug manager creation return it. Each
 * debugger-facing call is written to the shared log, so the order of calls can be checked.
 */
#include "FakeApplication.h"

#include "FakeEnumerators.h"
#include "engine/DebugManager.h"

namespace fake {

namespace {
// Shared by every application in the process, so thread ids stay distinct: the first application's
// thread gets 1000, the next 1001.
DWORD g_nextThreadId = 1000;
}

FakeApplication::FakeApplication(FakeLogPtr log, QString name)
    : Name(std::move(name))
    , Root(new FakeNode(log, QStringLiteral("Root of ") + Name, nullptr))
    , MainThread(new FakeThread(log, g_nextThreadId++))
    , Log(log)
{
    MainThread->Application = this;
}

FakeApplication::~FakeApplication()
{
    // The thread is reference counted and can outlive the application, so its back pointer is
    // cleared here.
    MainThread->Application = nullptr;
}

ComPtr<FakeDocument> FakeApplication::AddDocument(const QString& name, const QString& url, const QString& text,
                                                  FakeNode* parent, bool notify, bool statementsPerLine)
{
    ComPtr<FakeDocument> document(new FakeDocument(Log, name, url, text));
    if (statementsPerLine)
        document->AddStatementsPerLine();
    // The node carries the document, which is what NodeOf matches against; notify is handed to
    // AddChild unchanged.
    ComPtr<FakeNode> node(new FakeNode(Log, name, document.get()));
    (parent ? parent : Root.get())->AddChild(node.get(), notify);
    return document;
}

static FakeNode* FindNode(FakeNode* node, FakeDocument* document)
{
    // Compares through the IDebugDocument base so both sides are the same interface pointer; the
    // walk is depth first, checking a node before its children, and returns the first match.
    if (node->Document.get() == static_cast<IDebugDocument*>(document))
        return node;
    for (const ComPtr<FakeNode>& child : node->Children)
        if (FakeNode* found = FindNode(child.get(), document))
            return found;
    return nullptr;
}

FakeNode* FakeApplication::NodeOf(FakeDocument* document) const
{
    return FindNode(Root.get(), document);
}

ComPtr<FakeStackFrame> FakeApplication::MakeFrame(FakeDocument* document, int line, const QString& description,
                                                  const QString& language)
{
    const int statement = document->StatementOnLine(line);
    return ComPtr<FakeStackFrame>(new FakeStackFrame(Log, document, statement < 0 ? 0 : statement,
                                                     description.isEmpty() ? QStringLiteral("frame at %1").arg(line)
                                                                           : description,
                                                     language));
}

bool FakeApplication::Break(BREAKREASON reason, QList<ComPtr<FakeStackFrame>> frames, FakeError* error)
{
    // The frames are set and the application counts as stopped even when no debugger is connected
    // and false is returned.
    MainThread->Frames = std::move(frames);
    Stopped = true;
    Log->Add(QStringLiteral("Break(%1,%2)").arg(Name).arg(reason));
    // The local reference keeps the debugger alive if it calls DisconnectDebugger from inside
    // onHandleBreakPoint, which clears the field.
    ComPtr<IApplicationDebugger> debugger = Debugger;
    if (!debugger)
        return false;
    debugger->onHandleBreakPoint(MainThread.get(), reason, error);
    return true;
}

bool FakeApplication::BreakAt(FakeDocument* document, int line, BREAKREASON reason, FakeError* error)
{
    return Break(reason, {MakeFrame(document, line)}, error);
}

HRESULT FakeApplication::ResumeFromBreakPoint(IRemoteDebugApplicationThread*, BREAKRESUMEACTION bra,
                                              ERRORRESUMEACTION era)
{
    // Every resume is logged and recorded, even one that arrives when not stopped and gets
    // E_UNEXPECTED; the focus thread is ignored.
    Log->Add(QStringLiteral("ResumeFromBreakPoint(%1,%2)").arg(bra).arg(era));
    Resumes.append({bra, era});
    if (!Stopped)
        return E_UNEXPECTED;
    Stopped = false;
    return S_OK;
}

HRESULT FakeApplication::CauseBreak()
{
    // Only logs and counts the request; nothing is stopped and no debugger is called.
    Log->Add(QStringLiteral("CauseBreak(%1)").arg(Name));
    ++CauseBreaks;
    return S_OK;
}

HRESULT FakeApplication::ConnectDebugger(IApplicationDebugger* pad)
{
    Log->Add(QStringLiteral("ConnectDebugger(%1)").arg(Name));
    // Reconnecting the same debugger object succeeds; a different one while one is connected gets
    // E_ORVAL_BUSY and the first stays.
    if (Debugger && !SameComObject(Debugger.get(), pad))
        return E_ORVAL_BUSY;
    Debugger = pad;
    return S_OK;
}

HRESULT FakeApplication::DisconnectDebugger()
{
    Log->Add(QStringLiteral("DisconnectDebugger(%1)").arg(Name));
    Debugger = nullptr;
    // A debugger that goes leaves the application running.
    Stopped = false;
    return S_OK;
}

HRESULT FakeApplication::GetDebugger(ComPtr<IApplicationDebugger>* pad)
{
    *pad = Debugger;
    // The out value is written even without a debugger, so the caller gets null along with E_FAIL.
    return Debugger ? S_OK : E_FAIL;
}

HRESULT FakeApplication::EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat)
{
    *pperdat = new FakeEnum<IEnumRemoteDebugApplicationThreads, ComPtr<IRemoteDebugApplicationThread>>(
        {ComPtr<IRemoteDebugApplicationThread>(MainThread.get())});
    return S_OK;
}

HRESULT FakeApplication::GetName(QString* pbstrName)
{
    *pbstrName = Name;
    return S_OK;
}

HRESULT FakeApplication::GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot)
{
    if (NoRootNode)
        return E_FAIL;
    *ppdanRoot = Root.get();
    return S_OK;
}

FakeMachineDebugManager::FakeMachineDebugManager(FakeLogPtr log)
    : m_log(log)
    , m_events(IID_IMachineDebugManagerEvents, log, QStringLiteral("mdm"))
{
}

void FakeMachineDebugManager::AddApplication(FakeApplication* application, bool notify)
{
    // A cookie is taken only when notifying, so the first notified add gets 1 whatever silent adds
    // came before.
    Applications.append(ComPtr<FakeApplication>(application));
    if (notify) {
        const DWORD cookie = m_nextCookie++;
        ManagerEvents()->ForEach<IMachineDebugManagerEvents>(
            [&](IMachineDebugManagerEvents* sink) { sink->onAddApplication(application, cookie); });
    }
}

void FakeMachineDebugManager::RemoveApplication(FakeApplication* application, bool notify)
{
    // Holding a reference across removeOne keeps the application alive for the remove event when
    // the list held the last one; sinks get cookie 0, not the add cookie.
    ComPtr<FakeApplication> keep(application);
    Applications.removeOne(keep);
    if (notify)
        ManagerEvents()->ForEach<IMachineDebugManagerEvents>(
            [&](IMachineDebugManagerEvents* sink) { sink->onRemoveApplication(application, 0); });
}

HRESULT FakeMachineDebugManager::EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda)
{
    if (FailEnumApplications)
        return E_FAIL;
    // The enumerator gets a snapshot, so later adds and removes don't change a list already handed
    // out.
    QList<ComPtr<IRemoteDebugApplication>> applications;
    for (const ComPtr<FakeApplication>& application : Applications)
        applications.append(ComPtr<IRemoteDebugApplication>(application.get()));
    *ppeda = new FakeEnum<IEnumRemoteDebugApplications, ComPtr<IRemoteDebugApplication>>(applications);
    return S_OK;
}

void InstallFakeMachineDebugManager(FakeMachineDebugManager* manager)
{
    // The factory lambda owns a reference to the manager; a null manager makes every creation fail
    // with REGDB_E_CLASSNOTREG.
    ComPtr<FakeMachineDebugManager> held(manager);
    SetMachineDebugManagerFactory([held](ComPtr<IUnknown>* out) -> HRESULT {
        if (!held)
            return REGDB_E_CLASSNOTREG;
        *out = held->identity();
        return S_OK;
    });
}

void UninstallFakeMachineDebugManager()
{
    SetMachineDebugManagerFactory(nullptr);
}

}  // namespace fake
