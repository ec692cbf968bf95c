#pragma once
// An in-memory debuggable application and machine debug manager. Tests build an
// application with documents (each a node below the root), stop its thread at a line and
// deliver the break to the connected debugger, then inspect what the debugger asked for
// through the log and the objects' fields.

#include "FakeNode.h"
#include "FakeThread.h"

namespace fake {

struct FakeResume {
    BREAKRESUMEACTION Action;
    ERRORRESUMEACTION ErrorAction;
};

class FakeApplication : public ComObject<IRemoteDebugApplication> {
public:
    FakeApplication(FakeLogPtr log, QString name);
    ~FakeApplication() override;

    // A document on a node below `parent` (the root when null); with notify the parent's
    // sinks hear of the new node. Statements are made per line unless told otherwise.
    ComPtr<FakeDocument> AddDocument(const QString& name, const QString& url, const QString& text,
                                     FakeNode* parent = nullptr, bool notify = false, bool statementsPerLine = true);
    // The node that provides the document.
    FakeNode* NodeOf(FakeDocument* document) const;
    // A frame standing on the first statement of the line.
    ComPtr<FakeStackFrame> MakeFrame(FakeDocument* document, int line, const QString& description = QString(),
                                     const QString& language = QStringLiteral("VBScript"));
    // Stops the main thread with the given frames (current first) and delivers the break
    // to the connected debugger. Returns false when no debugger is connected.
    bool Break(BREAKREASON reason, QList<ComPtr<FakeStackFrame>> frames, FakeError* error = nullptr);
    // Break with one frame at the line.
    bool BreakAt(FakeDocument* document, int line, BREAKREASON reason, FakeError* error = nullptr);

    HRESULT ResumeFromBreakPoint(IRemoteDebugApplicationThread* prptFocus, BREAKRESUMEACTION bra,
                                 ERRORRESUMEACTION era) override;
    HRESULT CauseBreak() override;
    HRESULT ConnectDebugger(IApplicationDebugger* pad) override;
    HRESULT DisconnectDebugger() override;
    HRESULT GetDebugger(ComPtr<IApplicationDebugger>* pad) override;
    HRESULT QueryAlive() override { return S_OK; }
    HRESULT EnumThreads(ComPtr<IEnumRemoteDebugApplicationThreads>* pperdat) override;
    HRESULT GetName(QString* pbstrName) override;
    HRESULT GetRootNode(ComPtr<IDebugApplicationNode>* ppdanRoot) override;

    QString Name;
    ComPtr<FakeNode> Root;
    ComPtr<FakeThread> MainThread;
    ComPtr<IApplicationDebugger> Debugger;
    QList<FakeResume> Resumes;
    int CauseBreaks = 0;
    bool Stopped = false;
    bool NoRootNode = false;
    FakeLogPtr Log;
};

class FakeMachineDebugManager : public ComObject<IMachineDebugManager, IConnectionPointContainer> {
public:
    explicit FakeMachineDebugManager(FakeLogPtr log);

    // Lists the application and, with notify, tells the advised sinks.
    void AddApplication(FakeApplication* application, bool notify = true);
    void RemoveApplication(FakeApplication* application, bool notify = true);

    HRESULT EnumApplications(ComPtr<IEnumRemoteDebugApplications>* ppeda) override;
    HRESULT FindConnectionPoint(REFIID riid, ComPtr<IConnectionPoint>* ppCP) override { return m_events.Find(riid, ppCP); }

    QList<ComPtr<FakeApplication>> Applications;
    bool FailEnumApplications = false;
    FakeConnectionPoint* ManagerEvents() const { return m_events.Events.get(); }
    FakeEventSource& EventSource() { return m_events; }

private:
    FakeLogPtr m_log;
    FakeEventSource m_events;
    DWORD m_nextCookie = 1;
};

// Makes the engine's debug manager creation hand out `manager` (null: creation fails).
void InstallFakeMachineDebugManager(FakeMachineDebugManager* manager);
void UninstallFakeMachineDebugManager();

}  // namespace fake
