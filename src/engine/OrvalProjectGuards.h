#pragma once
// Guards shared by the source files of TOrvalProject; not for use elsewhere.

#include "engine/OrvalProject.h"
#include "util/semaphore.h"
#include "util/trace.h"

// Counts the operations of a project that wait in the event loop (evaluations). A project
// freed meanwhile, because its application went away, is deleted when the outermost of
// them returns, so none of them returns into a deleted object.
class TProjectBusyGuard {
public:
    explicit TProjectBusyGuard(TOrvalProject* project)
        : m_project(project)
    {
        ++m_project->m_busy;
    }
    ~TProjectBusyGuard()
    {
        if (--m_project->m_busy == 0 && m_project->m_freeWhenIdle)
            delete m_project;
    }
    TProjectBusyGuard(const TProjectBusyGuard&) = delete;
    TProjectBusyGuard& operator=(const TProjectBusyGuard&) = delete;

private:
    TOrvalProject* m_project;
};

// Keeps break handling and resuming apart. Everything runs on the UI thread, so a lock that
// is already taken is held by an outer frame of this same thread (the event loop re-entered
// the engine); waiting for it would never end, so the operation goes ahead and says so in
// the trace.
class TBreakLockHolder {
public:
    TBreakLockHolder(TOrvalProject* project, const char* operation)
        : m_lock(*project->m_breakLock)
    {
        m_held = m_lock.Wait(0);
        if (!m_held)
            TraceFailure(QStringLiteral("TOrvalProject.%1 BreakLock Raised.EEngineError:break lock already held")
                             .arg(QLatin1String(operation)));
    }
    ~TBreakLockHolder()
    {
        if (m_held)
            m_lock.Release();
    }
    TBreakLockHolder(const TBreakLockHolder&) = delete;
    TBreakLockHolder& operator=(const TBreakLockHolder&) = delete;

private:
    TSemaphore& m_lock;
    bool m_held = false;
};

