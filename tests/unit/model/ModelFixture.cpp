/*
 * Implements the test doubles the model tests share. TRecordingProject appends one text line to
 * Calls for each request the model makes, so tests can compare the exact order of engine calls. It
 * can also be told to throw from the breakpoint calls through the FailAdd, FailRemove and
 * FailChange fields. ModelTest gives each test a private registry file, a new global source
 * manager and two small units. TEventLog turns listener callbacks into short strings for
 * comparison.
 */
#include "ModelFixture.h"

#include "engine/CustomBreakPoint.h"
#include "util/exception.h"

namespace {
// Thrown by the recording project when a Fail field is set, carrying that field's text as the
// message.
ORVAL_DECLARE_EXCEPTION(ETestProjectError, Exception);

QString Place(TCustomBreakPoint* bp)
{
    return QStringLiteral("%1:%2").arg(bp->UnitHandle() ? bp->UnitHandle()->Name() : QStringLiteral("-")).arg(bp->Line());
}
}  // namespace

void TRecordingProject::AddBreakPoint(TCustomBreakPoint* bp)
{
    // The call is recorded before the failure check, so a failing call still shows in Calls.
    Calls << QStringLiteral("AddBreakPoint ") + Place(bp);
    if (!FailAdd.isEmpty())
        throw ETestProjectError(FailAdd);
    // Validity depends on the line alone: a breakpoint on a line listed in LinesWithoutCode is
    // marked not valid, and any other is marked valid.
    bp->SetIsNotValid(LinesWithoutCode.contains(bp->Line()));
}

void TRecordingProject::RemoveBreakPoint(TCustomBreakPoint* bp)
{
    Calls << QStringLiteral("RemoveBreakPoint ") + Place(bp);
    if (!FailRemove.isEmpty())
        throw ETestProjectError(FailRemove);
}

void TRecordingProject::BreakPointChanged(TCustomBreakPoint* bp, unsigned changes)
{
    Calls << QStringLiteral("BreakPointChanged %1 %2").arg(Place(bp)).arg(changes);
    if (!FailChange.isEmpty())
        throw ETestProjectError(FailChange);
}

bool TRecordingProject::Evaluate(const QString& expression, int timeoutMs, ComPtr<IkyEvalResult>& result,
                                 bool sideEffects)
{
    // The bool argument prints as a number, so an evaluation of "x" with 1000 ms and no side
    // effects records "Evaluate x 1000 0".
    Calls << QStringLiteral("Evaluate %1 %2 %3").arg(expression).arg(timeoutMs).arg(sideEffects);
    result = NewEvalResult();
    // The text comes from the replaceable Evaluator, which may call back into the model while the
    // evaluation is in progress.
    result->SetValue(Evaluator(expression));
    return true;
}

void TRecordingProject::GetStackFrames(const TStackFrameCallback& callback)
{
    Calls << "GetStackFrames";
    callback(nullptr, 2, QString(), QString());
    callback(Units.value(0), 4, QStringLiteral("outer"), QStringLiteral("VBScript"));
    callback(Units.value(0), 7, QStringLiteral("inner"), QStringLiteral("VBScript"));
}

void TRecordingProject::GetUnitText(TCustomUnit* unit, QString& text)
{
    Calls << QStringLiteral("GetUnitText ") + unit->Name();
    // The text is taken from the unit itself after the request is recorded.
    unit->GetText(text);
}

void TRecordingProject::GetLocals(TEvalResultList* destination)
{
    Calls << "GetLocals";
    // Every call adds the same single local, x with value 1.
    auto r = NewEvalResult();
    r->SetName(QStringLiteral("x"));
    r->SetValue(QStringLiteral("1"));
    destination->append(r);
}

void ModelTest::SetUp()
{
    // Setting the registry file before the source manager exists means everything it reads or
    // stores goes to this test's directory.
    ASSERT_TRUE(m_dir.isValid());
    qputenv("ORVAL_REGISTRY_FILE", m_dir.filePath(QStringLiteral("registry.json")).toUtf8());
    sm = CreateSourceManager();
    unitA = std::make_unique<TTestUnit>(QStringLiteral("a.vbs"), QStringLiteral("x = 1\ny = 2\nz = 3\n"));
    unitB = std::make_unique<TTestUnit>(QStringLiteral("b.js"), QStringLiteral("var q = 1;\n"));
    // Order matters: the project reports unit A first.
    project.Units = {unitA.get(), unitB.get()};
}

void ModelTest::TearDown()
{
    // Frees the global manager created in SetUp, so the next test starts with a new one.
    FreeSourceManager();
}

void TEventLog::SourceEvent(TSourceManager*, TDebuggerSource* source, TSourceEvent event)
{
    // Indexed by the event's value, so this order has to follow the order of TSourceEvent's
    // values.
    static const char* names[] = {"added", "show", "closing", "closed", "breakstate"};
    // A closed source no longer exists: only announce that one went.
    QString what = event == seSourceClosed || !source ? QString() : QStringLiteral(" ") + source->Name();
    Events << QString::fromLatin1(names[event]) + what;
}

void TEventLog::BreakPointEvent(TBreakPoints*, TBreakPoint* bp, TBreakPoint* other, TBreakPointEvent event)
{
    static const char* names[] = {"added", "changed", "removed"};
    // When the notification carries a second breakpoint it is appended after " -> ".
    QString text = QString::fromLatin1(names[event]) + QStringLiteral(" ") + Place(bp);
    if (other)
        text += QStringLiteral(" -> ") + Place(other);
    Events << text;
}

void TEventLog::WatchEvent(TWatchItems*, TWatchItem* watch, TWatchEvent event)
{
    static const char* names[] = {"added", "changed", "removed"};
    // Shows the expression with the watch's current result value, or nothing after "=" when it has
    // no result.
    Events << QString::fromLatin1(names[event]) + QStringLiteral(" ") + watch->Expression() + QStringLiteral("=")
            + (watch->Result() ? watch->Result()->GetValue() : QString());
}

void TEventLog::ProjectEvent(TScriptProject*, TProjectNotification kind, TCustomUnit*)
{
    // Only the notification's number is kept, e.g. "pn3".
    Events << QStringLiteral("pn%1").arg(int(kind));
}
