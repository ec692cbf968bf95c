/*
 * Creates the machine debug manager, through an installed factory or CoCreateInstance, and keeps
 * one TOrvalProject per application in m_projects, all sharing the one TApplicationDebugger sink.
 * CreateDebugManager builds the manager, connects its events and lists the running applications
 * before publishing it in the DebugManager global; FreeDebugManager disconnects it and drops the
 * program's reference. Application events then add and remove projects. A project is listed only
 * after Open succeeds, and CloseAndFree frees a removed project even when Close throws. The file
 * also switches on the hosts' JITDebug setting and releases scripts that wait for a debugger.
 */
#include "engine/DebugManager.h"

#include "engine/EngineSeams.h"
#include "engine/OrvalProject.h"
#include "platform/local/remoteapplication.h"
#include "platform/platform.h"
#include "util/registry.h"
#include "util/trace.h"

#include <memory>

// Set only after creation, event connection and the first listing all succeeded; FreeDebugManager
// clears it before releasing.
TKyDebugManager* DebugManager = nullptr;

namespace {

TMachineDebugManagerFactory& Factory()
{
    // A function-local static, so the factory is constructed on first use whatever the order of
    // static initialisation.
    static TMachineDebugManagerFactory factory;
    return factory;
}

HRESULT CreateMachineDebugManager(ComPtr<IUnknown>* manager)
{
    // A non-empty factory replaces CoCreateInstance entirely.
    if (Factory())
        return Factory()(manager);
    return CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, IID_IUnknown, manager->putVoid());
}

// Closes and frees one project even when closing fails.
void CloseAndFree(TOrvalProject* project)
{
    if (!project)
        return;
    // The destructor frees the project both after Close returns and while an exception from Close
    // unwinds.
    struct Freer {
        TOrvalProject* p;
        ~Freer() { TOrvalProject::Free(p); }
    } freer { project };
    project->Close();
}

}  // namespace

void SetMachineDebugManagerFactory(TMachineDebugManagerFactory factory)
{
    // Assigning an empty function makes Factory() test false, so creation falls back to
    // CoCreateInstance.
    Factory() = std::move(factory);
}

TKyDebugManager::TKyDebugManager()
{
    ComPtr<IUnknown> unknown;
    const HRESULT hr = CreateMachineDebugManager(&unknown);
    // A success status that yields no object still counts as failure and is reported as
    // E_NOINTERFACE.
    if (FAILED(hr) || !unknown) {
        if (ShowCreateMDMErrorHook)
            ShowCreateMDMErrorHook();
        throw EPlatformStatus(FAILED(hr) ? hr : E_NOINTERFACE);
    }
    // Throws EPlatformStatus when the object has no IMachineDebugManager interface.
    OleCheck(unknown.As(&m_machineDebugManager));
    m_appDebugger = ComPtr<TApplicationDebugger>(new TApplicationDebugger);
}

TKyDebugManager::~TKyDebugManager()
{
    Destroying = true;
    // Each pass frees at least one project, also when closing one of them fails.
    while (!m_projects.isEmpty()) {
        // ClearProjectsList takes each project off the list before closing it, so a throw leaves
        // only the remaining projects listed and the loop tries again.
        try {
            ClearProjectsList();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TKyDebugManager.Destroy ClearProjectsList"), e);
        }
    }
    // The sink is reference counted and can be held elsewhere, so its handlers and routing are
    // emptied before this reference goes.
    if (m_appDebugger) {
        m_appDebugger->OnBreak = nullptr;
        m_appDebugger->OnBringToTop = nullptr;
        m_appDebugger->RoutedTo = nullptr;
    }
    m_appDebugger = nullptr;
    m_eventsConnection = nullptr;
    m_machineDebugManager = nullptr;
}

void TKyDebugManager::ConnectEvents()
{
    ComPtr<IConnectionPointContainer> container;
    // A manager without a container or without the events point leaves events unconnected; only a
    // failing Advise throws.
    if (FAILED(m_machineDebugManager.As(&container)) || !container)
        return;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(IID_IMachineDebugManagerEvents, &point)) || !point)
        return;
    DWORD cookie = 0;
    OleCheck(point->Advise(static_cast<IMachineDebugManagerEvents*>(this), &cookie));
    m_eventsConnection = point;
    m_eventsCookie = cookie;
}

void TKyDebugManager::DisconnectEvents()
{
    if (!m_eventsConnection)
        return;
    // Moving the point out clears m_eventsConnection first, so a second call does nothing;
    // Unadvise's status is not checked.
    ComPtr<IConnectionPoint> point = std::move(m_eventsConnection);
    point->Unadvise(m_eventsCookie);
    m_eventsCookie = 0;
}

void TKyDebugManager::RefreshApplications()
{
    ComPtr<IEnumRemoteDebugApplications> applications;
    OleCheck(m_machineDebugManager->EnumApplications(&applications));
    // Reset starts the enumeration at the first application.
    OleCheck(CheckInterface(applications.get())->Reset());
    for (;;) {
        ComPtr<IRemoteDebugApplication> application;
        ULONG fetched = 0;
        OleCheck(applications->Next(1, &application, &fetched));
        // One application per Next call; nothing fetched ends the list.
        if (fetched == 0 || !application)
            break;
        // AddProject skips applications already listed, so a refresh after events adds only new
        // ones.
        AddProject(application.get());
    }
}

void TKyDebugManager::ClearProjectsList()
{
    while (!m_projects.isEmpty())
        CloseAndFree(m_projects.takeFirst());
}

int TKyDebugManager::IndexOfProject(IRemoteDebugApplication* application) const
{
    // Linear search; null entries are skipped, and -1 means no project holds the application.
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        TOrvalProject* project = m_projects[i];
        if (!project)
            continue;
        if (SameComObject(project->GetApplication().get(), application))
            return int(i);
    }
    return -1;
}

void TKyDebugManager::AddProject(IRemoteDebugApplication* application)
{
    // Duplicates are ignored, so events and refreshes may report the same application more than
    // once.
    if (IndexOfProject(application) >= 0)
        return;
    auto* project = new TOrvalProject(application, m_appDebugger.get());
    try {
        project->Open();
    } catch (const std::exception& e) {
        // The application is simply not listed.
        TraceException(QStringLiteral("TKyDebugManager.AddProject Open"), e);
        // A failing close is only traced; CloseAndFree frees the project either way.
        try {
            CloseAndFree(project);
        } catch (const std::exception& e2) {
            TraceException(QStringLiteral("TKyDebugManager.AddProject Close"), e2);
        }
        return;
    }
    // Listed only after Open succeeded.
    m_projects.append(project);
}

void TKyDebugManager::RemoveProject(IRemoteDebugApplication* application)
{
    const int index = IndexOfProject(application);
    if (index < 0)
        return;
    CloseAndFree(m_projects.takeAt(index));
}

HRESULT TKyDebugManager::onAddApplication(IRemoteDebugApplication* pda, DWORD)
{
    // Keeps the manager alive for the whole call, even if the work inside releases its other
    // references.
    ComPtr<TKyDebugManager> keepAlive(this);
    try {
        if (pda)
            AddProject(pda);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TKyDebugManager.onAddApplication"), e);
    }
    // Failures are traced and S_OK is returned, so the event source never sees an error from this
    // sink.
    return S_OK;
}

HRESULT TKyDebugManager::onRemoveApplication(IRemoteDebugApplication* pda, DWORD)
{
    ComPtr<TKyDebugManager> keepAlive(this);
    try {
        RemoveProject(pda);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TKyDebugManager.onRemoveApplication"), e);
    }
    return S_OK;
}

void EnableJITDebug()
{
    const QString path = QStringLiteral("\\Software\\Microsoft\\Windows Script\\Settings");
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, path);
    // Only an existing settings key is changed; without it nothing is written.
    if (!key.exists())
        return;
    const QString name = QStringLiteral("JITDebug");
    bool isOne = false;
    try {
        // A read that throws counts as not 1.
        isOne = key.valueExists(name) && key.readInteger(name) == 1;
    } catch (const std::exception&) {
        // A value of the other type is not 1 either.
        isOne = false;
    }
    if (!isOne) {
        // An existing value that is not the integer 1 is deleted before the integer is written
        // afresh.
        if (key.valueExists(name))
            TRegistryKey::openWrite(RegHive::CurrentUser, path).deleteValue(name);
        TRegistryKey::openWrite(RegHive::CurrentUser, path).writeInteger(name, 1);
    }
}

void CreateDebugManager()
{
    // A second call keeps the existing manager.
    if (DebugManager)
        return;
    try {
        EnableJITDebug();
    } catch (const std::exception& e) {
        // The hosts' setting is a convenience; debugging works without it.
        TraceException(QStringLiteral("CreateDebugManager EnableJITDebug"), e);
    }
    TKyDebugManager* manager = nullptr;
    try {
        // The constructor throws when no machine debug manager can be had; DebugManager then stays
        // nullptr.
        manager = new TKyDebugManager;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("CreateDebugManager Create"), e);
        return;
    }
    // The program's own reference, dropped by the Release on failure below or by FreeDebugManager.
    manager->AddRef();
    try {
        manager->ConnectEvents();
        manager->RefreshApplications();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("CreateDebugManager RefreshApplications"), e);
        // Undoes an event connection that succeeded before the listing failed.
        manager->DisconnectEvents();
        manager->Release();
        return;
    }
    DebugManager = manager;
}

void FreeDebugManager()
{
    TKyDebugManager* manager = DebugManager;
    if (!manager)
        return;
    // Cleared before the release so nothing reaches the manager through the global while it is
    // destroyed.
    DebugManager = nullptr;
    manager->DisconnectEvents();
    manager->Release();
}

void ReleaseWaitingApplications()
{
    if (!DebugManager)
        return;
    for (TOrvalProject* project : DebugManager->Projects()) {
        if (!project || project->Attached())
            continue;
        try {
            // Only applications of the platform's RemoteApplication type can be released; other
            // types cast to null and are skipped.
            auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(project->GetApplication().get());
            if (remote && !remote->launchedByAnotherDebugger() && remote->waitingForDebugger())
                remote->releaseWaiting();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("ReleaseWaitingApplications"), e);
        }
    }
}

void RefreshApplications()
{
    if (DebugManager)
        DebugManager->RefreshApplications();
}
