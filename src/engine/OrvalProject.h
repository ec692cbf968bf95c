#pragma once
// A project over one debuggable application: attaches the shared debugger sink, follows the
// application's document tree as units, receives breaks and maps them to units and lines,
// resumes with run and step actions, sets engine breakpoints and evaluates in the stopped
// frame.

#include "engine/ApplicationDebugger.h"
#include "engine/DocumentSinks.h"
#include "engine/ScriptProject.h"
#include "engine/StackItem.h"
#include "platform/activdbg.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>

#include <memory>
#include <utility>

class QTimer;
class TKyUnit;
class TSemaphore;

class TOrvalProject : public TScriptProject {
public:
    TOrvalProject(IRemoteDebugApplication* application, TApplicationDebugger* appDebugger);
    ~TOrvalProject() override;

    // Frees a project; while one of its operations still waits in the event loop further
    // up the stack (an evaluation), freeing is put off until that operation returns.
    static void Free(TOrvalProject* project);

    // Registers the project, advises the root node's events and creates the units.
    void Open();
    // Tells the user interface that debugging ended when attached, drops the units and
    // unregisters the project.
    void Close();

    // --- TScriptProject
    void AddBreakPoint(TCustomBreakPoint* breakPoint) override;
    HRESULT CauseBreak() override;
    void Attach(TDebuggerHub* hub) override;
    void Detach() override;
    bool Evaluate(const QString& expression, int timeoutMs, ComPtr<IkyEvalResult>& result,
                  bool sideEffectsAllowed) override;
    bool CanSetBreakPoint(TCustomUnit* unit, int line) override;
    ComPtr<IRemoteDebugApplication> GetApplication() override { return m_application; }
    void GetName(QString& name) override;
    void GetDescription(QString& description) override;
    void GetStackFrames(const TStackFrameCallback& callback) override;
    void GetUnitName(TCustomUnit* unit, QString& name) override;
    void GetUnits(QList<TCustomUnit*>& list) override;
    void GetUnitText(TCustomUnit* unit, QString& text) override;
    void LoadUnitText(TCustomUnit* unit, QStringList& strings) override;
    TOrvalParser* GetUnitParser(TCustomUnit* unit) override;
    void ResumeIfStopped() override;
    void RemoveBreakPoint(TCustomBreakPoint* breakPoint) override;
    HRESULT Resume(int action) override;
    bool CheckBreak(TCustomUnit* unit, int line) override;
    void RunToCursor(TCustomUnit* unit, int line) override;
    void BreakPointChanged(TCustomBreakPoint* breakPoint, unsigned changes) override;
    void GetLocals(TEvalResultList* destination) override;

    // --- units
    // True when a new unit was made for the node (not when its document already has
    // one, nor past the limit of units of one application).
    bool AddUnit(IDebugApplicationNode* node);
    void RemoveUnit(IDebugApplicationNode* node);
    void LoadNodes();
    void ClearUnits();
    TKyUnit* FindUnitByDocument(IUnknown* document) const;
    void UnitTextChanged(TKyUnit* unit);
    const QList<TKyUnit*>& Units() const { return m_units; }
    // Whether the unit is one of this project's (compares the pointer only).
    bool OwnsUnit(const TCustomUnit* unit) const;

    // --- places: a platform position to a unit and a line. With switching, a unit other
    // than the current one may activate the project and open the unit first.
    bool StackFrameToUnitLine(IDebugStackFrame* frame, bool switching, TKyUnit*& unit, int& line);
    bool CodeContextToUnitLine(IDebugCodeContext* context, bool switching, TKyUnit*& unit, int& line);
    bool DocumentContextToUnitLine(IDebugDocumentContext* context, bool switching, TKyUnit*& unit, int& line);

    // --- breaks
    void HandleBreak(IRemoteDebugApplicationThread* thread, BREAKREASON reason, IActiveScriptErrorDebug* error);
    void HandleBringToTop(IUnknown* target);
    void ActivateHostWindow();

    // --- engine breakpoints
    ComPtr<IDebugCodeContext> GetCodeContext(TCustomUnit* unit, int line);
    void SetBreakPointState(TCustomBreakPoint* breakPoint, BREAKPOINT_STATE state);
    bool BreakPointHit(TCustomBreakPoint* breakPoint);
    bool ConditionTrue(TCustomBreakPoint* breakPoint);

    // --- state
    bool Attached() const { return m_attached; }
    bool InBreak() const { return m_inBreak; }
    bool IsClosed() const { return m_closed; }
    BREAKREASON BreakReason() const { return m_breakReason; }
    TKyUnit* CurrentUnit() const { return m_currentUnit; }
    IRemoteDebugApplicationThread* Thread() const { return m_thread.get(); }
    IDebugStackFrame* StackFrame() const { return m_stackFrame.get(); }
    TDebuggerHub* Debugger() const { return m_debugger; }
    TDebugApplicationNode* RootNodeSink() const { return m_rootNodeSink.get(); }
    QTimer* ActivationTimer() const { return m_activationTimer.get(); }
    TCustomUnit* RunToCursorUnit() const { return m_runToCursorUnit; }
    int RunToCursorLine() const { return m_runToCursorLine; }
    bool RunToCursorPending() const { return m_runToCursorPending; }

private:
    friend class TProjectBusyGuard;
    friend class TBreakLockHolder;

    void RouteEvents();
    bool CheckBreakNested(TCustomUnit* unit, int line, bool nested);
    bool UserHasBreakPoint(TCustomUnit* unit, int line) const;
    void SetTemporaryBreakPoint(TCustomUnit* unit, int line, BREAKPOINT_STATE state);
    void LoadNodeTree(IDebugApplicationNode* node, int depth, const QDeadlineTimer& deadline);
    void FillCallStackList(QList<std::pair<TKyStackItem, QString>>& list);
    void FreeUnit(TKyUnit* unit);

    ComPtr<IRemoteDebugApplication> m_application;
    ComPtr<TApplicationDebugger> m_appDebugger;  // shared, kept alive while routed here
    ComPtr<TDebugApplicationNode> m_rootNodeSink;
    QList<TKyUnit*> m_units;
    QHash<IUnknown*, TKyUnit*> m_unitsByDocument;  // by the document's identity
    ComPtr<IRemoteDebugApplicationThread> m_thread;
    ComPtr<IDebugStackFrame> m_stackFrame;
    TDebuggerHub* m_debugger = nullptr;
    bool m_attached = false;
    bool m_inBreak = false;
    BREAKREASON m_breakReason = 0;
    int m_runToCursorLine = -1;
    TCustomUnit* m_runToCursorUnit = nullptr;
    bool m_runToCursorPending = false;
    std::unique_ptr<QTimer> m_activationTimer;
    std::unique_ptr<TSemaphore> m_breakLock;
    TKyUnit* m_currentUnit = nullptr;
    bool m_clearingUnits = false;
    bool m_unitLimitReported = false;

    bool m_opened = false;
    bool m_closed = false;
    int m_busy = 0;
    bool m_freeWhenIdle = false;
};
