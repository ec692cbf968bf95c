// Engine breakpoints of a project: lines become code contexts, run to cursor, and the
// decision at a breakpoint break whether to stop or to go on.

#include "engine/OrvalProject.h"
#include "engine/OrvalProjectGuards.h"

#include "engine/CustomBreakPoint.h"
#include "engine/DebuggerHub.h"
#include "engine/EngineSeams.h"
#include "engine/Evaluation.h"
#include "engine/KyUnit.h"
#include "util/trace.h"

namespace {

// Time limit in milliseconds given to EvaluateInFrame for one breakpoint condition; any failure of
// that evaluation reaches the caller as "Can't evaluate".
constexpr int ConditionTimeoutMs = 3000;

// The user's breakpoint list from the engine's source manager, or null when there is no source
// manager; callers treat null as a list with no breakpoints.
IEngineBreakPointList* UserBreakPoints()
{
    IEngineSourceManager* sources = EngineSourceManager();
    return sources ? sources->BreakPoints() : nullptr;
}

}  // namespace

// Maps a line to the engine's first code context: the parser gives the line's start offset and
// length, the document text gives a document context for that span, and the first code context it
// enumerates is returned. Throws EEngineError when the unit is not one of this project's units or
// the parser gives -1 for either value.
ComPtr<IDebugCodeContext> TOrvalProject::GetCodeContext(TCustomUnit* unit, int line)
{
    const QString noContext = QStringLiteral("Can't get IDDocContext");
    TKyUnit* owned = nullptr;
    for (TKyUnit* u : m_units)
        if (static_cast<TCustomUnit*>(u) == unit)
            owned = u;
    if (!owned)
        throw EEngineError(noContext);
    TOrvalParser* parser = owned->GetParser();
    const int start = parser->LineStart(line);
    const int length = parser->LineLength(line);
    if (start == -1 || length == -1)
        throw EEngineError(noContext);

    ComPtr<IDebugDocumentContext> documentContext;
    OleCheck(owned->DocumentText()->GetContextOfPosition(ULONG(start), ULONG(length), &documentContext));
    ComPtr<IEnumDebugCodeContexts> codeContexts;
    OleCheck(CheckInterface(documentContext.get())->EnumCodeContexts(&codeContexts));
    OleCheck(CheckInterface(codeContexts.get())->Reset());
    ComPtr<IDebugCodeContext> first;
    ULONG fetched = 0;
    OleCheck(codeContexts->Next(1, &first, &fetched));
    // Null when the span holds no code, which callers treat as a line that can carry no
    // breakpoint.
    return fetched >= 1 ? first : nullptr;
}

// The breakpoint is marked not valid when its line has no code context, or when that context maps
// back to another unit or line; only a valid breakpoint has its state sent to the engine. Errors
// from GetCodeContext and SetBreakPoint propagate.
void TOrvalProject::SetBreakPointState(TCustomBreakPoint* breakPoint, BREAKPOINT_STATE state)
{
    CheckInterface(breakPoint);
    ComPtr<IDebugCodeContext> context = GetCodeContext(breakPoint->UnitHandle(), breakPoint->Line());
    if (!context) {
        breakPoint->SetIsNotValid(true);
    } else {
        // A line whose first statement lies on another line holds no breakpoint of its own.
        TKyUnit* unit = nullptr;
        int line = -1;
        CodeContextToUnitLine(context.get(), false, unit, line);
        breakPoint->SetIsNotValid(!(unit && static_cast<TCustomUnit*>(unit) == breakPoint->UnitHandle()
                                    && line == breakPoint->Line()));
    }
    if (!breakPoint->IsNotValid())
        OleCheck(context->SetBreakPoint(state));
}

void TOrvalProject::AddBreakPoint(TCustomBreakPoint* breakPoint)
{
    SetBreakPointState(breakPoint, BREAKPOINT_ENABLED);
}

void TOrvalProject::RemoveBreakPoint(TCustomBreakPoint* breakPoint)
{
    SetBreakPointState(breakPoint, BREAKPOINT_DELETED);
}

// Only a change of the enabled flag reaches the engine; the condition and pass count are read from
// the breakpoint each time it is hit.
void TOrvalProject::BreakPointChanged(TCustomBreakPoint* breakPoint, unsigned changes)
{
    if (!(changes & bcEnabled))
        return;
    CheckInterface(breakPoint);
    SetBreakPointState(breakPoint, breakPoint->GetEnabled() ? BREAKPOINT_ENABLED : BREAKPOINT_DISABLED);
}

// The same test as SetBreakPointState but without touching the engine: true only when the line's
// first code context maps back to the same unit and line. Any std::exception, such as one for a
// foreign unit, gives false.
bool TOrvalProject::CanSetBreakPoint(TCustomUnit* unit, int line)
{
    try {
        ComPtr<IDebugCodeContext> context = GetCodeContext(unit, line);
        if (!context)
            return false;
        TKyUnit* mapped = nullptr;
        int mappedLine = -1;
        CodeContextToUnitLine(context.get(), false, mapped, mappedLine);
        return mapped && static_cast<TCustomUnit*>(mapped) == unit && mappedLine == line;
    } catch (const std::exception&) {
        return false;
    }
}

bool TOrvalProject::UserHasBreakPoint(TCustomUnit* unit, int line) const
{
    IEngineBreakPointList* list = UserBreakPoints();
    return list && list->Find(unit, line) >= 0;
}

// A stack-local breakpoint used only to reach the engine. It never enters the user's list, so
// UserHasBreakPoint stays false for that line, and CheckBreak recognises it as the run-to-cursor
// target.
void TOrvalProject::SetTemporaryBreakPoint(TCustomUnit* unit, int line, BREAKPOINT_STATE state)
{
    TKyBreakPoint breakPoint(unit, line);
    SetBreakPointState(&breakPoint, state);
}

// Records the target before resuming, so the next breakpoint break can be matched against it. When
// the user already has a breakpoint on that line, no temporary breakpoint is set.
void TOrvalProject::RunToCursor(TCustomUnit* unit, int line)
{
    m_runToCursorUnit = unit;
    m_runToCursorLine = line;
    m_runToCursorPending = true;
    if (!UserHasBreakPoint(unit, line)) {
        try {
            SetTemporaryBreakPoint(unit, line, BREAKPOINT_ENABLED);
        } catch (...) {
            // Nothing was set, so nothing can end the run to cursor later.
            m_runToCursorPending = false;
            throw;
        }
    }
    Resume(raContinue);
}

// The busy guard covers the condition evaluations, which wait in the event loop; a Free requested
// meanwhile is put off until this returns.
bool TOrvalProject::CheckBreak(TCustomUnit* unit, int line)
{
    TProjectBusyGuard busy(this);
    return CheckBreakNested(unit, line, false);
}

bool TOrvalProject::CheckBreakNested(TCustomUnit* unit, int line, bool nested)
{
    // A break for any reason other than BREAKREASON_BREAKPOINT stops, and nothing further is
    // checked.
    const bool stop = m_breakReason != BREAKREASON_BREAKPOINT;
    if (m_breakReason == BREAKREASON_BREAKPOINT && !UserHasBreakPoint(unit, line)) {
        // An engine breakpoint without a user breakpoint is a run-to-cursor target.
        m_runToCursorUnit = unit;
        m_runToCursorLine = line;
        m_runToCursorPending = true;
    }
    if (m_breakReason != BREAKREASON_BREAKPOINT)
        return stop;

    // While a run to cursor is pending, the break stops at the target. A break elsewhere goes
    // through the nested check instead, which resumes on its own unless a user breakpoint there is
    // hit.
    if (m_runToCursorPending && !nested) {
        bool match = (unit == m_runToCursorUnit && line == m_runToCursorLine);
        if (!match)
            match = CheckBreakNested(unit, line, true);
        if (!match || m_closed)
            return false;
        // Only a temporary breakpoint is deleted and the run ended. A failed deletion is traced,
        // and the run still counts as ended.
        if (!UserHasBreakPoint(m_runToCursorUnit, m_runToCursorLine)) {
            try {
                SetTemporaryBreakPoint(m_runToCursorUnit, m_runToCursorLine, BREAKPOINT_DELETED);
            } catch (const std::exception& e) {
                TraceException(QStringLiteral("TOrvalProject.CheckBreak DeleteRunToCursor"), e);
            }
            m_runToCursorPending = false;
        }
        return true;
    }

    IEngineBreakPointList* list = UserBreakPoints();
    const int index = list ? list->Find(unit, line) : -1;
    TCustomBreakPoint* breakPoint = index >= 0 ? list->Item(index) : nullptr;
    // With no user breakpoint on this line, the engine breakpoint is not the user's, so execution
    // continues without stopping.
    if (!breakPoint) {
        Resume(raContinue);
        return false;
    }
    bool hit = false;
    try {
        hit = BreakPointHit(breakPoint);
    } catch (const std::exception& e) {
        // The condition's evaluation waited in the event loop; the project may have been
        // closed meanwhile, and its units with it.
        if (m_closed)
            return false;
        // A bad condition is reported through the hub with its unit and line, and the break does
        // not count as a hit.
        if (m_debugger)
            m_debugger->DoError(this, ExceptionMessage(e), line, unit);
        return false;
    }
    // Checked again after a successful evaluation, for the same reason as in the catch.
    if (m_closed)
        return false;
    if (hit)
        return true;
    Resume(raContinue);
    return false;
}

// A disabled breakpoint never stops. Otherwise CountPass decides first and the condition second,
// and a failure of either is rethrown as one EEngineError that names the condition text.
bool TOrvalProject::BreakPointHit(TCustomBreakPoint* breakPoint)
{
    if (!breakPoint->GetEnabled())
        return false;
    // Kept: the breakpoint may be gone when the condition's evaluation returns.
    const QString condition = breakPoint->Condition();
    try {
        if (!breakPoint->CountPass())
            return false;
        return ConditionTrue(breakPoint);
    } catch (const std::exception& e) {
        throw EEngineError(QStringLiteral("Invalid breakpoint condition: %1. Error message: %2")
                               .arg(condition, ExceptionMessage(e)));
    }
}

// An empty condition always holds. Otherwise the result's value text is compared without regard to
// case: "TRUE" stops and "false" goes on. Anything else throws, including a null result or a value
// such as "1".
bool TOrvalProject::ConditionTrue(TCustomBreakPoint* breakPoint)
{
    const QString condition = breakPoint->Condition();
    if (condition.isEmpty())
        return true;
    // Evaluated as a condition with side effects allowed: calls may run, but VBScript's
    // "a = b" compares instead of assigning, so testing a breakpoint never changes the script.
    ComPtr<IkyEvalResult> result;
    try {
        TProjectBusyGuard busy(this);
        // A local reference keeps the frame alive for the whole evaluation, even if m_stackFrame
        // changes while it waits in the event loop.
        ComPtr<IDebugStackFrame> frame = m_stackFrame;
        result = EvaluateInFrame(frame.get(), condition, ConditionTimeoutMs, false, true);
    } catch (const std::exception&) {
        throw EEngineError(QStringLiteral("Can't evaluate"));
    }
    const QString value = result ? result->GetValue() : QString();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EEngineError(QStringLiteral("Type of Condition isn't boolean"));
}
