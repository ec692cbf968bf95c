// Engine breakpoints: validity, states, pass counts, conditions and run to cursor.

#include "EngineFixture.h"

using namespace enginetest;

namespace {

// Tests engine breakpoints through the shared EngineFixture fakes: a project over main.vbs, a fake
// application whose Break raises a break, and a log of the calls made into the fake engine.
// BreakPoints opens the project before each test. HitAt builds a frame at a line whose condition
// evaluator always returns a Boolean with the chosen text and raises a breakpoint break. It then
// asks Project->CheckBreak whether to stop, and also checks that the engine resumed itself exactly
// when it did not stop. UserBreakPoint registers a user breakpoint both in Sources and with the
// project, so the engine is told to set it. Evaluations counts the condition texts the current
// frame was asked to parse.
class BreakPoints : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        OpenProject();
    }

    // A breakpoint break at the line of main.vbs; conditions evaluate to `conditionValue`.
    bool HitAt(int line, const QString& conditionValue = QStringLiteral("True"))
    {
        // A new frame for every hit, so Evaluations counts the parses of this hit only.
        Frame = App->MakeFrame(Main.get(), line);
        Frame->Evaluator = [conditionValue](const QString&, DWORD) {
            FakeEvalOutcome outcome;
            // Type and name stay fixed and only the value text varies; ConditionValueMustBeBoolean
            // feeds texts such as "1" to see them refused.
            outcome.Result = FakeProperty::Make(QString(), QStringLiteral("Boolean"), conditionValue);
            // Immediate completion lets the evaluation finish without pumping events.
            outcome.Completion = FakeCompletion::Immediate;
            return outcome;
        };
        App->Break(BREAKREASON_BREAKPOINT, {Frame});
        // Drops the events raised by Break itself, so only what CheckBreak raises is left to
        // check.
        Events.clear();
        const int resumesBefore = int(App->Resumes.size());
        const bool stop = Project->CheckBreak(MainUnit, line);
        // The engine resumes itself exactly when it does not stop (errors aside).
        if (Events.isEmpty()) {
            EXPECT_EQ(int(App->Resumes.size()) - resumesBefore, stop ? 0 : 1);
        }
        return stop;
    }

    TCustomBreakPoint* UserBreakPoint(int line, bool enabled = true, const QString& condition = QString(),
                                      int passCount = 0)
    {
        // A passCount of 0 or 1 makes the breakpoint stop on every hit, as
        // PassCountZeroOrOneStopsEveryHit shows.
        TCustomBreakPoint* bp = Sources.AddUserBreakPoint(MainUnit, line, enabled, condition, passCount);
        Project->AddBreakPoint(bp);
        return bp;
    }

    // Zero until a hit has made a frame.
    int Evaluations() const { return Frame ? int(Frame->Parsed.size()) : 0; }

    ComPtr<FakeStackFrame> Frame;
};

}  // namespace

TEST_F(BreakPoints, ValidOnlyWhereAStatementStartsOnTheLine)
{
    struct Case {
        int line;
        bool valid;
    };
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{4, true}, Case{6, true}}) {
        TKyBreakPoint bp(MainUnit, c.line);
        Project->AddBreakPoint(&bp);
        // An invalid line is only flagged on the breakpoint and AddBreakPoint does not throw,
        // unlike a line beyond the map below.
        EXPECT_EQ(bp.IsNotValid(), !c.valid) << c.line;
        EXPECT_EQ(Project->CanSetBreakPoint(MainUnit, c.line), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(Main->BreakPointStateOnLine(c.line), BREAKPOINT_ENABLED) << c.line;
        }
    }
    EXPECT_EQ(Log->Count(QStringLiteral("SetBreakPoint")), 4);

    // Beyond the map: a failure for the breakpoint, false for the editor.
    TKyBreakPoint beyond(MainUnit, 7);
    try {
        Project->AddBreakPoint(&beyond);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't get IDDocContext"));
    }
    EXPECT_FALSE(Project->CanSetBreakPoint(MainUnit, 7));
    EXPECT_FALSE(Project->CanSetBreakPoint(MainUnit, -1));
    EXPECT_FALSE(Project->CanSetBreakPoint(nullptr, 1));

    // A platform failure is a failure too, and false for the editor.
    Main->FailGetContextOfPosition = true;
    // With GetContextOfPosition failing in the fake document, the status surfaces as
    // EPlatformStatus.
    TKyBreakPoint failing(MainUnit, 1);
    EXPECT_THROW(Project->AddBreakPoint(&failing), EPlatformStatus);
    EXPECT_FALSE(Project->CanSetBreakPoint(MainUnit, 1));
}

TEST_F(BreakPoints, LineWhoseFirstStatementStartsElsewhereIsNotValid)
{
    ComPtr<FakeDocument> wrapped = App->AddDocument(QStringLiteral("wrapped.vbs"), QString(),
                                                    QStringLiteral("If x Then _\r\n  y = 1\r\n"), nullptr, true, false);
    wrapped->AddStatement(0, 19);  // one statement over both lines
    wrapped->OverlappingContexts = true;
    TKyUnit* unit = Project->Units().last();
    Sources.OpenSource(Project, unit);
    TKyBreakPoint second(unit, 1);
    Project->AddBreakPoint(&second);
    EXPECT_TRUE(second.IsNotValid());
    EXPECT_FALSE(second.GetEnabled());
    EXPECT_EQ(wrapped->Statements[0].State, BREAKPOINT_DELETED);
    EXPECT_TRUE(Project->CanSetBreakPoint(unit, 0));
    EXPECT_FALSE(Project->CanSetBreakPoint(unit, 1));
}

TEST_F(BreakPoints, RemoveAndEnabledChangesReachTheEngine)
{
    TCustomBreakPoint* bp = UserBreakPoint(1);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_ENABLED);
    Log->Clear();
    // Condition and pass count are handled on the project side, so changing them sends nothing to
    // the engine.
    Project->BreakPointChanged(bp, bcCondition | bcPassCount);
    EXPECT_EQ(Log->Count(QStringLiteral("SetBreakPoint")), 0);
    bp->SetEnabled(false);
    Project->BreakPointChanged(bp, bcEnabled);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_DISABLED);
    bp->SetEnabled(true);
    // The engine state follows bcEnabled even when other bits are set in the same mask.
    Project->BreakPointChanged(bp, bcEnabled | bcCondition);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_ENABLED);
    // Removal deletes the engine breakpoint.
    Project->RemoveBreakPoint(bp);
    EXPECT_EQ(Main->BreakPointStateOnLine(1), BREAKPOINT_DELETED);
}

TEST_F(BreakPoints, PassCountZeroOrOneStopsEveryHit)
{
    // Each round removes its breakpoint, so the next pass count starts from a clean line.
    for (int passCount : {0, 1}) {
        TCustomBreakPoint* bp = UserBreakPoint(1, true, QString(), passCount);
        for (int hit = 1; hit <= 3; ++hit)
            EXPECT_TRUE(HitAt(1)) << passCount << " hit " << hit;
        Sources.RemoveUserBreakPoint(bp);
    }
}

TEST_F(BreakPoints, PassCountThreeStopsEveryThirdHitAndCountsFalseConditions)
{
    UserBreakPoint(1, true, QStringLiteral("a > 1"), 3);
    QList<bool> stops;
    QList<int> evaluations;
    // With pass count 3, the condition is asked only on hits 3, 6 and 9, so evaluations are 1
    // there and 0 elsewhere. The false condition on hit 3 cancels that stop but not the counting,
    // so the stops come on hits 6 and 9.
    for (int hit = 1; hit <= 9; ++hit) {
        // The condition is false on hit 3 only.
        stops.append(HitAt(1, hit == 3 ? QStringLiteral("False") : QStringLiteral("True")));
        evaluations.append(Evaluations());
    }
    EXPECT_EQ(stops, (QList<bool>{false, false, false, false, false, true, false, false, true}));
    EXPECT_EQ(evaluations, (QList<int>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // Conditions are evaluated as expressions with side effects allowed (flags 3), marked as
    // conditions so that "=" compares in VBScript instead of assigning.
    EXPECT_EQ(Frame->Parsed, QStringList{QStringLiteral("a > 1|%1").arg(3 | DEBUG_TEXT_CONDITION)});
}

TEST_F(BreakPoints, ConditionValueMustBeBoolean)
{
    UserBreakPoint(1, true, QStringLiteral("n"));
    // The Boolean text is compared without regard to case: "TRUE" stops and "false" resumes.
    EXPECT_TRUE(HitAt(1, QStringLiteral("TRUE")));
    EXPECT_FALSE(HitAt(1, QStringLiteral("false")));

    // A value that is not Boolean makes CheckBreak return false, raises an error at the
    // breakpoint's unit and line, and leaves the script stopped instead of resuming.
    EXPECT_FALSE(HitAt(1, QStringLiteral("1")));
    ASSERT_EQ(EventKinds(), QStringList{"error"});
    EXPECT_EQ(Events[0].Message,
              QStringLiteral("Invalid breakpoint condition: n. Error message: Type of Condition isn't boolean"));
    EXPECT_EQ(Events[0].Line, 1);
    EXPECT_EQ(Events[0].Unit, MainUnit);
    EXPECT_TRUE(App->Stopped);  // left stopped at the place of the error
}

TEST_F(BreakPoints, ConditionThatCannotBeEvaluated)
{
    UserBreakPoint(4, true, QStringLiteral("bad("));
    Frame = App->MakeFrame(Main.get(), 4);
    // A condition that fails to parse reports "Can't evaluate" in the same error format, and the
    // script stays stopped.
    Frame->Evaluator = [](const QString&, DWORD) {
        FakeEvalOutcome outcome;
        outcome.FailParse = true;
        return outcome;
    };
    App->Break(BREAKREASON_BREAKPOINT, {Frame});
    Events.clear();
    EXPECT_FALSE(Project->CheckBreak(MainUnit, 4));
    ASSERT_EQ(EventKinds(), QStringList{"error"});
    EXPECT_EQ(Events[0].Message, QStringLiteral("Invalid breakpoint condition: bad(. Error message: Can't evaluate"));
    EXPECT_TRUE(App->Stopped);
}

TEST_F(BreakPoints, DisabledBreakPointResumesWithoutCounting)
{
    // A disabled breakpoint with pass count 2 resumes on both hits; its condition is never parsed
    // and PassCounter still reads 2.
    TCustomBreakPoint* bp = UserBreakPoint(1, false, QStringLiteral("x"), 2);
    EXPECT_FALSE(HitAt(1));
    EXPECT_FALSE(HitAt(1));
    EXPECT_EQ(bp->PassCounter(), 2);
    EXPECT_EQ(Evaluations(), 0);
}

TEST_F(BreakPoints, EngineBreakPointWithoutUserBreakPointStopsOnce)
{
    // An engine breakpoint with no user breakpoint behind it stops once and is then deleted from
    // the engine, with no run to cursor left pending.
    TKyBreakPoint engineOnly(MainUnit, 6);
    Project->AddBreakPoint(&engineOnly);
    Log->Clear();
    EXPECT_TRUE(HitAt(6));
    EXPECT_EQ(Main->BreakPointStateOnLine(6), BREAKPOINT_DELETED);
    EXPECT_EQ(Log->Last(QStringLiteral("SetBreakPoint")), QStringLiteral("SetBreakPoint(main.vbs@6,0)"));
    EXPECT_FALSE(Project->RunToCursorPending());
}

TEST_F(BreakPoints, RunToCursorStopsAtTheTargetAndCleansUp)
{
    BreakAt(Main.get(), 0);
    Project->RunToCursor(MainUnit, 6);
    EXPECT_TRUE(Project->RunToCursorPending());
    EXPECT_EQ(Main->BreakPointStateOnLine(6), BREAKPOINT_ENABLED);
    ASSERT_EQ(App->Resumes.size(), 1);
    EXPECT_EQ(App->Resumes[0].Action, BREAKRESUMEACTION_CONTINUE);

    // A step on the way does not end it.
    BreakAt(Main.get(), 1);
    EXPECT_TRUE(Project->CheckBreak(MainUnit, 1));
    EXPECT_TRUE(Project->RunToCursorPending());

    // Reaching the target stops, ends the run, and deletes the temporary engine breakpoint.
    EXPECT_TRUE(HitAt(6));
    EXPECT_FALSE(Project->RunToCursorPending());
    EXPECT_EQ(Main->BreakPointStateOnLine(6), BREAKPOINT_DELETED);
}

TEST_F(BreakPoints, RunToCursorPastUserBreakPoints)
{
    UserBreakPoint(4, true, QStringLiteral("c"));
    BreakAt(Main.get(), 0);
    Project->RunToCursor(MainUnit, 6);

    // A user breakpoint whose condition is false: go on, still running to the cursor.
    EXPECT_FALSE(HitAt(4, QStringLiteral("False")));
    EXPECT_TRUE(Project->RunToCursorPending());
    EXPECT_EQ(Main->BreakPointStateOnLine(6), BREAKPOINT_ENABLED);

    // One whose condition is true stops the script and ends the run to cursor.
    EXPECT_TRUE(HitAt(4, QStringLiteral("True")));
    EXPECT_FALSE(Project->RunToCursorPending());
    EXPECT_EQ(Main->BreakPointStateOnLine(6), BREAKPOINT_DELETED);
    EXPECT_EQ(Main->BreakPointStateOnLine(4), BREAKPOINT_ENABLED);
}

TEST_F(BreakPoints, RunToCursorOntoAUserBreakPoint)
{
    UserBreakPoint(4, true, QStringLiteral("c"));
    BreakAt(Main.get(), 0);
    Log->Clear();
    // The target line already carries an enabled user breakpoint, so no new engine breakpoint is
    // set.
    Project->RunToCursor(MainUnit, 4);
    EXPECT_EQ(Log->Count(QStringLiteral("SetBreakPoint")), 0);  // the user's breakpoint is there already
    // Stops there without asking the condition, and stays pending.
    EXPECT_TRUE(HitAt(4, QStringLiteral("False")));
    EXPECT_EQ(Evaluations(), 0);
    EXPECT_TRUE(Project->RunToCursorPending());
    EXPECT_EQ(Main->BreakPointStateOnLine(4), BREAKPOINT_ENABLED);
}

TEST_F(BreakPoints, RunToCursorOntoADisabledUserBreakPointSetsNothing)
{
    // A user breakpoint added disabled still reaches the engine as enabled; only the later
    // BreakPointChanged with bcEnabled disables it there.
    UserBreakPoint(4, false);
    EXPECT_EQ(Main->BreakPointStateOnLine(4), BREAKPOINT_ENABLED);  // the engine was told to add it
    TCustomBreakPoint* bp = Sources.Item(Sources.Find(MainUnit, 4));
    Project->BreakPointChanged(bp, bcEnabled);
    EXPECT_EQ(Main->BreakPointStateOnLine(4), BREAKPOINT_DISABLED);
    BreakAt(Main.get(), 0);
    Log->Clear();
    // Running to that line sets no breakpoint and leaves the disabled state untouched.
    Project->RunToCursor(MainUnit, 4);
    EXPECT_EQ(Log->Count(QStringLiteral("SetBreakPoint")), 0);
    EXPECT_EQ(Main->BreakPointStateOnLine(4), BREAKPOINT_DISABLED);
}

TEST_F(BreakPoints, RunToCursorOntoALineBeyondTheMap)
{
    BreakAt(Main.get(), 0);
    // The throw comes before anything is set or resumed: nothing is pending, no resume is sent,
    // and the script stays stopped.
    EXPECT_THROW(Project->RunToCursor(MainUnit, 7), EEngineError);
    EXPECT_FALSE(Project->RunToCursorPending());
    EXPECT_TRUE(App->Resumes.isEmpty());
    EXPECT_TRUE(App->Stopped);
}
