#pragma once
// The hub knows the one project being debugged and carries the events through which
// breaks, errors and the end of debugging reach the main window.

#include <QString>

#include <functional>

class TScriptProject;
class TCustomUnit;

class TDebuggerHub {
public:
    using TBreakEvent = std::function<void(TScriptProject* project, TCustomUnit* unit, int line)>;
    using TDetachEvent = std::function<void()>;
    using TErrorEvent = std::function<void(TScriptProject* project, const QString& message, int line,
                                           TCustomUnit* unit)>;

    TScriptProject* Project() const { return m_project; }
    // Detaches the current project (which resumes it when stopped) and attaches the given
    // one; nothing happens when it already is the current one.
    void SetProject(TScriptProject* project);

    // A break to show; line -1 asks only to open the unit.
    TBreakEvent OnBreak;
    // The attached project closed.
    TDetachEvent OnDetach;
    // A script error or an invalid breakpoint condition.
    TErrorEvent OnError;

    void DoBreak(TScriptProject* project, TCustomUnit* unit, int line);
    void DoDetach();
    void DoError(TScriptProject* project, const QString& message, int line, TCustomUnit* unit);

private:
    TScriptProject* m_project = nullptr;
};

// The program's hub, or nullptr before it is created.
extern TDebuggerHub* DebuggerHub;
void CreateDebuggerHub();
void FreeDebuggerHub();

// Called by a project when a break lands in a project other than the hub's one; the main
// window attaches that project and shows the unit. Empty does nothing.
extern std::function<void(TScriptProject* project, TCustomUnit* unit)> ActivateProjectHook;
