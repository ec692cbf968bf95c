/*
 * Keeps the hub's current project and forwards breaks, errors and detaches to whatever handlers
 * the main window installed.
 */
#include "engine/DebuggerHub.h"

#include "engine/ScriptProject.h"

TDebuggerHub* DebuggerHub = nullptr;
std::function<void(TScriptProject*, TCustomUnit*)> ActivateProjectHook;

void TDebuggerHub::SetProject(TScriptProject* project)
{
    if (project == m_project)
        return;
    TScriptProject* previous = m_project;
    // Cleared first: detaching may pump events that ask the hub for its project.
    m_project = nullptr;
    // The previous project is detached before the new one is attached, so at most one project is
    // attached through the hub.
    if (previous)
        previous->Detach();
    m_project = project;
    if (project)
        project->Attach(this);
}

void TDebuggerHub::DoBreak(TScriptProject* project, TCustomUnit* unit, int line)
{
    // A copy, so the call still runs if the handler replaces OnBreak while it runs.
    TBreakEvent handler = OnBreak;
    if (handler)
        handler(project, unit, line);
}

void TDebuggerHub::DoDetach()
{
    TDetachEvent handler = OnDetach;
    if (handler)
        handler();
}

void TDebuggerHub::DoError(TScriptProject* project, const QString& message, int line, TCustomUnit* unit)
{
    TErrorEvent handler = OnError;
    if (handler)
        handler(project, message, line, unit);
}

void CreateDebuggerHub()
{
    if (!DebuggerHub)
        DebuggerHub = new TDebuggerHub;
}

void FreeDebuggerHub()
{
    delete DebuggerHub;
    DebuggerHub = nullptr;
}
