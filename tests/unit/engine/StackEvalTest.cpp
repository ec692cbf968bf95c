// The call stack, local variables and evaluation in the stopped frame.

#include "EngineFixture.h"
#include "engine/Evaluation.h"

#include <QTimer>

using namespace enginetest;

namespace {

// One record per callback from GetStackFrames, in the order the calls arrive; Unit stays null
// where a frame's document is no unit.
struct FrameCall {
    TCustomUnit* Unit;
    int Line;
    QString Description;
    QString Language;
};

class StackEval : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        OpenProject();
    }

    // Collects every callback into a list. calls is read right after GetStackFrames returns, so
    // the tests rely on each callback being made before that return.
    QList<FrameCall> Frames()
    {
        QList<FrameCall> calls;
        Project->GetStackFrames([&](TCustomUnit* unit, int line, const QString& description, const QString& language) {
            calls.append({unit, line, description, language});
        });
        return calls;
    }

    // Stops at line 4 of main.vbs with a frame whose evaluations complete as told.
    ComPtr<FakeStackFrame> StopWith(FakeCompletion completion)
    {
        ComPtr<FakeStackFrame> frame = App->MakeFrame(Main.get(), 4);
        // Gives the frame one local from the start, so GetLocals always finds "a" first, before
        // anything a test adds.
        frame->AddLocal(QStringLiteral("a"), QStringLiteral("Integer"), QStringLiteral("1"));
        // Every evaluation in this frame answers "value of " plus the text it was handed, so a
        // test can see which text reached the frame: "a + 1" comes back as "value of a + 1".
        frame->Evaluator = [frame = frame.get(), completion](const QString& text, DWORD) {
            FakeEvalOutcome outcome;
            outcome.Completion = completion;
            // The property carries a name on purpose: EvaluateInTheStoppedFrame checks that the
            // result still reports no name.
            outcome.Result = FakeProperty::Make(QStringLiteral("ignored"), QStringLiteral("Integer"),
                                                QStringLiteral("value of ") + text);
            return outcome;
        };
        // Each call stops the script again with a new frame, so one test can switch completion
        // modes by calling StopWith twice.
        App->Break(BREAKREASON_STEP, {frame});
        return frame;
    }
};

}  // namespace

// The frames are passed innermost first. GetStackFrames first makes one call whose Line is the
// frame count and whose other fields are empty. It then reports the frames outermost first: Global
// code at 6, then eval, then Foo at 4.
TEST_F(StackEval, FramesFromTheOutermostToTheCurrent)
{
    ComPtr<FakeDocument> foreign(new FakeDocument(Log, QStringLiteral("eval code"), QString(), QStringLiteral("Foo\n")));
    foreign->AddStatementsPerLine();
    App->Break(BREAKREASON_STEP, {App->MakeFrame(Main.get(), 4, QStringLiteral("Foo"), QStringLiteral("VBScript")),
                                  App->MakeFrame(foreign.get(), 0, QStringLiteral("eval"), QStringLiteral("JScript")),
                                  App->MakeFrame(Main.get(), 6, QStringLiteral("Global code"))});
    const QList<FrameCall> calls = Frames();
    // Four calls: the count call plus three frames.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].Unit, nullptr);
    EXPECT_EQ(calls[0].Line, 3);
    EXPECT_TRUE(calls[0].Description.isEmpty() && calls[0].Language.isEmpty());
    EXPECT_EQ(calls[1].Description, QStringLiteral("Global code"));
    EXPECT_EQ(calls[1].Unit, MainUnit);
    EXPECT_EQ(calls[1].Line, 6);
    EXPECT_EQ(calls[2].Unit, nullptr);  // a document that is no unit
    EXPECT_EQ(calls[2].Line, -1);
    EXPECT_EQ(calls[2].Language, QStringLiteral("JScript"));
    EXPECT_EQ(calls[3].Description, QStringLiteral("Foo"));
    EXPECT_EQ(calls[3].Line, 4);
}

TEST_F(StackEval, OneFrameGivesTheCountAndOneCall)
{
    BreakAt(Lib.get(), 1);
    const QList<FrameCall> calls = Frames();
    // With one frame the count call carries 1, followed by the single frame.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].Line, 1);
    EXPECT_EQ(calls[1].Unit, LibUnit);
    EXPECT_EQ(calls[1].Line, 1);
}

TEST_F(StackEval, FailingFrameListCallsNothing)
{
    BreakAt(Main.get(), 1);
    // The frame list request fails. GetStackFrames makes no call at all, not even the count, and
    // traces the failure instead of throwing, since Frames returns normally.
    App->MainThread->FailFramesNext = true;
    EXPECT_TRUE(Frames().isEmpty());
    ASSERT_FALSE(Trace.isEmpty());
    EXPECT_TRUE(Trace.last().startsWith(QStringLiteral("TOrvalProject.GetStackFrames FillCallStackList Raised.EPlatformStatus:")));
}

TEST_F(StackEval, LocalsOfTheCurrentFrame)
{
    TEvalResultList locals;
    // With no stopped frame, the list is left empty.
    Project->GetLocals(&locals);  // not stopped: nothing
    EXPECT_TRUE(locals.isEmpty());

    ComPtr<FakeStackFrame> frame = StopWith(FakeCompletion::Immediate);
    // Added after "a", so it comes second: locals keep the frame's member order.
    frame->AddLocal(QStringLiteral("s"), QStringLiteral("String"), QStringLiteral("\"x\""));
    Project->GetLocals(&locals);
    ASSERT_EQ(locals.size(), 2);
    EXPECT_EQ(locals[0]->GetName(), QStringLiteral("a"));
    EXPECT_EQ(locals[0]->GetType(), QStringLiteral("Integer"));
    EXPECT_EQ(locals[1]->GetValue(), QStringLiteral("\"x\""));
    // Each result keeps the debug property it was read from, for later expansion.
    EXPECT_TRUE(locals[1]->GetDebugProperty());
    // Pins the exact members request GetLocals sends to the frame's locals property.
    EXPECT_EQ(frame->Locals->Requests.last(), QStringLiteral("members:17/10"));
    // A null list is accepted.
    Project->GetLocals(nullptr);

    frame->Locals->Members.clear();
    locals.clear();
    Project->GetLocals(&locals);
    EXPECT_TRUE(locals.isEmpty());

    // Unlike a failing frame list, a failure to get the frame's property reaches the caller as
    // EPlatformStatus.
    frame->FailGetDebugProperty = true;
    EXPECT_THROW(Project->GetLocals(&locals), EPlatformStatus);
}

TEST_F(StackEval, EvaluateInTheStoppedFrame)
{
    // Posted completion: the result arrives later, and Evaluate must wait for it within the 1000
    // ms.
    ComPtr<FakeStackFrame> frame = StopWith(FakeCompletion::Posted);
    ComPtr<IkyEvalResult> result;
    EXPECT_TRUE(Project->Evaluate(QStringLiteral("a + 1"), 1000, result, true));
    EXPECT_EQ(result->GetValue(), QStringLiteral("value of a + 1"));
    EXPECT_EQ(result->GetType(), QStringLiteral("Integer"));
    EXPECT_TRUE(result->GetName().isEmpty());  // an evaluated value has no name
    EXPECT_TRUE(result->GetDebugProperty());

    EXPECT_TRUE(Project->Evaluate(QStringLiteral("a,h"), 1000, result, false));
    EXPECT_EQ(result->GetValue(), QStringLiteral("value of a"));
    // The ",h" suffix never reaches the frame: the second text parsed is just "a". The number
    // after the bar is what the frame was handed, and it differs between the two calls (3, then
    // 7).
    EXPECT_EQ(frame->Parsed, (QStringList{"a + 1|3", "a|7"}));
    EXPECT_EQ(Log->Last(QStringLiteral("ParseLanguageText")), QStringLiteral("ParseLanguageText(a,10,7)"));
}

TEST_F(StackEval, EvaluationFailuresBecomeTheValue)
{
    ComPtr<IkyEvalResult> result;
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("a"), 100, result, true));  // no stopped frame
    // Even on failure, result is set and carries the message as its value.
    EXPECT_EQ(result->GetValue(), QStringLiteral("Can't get expression context"));

    ComPtr<FakeStackFrame> frame = StopWith(FakeCompletion::Posted);
    frame->Evaluator = [](const QString&, DWORD) {
        FakeEvalOutcome outcome;
        // The evaluation cannot even start. The status text for E_FAIL becomes the value, and
        // Evaluate returns false without waiting.
        outcome.FailStart = true;
        outcome.Result = FakeProperty::Make(QString(), QString(), QString());
        return outcome;
    };
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("a"), 100, result, true));
    EXPECT_EQ(result->GetValue(), StatusMessage(E_FAIL));
}

TEST_F(StackEval, TimeOutAbortsTheEvaluation)
{
    StopWith(FakeCompletion::Never);
    ComPtr<IkyEvalResult> result;
    QElapsedTimer clock;
    clock.start();
    // The expression never completes. Evaluate waits at least the full 50 ms, aborts the
    // expression exactly once and reports the time-out text.
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("endless()"), 50, result, true));
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_EQ(result->GetValue(), QStringLiteral("Evaluate timeout. Script engine is not responding"));
    EXPECT_EQ(Log->Count(QStringLiteral("Abort(endless())")), 1);

    // With a time-out of 0 only a result that is there at once counts.
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("endless()"), 0, result, true));
    // Re-stops with a frame that answers at once, so even a time-out of 0 succeeds.
    StopWith(FakeCompletion::Immediate);
    EXPECT_TRUE(Project->Evaluate(QStringLiteral("quick"), 0, result, true));
    EXPECT_EQ(result->GetValue(), QStringLiteral("value of quick"));
}

TEST_F(StackEval, ResultThatCannotBeReadEndsByTheTimeOut)
{
    ComPtr<FakeStackFrame> frame = StopWith(FakeCompletion::Posted);
    // A completed evaluation without a result property is not reported as a read failure; Evaluate
    // waits out the 60 ms like a hung one.
    frame->Evaluator = [](const QString&, DWORD) { return FakeEvalOutcome(); };  // no result property
    ComPtr<IkyEvalResult> result;
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("a"), 60, result, true));
    EXPECT_EQ(result->GetValue(), EvaluateTimeoutText);
}

TEST_F(StackEval, TimersAndOtherEvaluationsRunDuringTheWait)
{
    StopWith(FakeCompletion::Never);
    // Takes the frame StopWith made. The outer evaluation already got its never-completing
    // outcome, so replacing the evaluator affects only the inner one.
    ComPtr<FakeStackFrame> frame = ComPtr<FakeStackFrame>(App->MainThread->Frames[0]);
    ComPtr<IkyEvalResult> inner;
    bool innerOk = false;
    // Fires 10 ms into the outer wait. The inner result shows that the wait keeps processing
    // timers and that a nested Evaluate can finish.
    QTimer::singleShot(10, [&] {
        // A second evaluation from inside the first one's wait (a hint, a watch).
        frame->Evaluator = [](const QString& text, DWORD) {
            FakeEvalOutcome outcome;
            outcome.Result = FakeProperty::Make(QString(), QString(), text);
            return outcome;
        };
        innerOk = Project->Evaluate(QStringLiteral("inner"), 1000, inner, true);
    });
    ComPtr<IkyEvalResult> outer;
    // The outer call still runs out its own 300 ms, even though the inner one finished meanwhile.
    EXPECT_FALSE(Project->Evaluate(QStringLiteral("outer"), 300, outer, true));
    EXPECT_TRUE(innerOk);
    EXPECT_EQ(inner->GetValue(), QStringLiteral("inner"));
    EXPECT_EQ(outer->GetValue(), EvaluateTimeoutText);
}

TEST_F(StackEval, ProjectFreedDuringAConditionIsDeletedAfterwards)
{
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(MainUnit, 4, true, QStringLiteral("slow"));
    Project->AddBreakPoint(bp);
    ComPtr<FakeStackFrame> frame = StopWith(FakeCompletion::Never);
    App->Break(BREAKREASON_BREAKPOINT, {frame});
    // Only events raised from here on are checked.
    Events.clear();
    // A raw copy is kept because the timer clears Project while CheckBreak is still running on
    // this object.
    TOrvalProject* project = Project;
    QTimer::singleShot(10, [&] {
        // The application goes away while its breakpoint's condition is being evaluated.
        project->Close();
        TOrvalProject::Free(project);
        Project = nullptr;
        // Completes the condition only after the project was closed and freed. The test relies on
        // Free deferring the deletion until CheckBreak returns, since that call is still on the
        // stack.
        frame->Expressions.last()->Complete();
    });
    EXPECT_FALSE(project->CheckBreak(MainUnit, 4));
    // Closing raised only the detach event, and the condition's end raised nothing further.
    EXPECT_EQ(EventKinds(), QStringList{"detach"});
    EXPECT_EQ(Project, nullptr);
}
