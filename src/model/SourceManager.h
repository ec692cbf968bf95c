#pragma once
// The model between the debug engine and the user interface: the open sources, the
// execution point and break state, the user's breakpoints and watches, and the questions the
// user interface asks of the project (answered with "process not accesible" while the
// application is not stopped). There is one, SourceManager.

#include "engine/EngineSeams.h"
#include "engine/ProjectRegistry.h"
#include "model/BreakPoints.h"
#include "model/DebuggerSource.h"
#include "model/EngineTypes.h"
#include "model/ListenerList.h"
#include "model/WatchItems.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCustomUnit;

enum TSourceEvent : int {
    seSourceAdded = 0,
    seShowSource = 1,
    seSourceClosing = 2,
    seSourceClosed = 3,
    seBreakStateChanged = 4,
};

// The value an inspection answers with while the application is not stopped.
inline constexpr char16_t ProcessNotAccessible[] = u"process not accesible";

class TSourceManager : public IEngineSourceManager {
public:
    // Listener: (manager, source or nullptr, event). For seSourceClosed the source no longer
    // exists; only its address may be compared.
    using TListeners = TListenerList<TSourceManager*, TDebuggerSource*, TSourceEvent>;

    TSourceManager();
    ~TSourceManager() override;
    TSourceManager(const TSourceManager&) = delete;
    TSourceManager& operator=(const TSourceManager&) = delete;

    // Fields the user interface reads and (for ExecUnit, LaunchPending) writes directly.
    TCustomUnit* ExecUnit = nullptr;
    bool LaunchPending = false;

    TBreakPoints* BreakPoints() override { return m_breakPoints.get(); }
    TWatchItems* WatchItems() const { return m_watchItems.get(); }
    TDebuggerSource* ActiveSource() const { return m_activeSource; }
    int ExecLine() const { return m_execLine; }
    int FrameLine() const { return m_frameLine; }
    TDebuggerSource* FrameSource() const { return m_frameSource; }
    bool InBreak() const { return m_inBreak; }
    bool Evaluating() const { return m_evaluating > 0; }
    TScriptProject* Project() const { return m_project; }

    // Listeners.
    void AddListener(const TListeners::TMethod& method) { m_listeners.AddListener(method); }
    void RemoveListener(const TListeners::TMethod& method) { m_listeners.RemoveListener(method); }
    template <auto M, typename T> void AddListener(T* object) { m_listeners.AddListener<M>(object); }
    template <auto M, typename T> void RemoveListener(T* object) { m_listeners.RemoveListener<M>(object); }

    // Sources.
    TDebuggerSource* OpenSource(TCustomUnit* unit);
    TDebuggerSource* FindSource(TCustomUnit* unit) const;
    int SourceCount() const { return int(m_sources.size()); }
    TDebuggerSource* Sources(int index) const { return m_sources.at(size_t(index)).get(); }
    int IndexOfSource(const TDebuggerSource* source) const;
    void CloseSource(TDebuggerSource* source);
    void CloseAllSources();
    void SetActiveSource(TDebuggerSource* source);
    void ShowUnit(TCustomUnit* unit) override;
    void ShowUnitLine(TCustomUnit* unit, int line) override;
    // 0-based caret line of the active source; 0 without one.
    int CaretLine() const;
    QString GetExpressionAtCursor() const;
    void InvalidateActiveSource();
    // Toggles the breakpoint on the caret line of the active source, the first line included.
    void ToggleBreakPointAtCursor();

    // Execution point and break state.
    void SetExecLine(int line);
    void SetFrameLine(int line);
    void SetInBreak(bool value);
    void SetProject(TScriptProject* project);

    // Questions for the project.
    bool Evaluate(const QString& expression, int timeOut, IkyEvalResultPtr& result,
                  bool allowSideEffects);
    void GetStackFrames(const TStackFrameCallback& callback);
    void GetLocals(TEvalResultList& result);
    QString GetUnitName(TCustomUnit* unit);
    void GetUnits(QList<TCustomUnit*>& list);
    QString GetUnitText(TCustomUnit* unit);

    // Engine calls on behalf of the breakpoint list.
    void AddBreakPoint(TCustomBreakPoint* breakpoint);
    void BreakPointChanged(TCustomBreakPoint* breakpoint, TBreakPointChanges changes);
    void RemoveBreakPoint(TCustomBreakPoint* breakpoint);

    // The project registry's notification; registered by the constructor.
    void ProjectNotify(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);

    // What the engine asks.
    bool HasActiveSource() override { return m_activeSource != nullptr; }
    bool FindSource(TCustomUnit* unit, QStringList* lines) override;

private:
    void Notify(TDebuggerSource* source, TSourceEvent event);
    void DoShowSource(TDebuggerSource* source);
    TScriptProject* RequireProject(const char* operation) const;
    void SetEvaluating(bool value);

    std::unique_ptr<TBreakPoints> m_breakPoints;
    TDebuggerSource* m_activeSource = nullptr;
    int m_execLine = -1;
    TListeners m_listeners;
    int m_frameLine = -1;
    TDebuggerSource* m_frameSource = nullptr;
    bool m_inBreak = false;
    int m_evaluating = 0;
    TScriptProject* m_project = nullptr;
    std::vector<std::unique_ptr<TDebuggerSource>> m_sources;
    std::unique_ptr<TWatchItems> m_watchItems;
};

// The one source manager; made before the main window by CreateSourceManager, which also
// installs it as the engine's source manager, and freed at the end of the program by
// FreeSourceManager. nullptr outside that time.
extern TSourceManager* SourceManager;
TSourceManager* CreateSourceManager();
void FreeSourceManager();
