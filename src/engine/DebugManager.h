#pragma once
// The engine's one connection to the machine debug manager: one project per running
// application that exposes script documents, added and removed as applications come and
// go, and the one debugger sink all projects share.

#include "engine/ApplicationDebugger.h"
#include "engine/UnknownObject.h"
#include "platform/activdbg.h"

#include <QList>

#include <functional>

class TOrvalProject;

class TKyDebugManager : public TUnknownObject<IMachineDebugManagerEvents> {
public:
    // Creates the machine debug manager; fails (after showing the "not found" dialog) when
    // it cannot be had.
    TKyDebugManager();

    void ConnectEvents();
    void DisconnectEvents();
    void RefreshApplications();
    void ClearProjectsList();

    void AddProject(IRemoteDebugApplication* application);
    void RemoveProject(IRemoteDebugApplication* application);
    int IndexOfProject(IRemoteDebugApplication* application) const;

    HRESULT onAddApplication(IRemoteDebugApplication* pda, DWORD dwAppCookie) override;
    HRESULT onRemoveApplication(IRemoteDebugApplication* pda, DWORD dwAppCookie) override;

    const QList<TOrvalProject*>& Projects() const { return m_projects; }
    TApplicationDebugger* AppDebugger() const { return m_appDebugger.get(); }
    IMachineDebugManager* MachineDebugManager() const { return m_machineDebugManager.get(); }
    bool EventsConnected() const { return bool(m_eventsConnection); }

protected:
    ~TKyDebugManager() override;

private:
    DWORD m_eventsCookie = 0;
    ComPtr<IConnectionPoint> m_eventsConnection;
    ComPtr<IMachineDebugManager> m_machineDebugManager;
    QList<TOrvalProject*> m_projects;
    ComPtr<TApplicationDebugger> m_appDebugger;
};

// The single manager, or nullptr when the machine debug manager could not be created.
extern TKyDebugManager* DebugManager;

void CreateDebugManager();
void FreeDebugManager();
// Does nothing without a manager.
void RefreshApplications();
// Lets every listed script that waits for a debugger, and is neither attached nor started by
// another debugger, start without one; the program calls it when it ends.
void ReleaseWaitingApplications();
// Switches the hosts' just-in-time debugging on where their settings key exists.
void EnableJITDebug();

// How the machine debug manager is created: CoCreateInstance of the platform by default.
// Tests install a factory of their own; an empty function restores the default.
using TMachineDebugManagerFactory = std::function<HRESULT(ComPtr<IUnknown>* manager)>;
void SetMachineDebugManagerFactory(TMachineDebugManagerFactory factory);
