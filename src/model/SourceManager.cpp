/*
 * Owns the open sources, the breakpoint list and the watch items for one attached script project,
 * and passes questions about units, evaluation and the stack on to that project.
 * CreateSourceManager builds the single instance and installs it as the engine's source manager,
 * and FreeSourceManager undoes both. Listeners receive source added, closing, closed, show and
 * break-state events; because a listener may close a source, methods check IndexOfSource again
 * after each Notify. Project notifications close sources and drop breakpoints and the execution
 * unit when units or the project go away, so no freed unit stays referenced.
 */
#include "model/SourceManager.h"

#include "engine/CustomUnit.h"
#include "engine/ProjectRegistry.h"
#include "util/exception.h"
#include "util/trace.h"

#include <QLoggingCategory>

// The program's debugger output; silent unless enabled with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcSourceManager, "orval.model", QtWarningMsg)

namespace {

ORVAL_DECLARE_EXCEPTION(ESourceManagerError, Exception);

}  // namespace

// Null until CreateSourceManager runs, and null again once FreeSourceManager starts.
TSourceManager* SourceManager = nullptr;

TSourceManager::TSourceManager()
    : m_breakPoints(std::make_unique<TBreakPoints>(this))
    , m_watchItems(std::make_unique<TWatchItems>(this))
{
    // Paired with the unregister in the destructor, which uses the same method and object.
    RegisterProjectNotifier(MakeProjectNotifyEvent<TSourceManager, &TSourceManager::ProjectNotify>(this));
}

TSourceManager::~TSourceManager()
{
    // Unregistered first, so no project notification reaches the manager while it is being torn
    // down.
    UnregisterProjectNotifier(MakeProjectNotifyEvent<TSourceManager, &TSourceManager::ProjectNotify>(this));
    // Shutdown: sources first (they follow the breakpoint list), then the lists, silently.
    try {
        // Closing sends notifications; a failure there is traced, not thrown out of the
        // destructor.
        CloseAllSources();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TSourceManager"), QStringLiteral("Destroy"),
                       QStringLiteral("CloseAllSources"), e);
    }
    // Drops any sources that remain if CloseAllSources stopped partway.
    m_sources.clear();
    m_watchItems.reset();
    m_breakPoints->FreeSilently();
    // Cleared only while the engine still points here, so another manager installed since then is
    // left alone.
    if (EngineSourceManager() == this)
        SetEngineSourceManager(nullptr);
}

void TSourceManager::Notify(TDebuggerSource* source, TSourceEvent event)
{
    m_listeners.Notify(this, source, event);
}

// ---------------------------------------------------------------------------------------
// Sources

TDebuggerSource* TSourceManager::FindSource(TCustomUnit* unit) const
{
    // Returns the first match; OpenSource reuses an existing source, so each unit has at most one.
    for (const auto& source : m_sources)
        if (source->UnitHandle() == unit)
            return source.get();
    return nullptr;
}

bool TSourceManager::FindSource(TCustomUnit* unit, QStringList* lines)
{
    TDebuggerSource* source = FindSource(unit);
    if (!source)
        return false;
    // lines may be null when the caller only wants to know whether the unit is open.
    if (lines)
        *lines = source->Lines();
    return true;
}

int TSourceManager::IndexOfSource(const TDebuggerSource* source) const
{
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i].get() == source)
            return int(i);
    return -1;
}

TDebuggerSource* TSourceManager::OpenSource(TCustomUnit* unit)
{
    // An already open unit is returned as it is: no new notification and no scrolling.
    if (TDebuggerSource* existing = FindSource(unit))
        return existing;
    auto owned = std::make_unique<TDebuggerSource>(this);
    TDebuggerSource* source = owned.get();
    // Listed before loading and notifying, so listeners can find the source and even close it.
    m_sources.push_back(std::move(owned));
    source->SetUnit(unit);
    Notify(source, seSourceAdded);
    // A listener may have closed it again.
    if (IndexOfSource(source) < 0)
        return nullptr;
    source->Frame()->ScrollToTop();
    return source;
}

void TSourceManager::CloseSource(TDebuggerSource* source)
{
    const int index = IndexOfSource(source);
    if (index < 0)
        return;
    // Cleared before seSourceClosing, so no listener sees a closing source as the active or frame
    // source.
    if (m_frameSource == source)
        m_frameSource = nullptr;
    if (m_activeSource == source)
        m_activeSource = nullptr;
    Notify(source, seSourceClosing);
    // A listener of seSourceClosing may have closed it already.
    const int at = IndexOfSource(source);
    if (at < 0)
        return;
    // The source is destroyed, which also unregisters its breakpoint listener, before
    // seSourceClosed is sent; listeners then receive the pointer of a destroyed object and can
    // only compare it.
    std::unique_ptr<TDebuggerSource> owned = std::move(m_sources[size_t(at)]);
    m_sources.erase(m_sources.begin() + at);
    owned.reset();
    Notify(source, seSourceClosed);
}

void TSourceManager::CloseAllSources()
{
    // Always closes the last source; CloseSource removes it unless a listener already has, so the
    // loop ends.
    while (!m_sources.empty())
        CloseSource(m_sources.back().get());
}

void TSourceManager::SetActiveSource(TDebuggerSource* source)
{
    m_activeSource = source;
    // A null source is passed through too, so listeners are told about a show request with no
    // source.
    DoShowSource(source);
}

void TSourceManager::DoShowSource(TDebuggerSource* source)
{
    try {
        // Failures in listeners are logged and traced here, not passed on to the caller.
        Notify(source, seShowSource);
    } catch (const std::exception& e) {
        qCDebug(lcSourceManager).noquote() << FormatFailureLine(QStringLiteral("TSourceManager.DoShowSource"), e);
        TraceException(QStringLiteral("TSourceManager.DoShowSource"), e);
    }
}

void TSourceManager::ShowUnit(TCustomUnit* unit)
{
    TDebuggerSource* source = OpenSource(unit);
    // OpenSource returns null when a listener closed the new source during seSourceAdded.
    if (source)
        SetActiveSource(source);
}

void TSourceManager::ShowUnitLine(TCustomUnit* unit, int line)
{
    ShowUnit(unit);
    if (m_activeSource)
        m_activeSource->GotoLine(line);
}

int TSourceManager::CaretLine() const
{
    if (!m_activeSource)
        return 0;
    const int line = m_activeSource->Frame()->CaretLine();
    // The negative caret line an editor can report is clamped to 0.
    return line < 0 ? 0 : line;
}

QString TSourceManager::GetExpressionAtCursor() const
{
    if (!m_activeSource)
        return QString();
    return m_activeSource->Frame()->GetExpressionAtCursor();
}

void TSourceManager::InvalidateActiveSource()
{
    if (m_activeSource)
        m_activeSource->Frame()->Invalidate();
}

void TSourceManager::ToggleBreakPointAtCursor()
{
    // Acts on the first line too: with an active source the caret line is always a line of
    // its text, so the answer 0 is no reason to do nothing.
    if (!m_activeSource)
        return;
    TDebuggerSource* source = m_activeSource;
    // A line typed into the editor is no line of the running text: nothing to toggle there.
    if (source->Frame()->CaretLine() < 0)
        return;
    source->ToggleBreakPoint(CaretLine());
    // Toggling changes the breakpoint list, whose listeners may close the source, so it is checked
    // again before use.
    if (IndexOfSource(source) >= 0)
        source->Frame()->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Execution point and break state

void TSourceManager::SetExecLine(int line)
{
    // A new execution line cancels any selected call-stack frame line.
    m_frameLine = -1;
    if (ExecUnit) {
        // Only an open source is marked; m_execLine is stored anyway, so a source opened later
        // picks it up in LoadText.
        if (TDebuggerSource* source = FindSource(ExecUnit))
            source->MarkExecLine(line);
    }
    m_execLine = line;
}

void TSourceManager::SetFrameLine(int line)
{
    m_frameLine = line;
    // The frame line is tied to the source active right now; IsFrameLine compares that source's
    // unit.
    m_frameSource = m_activeSource;
}

void TSourceManager::SetInBreak(bool value)
{
    // A repeated value does nothing: no watch refresh and no notification.
    if (value == m_inBreak)
        return;
    m_inBreak = value;
    // Leaving a break clears the execution line; -1 moves no caret.
    if (!value)
        SetExecLine(-1);
    m_watchItems->RefreshAll();
    // Watch items are refreshed before listeners hear of the new state.
    Notify(nullptr, seBreakStateChanged);
}

void TSourceManager::SetProject(TScriptProject* project)
{
    if (project == m_project)
        return;
    // The breakpoints are cleared while m_project still names the previous project.
    m_breakPoints->Clear();
    m_project = project;
}

// ---------------------------------------------------------------------------------------
// Questions for the project

TScriptProject* TSourceManager::RequireProject(const char* operation) const
{
    // For example, GetUnits without a project throws "GetUnits needs a project".
    if (!m_project)
        throw ESourceManagerError(QStringLiteral("%1 needs a project").arg(QLatin1String(operation)));
    return m_project;
}

void TSourceManager::SetEvaluating(bool value)
{
    // Evaluations nest (one runs the event loop while it waits, and a timer may start
    // another); the flag stays set until the outermost one has finished.
    m_evaluating += value ? 1 : -1;
    // Every step notifies the projects; two nested evaluations, for example, move the count 1, 2,
    // 1, 0 and send four notifications.
    NotifyProjects(m_project, pnEvaluating, nullptr);
}

bool TSourceManager::Evaluate(const QString& expression, int timeOut, IkyEvalResultPtr& result,
                              bool allowSideEffects)
{
    // Outside a break or without a project, the result holds the not-accessible text and the call
    // returns false, so callers still get a result.
    if (!m_inBreak || !m_project) {
        result = NewEvalResult();
        result->SetValue(QString::fromUtf16(ProcessNotAccessible));
        return false;
    }
    TScriptProject* project = m_project;
    // The catch below rethrows after decrementing, so an exception never leaves the evaluation
    // count raised.
    SetEvaluating(true);
    bool ok = false;
    try {
        ok = project->Evaluate(expression, timeOut, result, allowSideEffects);
    } catch (...) {
        SetEvaluating(false);
        throw;
    }
    SetEvaluating(false);
    // A missing result is replaced by a fresh one and reported as failure.
    if (!result) {
        result = NewEvalResult();
        ok = false;
    }
    return ok;
}

void TSourceManager::GetStackFrames(const TStackFrameCallback& callback)
{
    if (!callback)
        return;
    if (!m_inBreak || !m_project) {
        // Without a break or project, the callback gets two calls, the first with 1 and empty
        // strings, the second with 0 and the not-accessible text.
        callback(nullptr, 1, QString(), QString());
        callback(nullptr, 0, QString::fromUtf16(ProcessNotAccessible), QString());
        return;
    }
    m_project->GetStackFrames(callback);
}

void TSourceManager::GetLocals(TEvalResultList& result)
{
    // Outside a break the list is left as the caller passed it.
    if (!m_inBreak || !m_project)
        return;
    m_project->GetLocals(&result);
}

QString TSourceManager::GetUnitName(TCustomUnit* unit)
{
    QString name;
    // Throws without a project; LoadText catches and traces this.
    RequireProject("GetUnitName")->GetUnitName(unit, name);
    return name;
}

void TSourceManager::GetUnits(QList<TCustomUnit*>& list)
{
    RequireProject("GetUnits")->GetUnits(list);
}

QString TSourceManager::GetUnitText(TCustomUnit* unit)
{
    qCDebug(lcSourceManager).noquote()
        << QStringLiteral("GetUnitText=%1").arg(quintptr(unit));
    QString text;
    RequireProject("GetUnitText")->GetUnitText(unit, text);
    return text;
}

void TSourceManager::AddBreakPoint(TCustomBreakPoint* breakpoint)
{
    RequireProject("AddBreakPoint")->AddBreakPoint(breakpoint);
}

void TSourceManager::BreakPointChanged(TCustomBreakPoint* breakpoint, TBreakPointChanges changes)
{
    RequireProject("BreakPointChanged")->BreakPointChanged(breakpoint, changes);
}

void TSourceManager::RemoveBreakPoint(TCustomBreakPoint* breakpoint)
{
    // Unlike AddBreakPoint and BreakPointChanged, removal is quietly skipped without a project.
    if (m_project)
        m_project->RemoveBreakPoint(breakpoint);
}

// ---------------------------------------------------------------------------------------
// Project notifications

void TSourceManager::ProjectNotify(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
{
    if (kind == pnProjectRemoved && !m_project) {
        // Nothing attached: the execution point cannot belong to a living unit any more.
        ExecUnit = nullptr;
        m_watchItems->DeleteAll();
        return;
    }
    // Notifications about any project other than the attached one are ignored.
    if (!project || project != m_project)
        return;
    if (kind == pnProjectRemoved) {
        // The attached project went away without the user interface stopping debugging
        // first. Its units are freed already: drop everything that refers to them, and
        // never call the project again.
        SetInBreak(false);
        // m_project is still set during these steps and is cleared only at the end.
        CloseAllSources();
        m_breakPoints->ClearWithoutProject();
        m_project = nullptr;
        ExecUnit = nullptr;
        return;
    }
    if (kind == pnUnitChanged) {
        // A changed unit is reloaded only when a source shows it.
        if (TDebuggerSource* source = FindSource(unit))
            source->LoadText();
    } else if (kind == pnUnitRemoved) {
        if (TDebuggerSource* source = FindSource(unit))
            CloseSource(source);
        // Breakpoints of the removed unit are dropped even when no source was open for it.
        m_breakPoints->DeleteUnit(unit);
        if (ExecUnit == unit)
            ExecUnit = nullptr;  // never leave a reference to a freed unit behind
    }
}

// ---------------------------------------------------------------------------------------

TSourceManager* CreateSourceManager()
{
    // Later calls return the same manager without installing it again.
    if (!SourceManager) {
        SourceManager = new TSourceManager();
        SetEngineSourceManager(SourceManager);
    }
    return SourceManager;
}

void FreeSourceManager()
{
    TSourceManager* manager = SourceManager;
    // The global is cleared before deletion, so code run by the destructor no longer finds this
    // manager through it.
    SourceManager = nullptr;
    if (EngineSourceManager() == manager)
        SetEngineSourceManager(nullptr);
    delete manager;
}
