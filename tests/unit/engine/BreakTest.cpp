// Breaks reaching the user interface, resuming, and the shared debugger sink.

#include "EngineFixture.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace enginetest;

namespace {
// Tests how breaks from the fake application reach the user interface as recorded Events, how
// Resume and the delayed host activation behave, and how the shared debugger sink routes breaks
// and bring-to-top requests to the attached project. Each test opens the project itself, raises a
// break with BreakAt or App->Break, and checks the recorded event kinds, the project's break state
// and the resume actions the fake application received. OnBreakExtra runs inside the break
// handler, where tests open a source, throw, or resume.
class Breaks : public EngineFixture { };
}  // namespace

TEST_F(Breaks, StepBreakReportsUnitAndLine)
{
    OpenProject();
    BreakAt(Main.get(), 4);
    ASSERT_EQ(EventKinds(), QStringList{"break"});
    EXPECT_EQ(Events[0].Project, Project);
    EXPECT_EQ(Events[0].Unit, MainUnit);
    EXPECT_EQ(Events[0].Line, 4);
    // After a step break the project holds the unit, the reason and a stack frame, and the
    // application stays stopped.
    EXPECT_TRUE(Project->InBreak());
    EXPECT_EQ(Project->CurrentUnit(), MainUnit);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_STEP);
    EXPECT_TRUE(Project->StackFrame());
    EXPECT_TRUE(App->Stopped);
    // Steps and requested breaks always stop.
    EXPECT_TRUE(Project->CheckBreak(MainUnit, 4));
    EXPECT_TRUE(App->Resumes.isEmpty());

    // The same unit again: no request to open it.
    Events.clear();
    // A break in the unit that is already current yields one event, unlike the unit without source
    // below.
    BreakAt(Main.get(), 6, BREAKREASON_LANGUAGE_INITIATED);
    EXPECT_EQ(EventKinds(), QStringList{"break"});
    EXPECT_EQ(Events[0].Line, 6);
}

TEST_F(Breaks, UnitWithoutSourceIsOpenedFirst)
{
    OpenProject(false);
    // The first event carries line -1, asking for the unit to be opened; opening it here makes the
    // project report the break again with the real line, hence two events.
    OnBreakExtra = [this](TScriptProject* p, TCustomUnit* u, int line) {
        if (line == -1)
            Sources.OpenSource(p, u);
    };
    BreakAt(Lib.get(), 2);
    ASSERT_EQ(EventKinds(), (QStringList{"break", "break"}));
    EXPECT_EQ(Events[0].Unit, LibUnit);
    EXPECT_EQ(Events[0].Line, -1);
    EXPECT_EQ(Events[1].Line, 2);
}

TEST_F(Breaks, ErrorBreakReachesOnlyOnError)
{
    OpenProject();
    ComPtr<FakeError> error(new FakeError(QStringLiteral("VBScript runtime error"),
                                          QStringLiteral("Division by zero")));
    // The message joins the error's two texts with CRLF.
    App->BreakAt(Main.get(), 4, BREAKREASON_ERROR, error.get());
    ASSERT_EQ(EventKinds(), QStringList{"error"});
    EXPECT_EQ(Events[0].Message, QStringLiteral("VBScript runtime error\r\nDivision by zero"));
    EXPECT_EQ(Events[0].Line, 4);
    EXPECT_EQ(Events[0].Unit, MainUnit);
    EXPECT_TRUE(Project->InBreak());

    Events.clear();
    // When the exception info cannot be read, both texts are empty and only the CRLF is left.
    error->FailGetExceptionInfo = true;
    App->BreakAt(Main.get(), 1, BREAKREASON_ERROR, error.get());
    ASSERT_EQ(EventKinds(), QStringList{"error"});
    EXPECT_EQ(Events[0].Message, QStringLiteral("\r\n"));
}

TEST_F(Breaks, BreakOutsideTheProjectsUnitsIsResumedUnseen)
{
    OpenProject();
    ComPtr<FakeDocument> foreign(new FakeDocument(Log, QStringLiteral("other.vbs"), QString(), QStringLiteral("x\n")));
    foreign->AddStatementsPerLine();
    // A document outside the project's units is resumed with continue, raises no event, and leaves
    // the project out of break.
    App->BreakAt(foreign.get(), 0, BREAKREASON_LANGUAGE_INITIATED);
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_FALSE(Project->InBreak());
    EXPECT_EQ(Project->CurrentUnit(), nullptr);
    ASSERT_EQ(App->Resumes.size(), 1);
    EXPECT_EQ(App->Resumes[0].Action, BREAKRESUMEACTION_CONTINUE);
    EXPECT_FALSE(App->Stopped);

    // A thread without frames, and a frame whose place cannot be read, go the same way.
    App->Break(BREAKREASON_HOST_INITIATED, {});
    ComPtr<FakeStackFrame> broken = App->MakeFrame(Main.get(), 1);
    broken->FailGetCodeContext = true;
    App->Break(BREAKREASON_STEP, {broken});
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(App->Resumes.size(), 3);
    EXPECT_FALSE(App->Stopped);
}

TEST_F(Breaks, BreakInAnotherProjectActivatesItFirst)
{
    OpenProject(true, false);
    // With ActivateAttaches set, the activate event comes first and the project ends up attached
    // and held by the hub before the break event.
    ActivateAttaches = true;
    BreakAt(Main.get(), 1);
    ASSERT_EQ(EventKinds(), (QStringList{"activate", "break"}));
    EXPECT_EQ(Events[0].Unit, MainUnit);
    EXPECT_EQ(DebuggerHub->Project(), Project);
    EXPECT_TRUE(Project->Attached());
}

TEST_F(Breaks, ResumeSendsTheActionMinusOne)
{
    OpenProject();
    // Each action from raAbort to raIgnore reaches the platform as that value minus one, always
    // with the abort-and-return error action.
    for (int action = raAbort; action <= raIgnore; ++action) {
        BreakAt(Main.get(), 1);
        EXPECT_EQ(Project->Resume(action), S_OK);
        EXPECT_FALSE(Project->InBreak());
        ASSERT_FALSE(App->Resumes.isEmpty());
        EXPECT_EQ(App->Resumes.last().Action, BREAKRESUMEACTION(action - 1));
        EXPECT_EQ(App->Resumes.last().ErrorAction, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
    }
    // Resuming a running application passes the platform's refusal back.
    EXPECT_TRUE(FAILED(Project->Resume(raContinue)));
    Project->ResumeIfStopped();  // not stopped: nothing sent
    EXPECT_EQ(App->Resumes.size(), 7);
    // CauseBreak is forwarded to the application once.
    EXPECT_EQ(Project->CauseBreak(), S_OK);
    EXPECT_EQ(App->CauseBreaks, 1);
}

TEST_F(Breaks, OnlyTheLastResumeActivatesTheHostWindow)
{
    OpenProject();
    BreakAt(Main.get(), 1);
    Project->Resume(raStepOver);
    // Resume starts the activation timer instead of activating at once.
    EXPECT_TRUE(Project->ActivationTimer()->isActive());
    QElapsedTimer clock;
    clock.start();
    WaitFor([&] { return clock.elapsed() >= 150; });
    BreakAt(Main.get(), 4);
    // A break 150 ms later cancels the pending activation.
    EXPECT_FALSE(Project->ActivationTimer()->isActive());  // a break stops it
    Project->Resume(raStepOver);
    ASSERT_TRUE(WaitFor([&] { return App->MainThread->SystemThreadIdCalls >= 1; }));
    // Measured from the first resume, this is 150 ms before the break plus a full 300 ms after the
    // second resume, less 20 ms of slack, so the delay restarted rather than carrying on.
    EXPECT_GE(clock.elapsed(), 150 + 300 - 20);
    clock.restart();
    // A further 400 ms with no second call shows the activation fires only once.
    WaitFor([&] { return clock.elapsed() >= 400; });
    EXPECT_EQ(App->MainThread->SystemThreadIdCalls, 1);
    EXPECT_FALSE(Project->ActivationTimer()->isActive());
}

TEST_F(Breaks, DetachResumesAndKeepsBringToTopRouted)
{
    OpenProject();
    BreakAt(Main.get(), 1);
    // Detaching resumes the break, disconnects once, and stops routing breaks, while bring-to-top
    // stays routed to the project.
    DebuggerHub->SetProject(nullptr);
    EXPECT_FALSE(Project->Attached());
    EXPECT_FALSE(Project->InBreak());
    EXPECT_EQ(Log->Count(QStringLiteral("DisconnectDebugger")), 1);
    EXPECT_FALSE(Sink->OnBreak);
    EXPECT_TRUE(Sink->OnBringToTop);
    EXPECT_EQ(Sink->RoutedTo, Project);

    // A break that reaches the sink with nobody routed is let go.
    ComPtr<FakeStackFrame> frame = App->MakeFrame(Main.get(), 1);
    App->MainThread->Frames = {frame};
    App->Stopped = true;
    App->Resumes.clear();
    EXPECT_EQ(Sink->onHandleBreakPoint(App->MainThread.get(), BREAKREASON_LANGUAGE_INITIATED, nullptr), S_OK);
    ASSERT_EQ(App->Resumes.size(), 1);
    EXPECT_EQ(App->Resumes[0].Action, BREAKRESUMEACTION_CONTINUE);

    // Once the project is gone, the sink no longer points at it.
    Project->Close();
    TOrvalProject::Free(Project);
    Project = nullptr;
    EXPECT_FALSE(Sink->OnBringToTop);
    EXPECT_EQ(Sink->RoutedTo, nullptr);
}

TEST_F(Breaks, FailureInAHandlerStaysOutOfThePlatform)
{
    OpenProject();
    // The exception is caught inside the sink and recorded in Trace, with the method name and the
    // exception class and message.
    OnBreakExtra = [](TScriptProject*, TCustomUnit*, int) { throw EEngineError(QStringLiteral("handler broke")); };
    BreakAt(Main.get(), 1);  // would terminate the test program if the exception escaped
    ASSERT_FALSE(Trace.isEmpty());
    EXPECT_EQ(Trace.last(), QStringLiteral("TApplicationDebugger.onHandleBreakPoint Raised.EEngineError:handler broke"));
}

TEST_F(Breaks, ResumingInsideTheBreakHandlerDoesNotHang)
{
    OpenProject();
    // Resuming from inside the handler cannot take the break lock, which is held during the break.
    // The failure is traced, yet the application ends resumed once and not stopped.
    OnBreakExtra = [this](TScriptProject*, TCustomUnit*, int) { Project->Resume(raContinue); };
    BreakAt(Main.get(), 1);
    EXPECT_EQ(App->Resumes.size(), 1);
    EXPECT_FALSE(App->Stopped);
    EXPECT_TRUE(Trace.contains(
        QStringLiteral("TOrvalProject.Resume BreakLock Raised.EEngineError:break lock already held")));
    // The lock is free again afterwards.
    OnBreakExtra = nullptr;
    Trace.clear();
    BreakAt(Main.get(), 4);
    Project->Resume(raContinue);
    EXPECT_TRUE(Trace.isEmpty());
}

TEST_F(Breaks, BringToTopShowsTheUnit)
{
    OpenProject();
    int raised = 0;
    BringApplicationToFrontHook = [&] { ++raised; };
    FakeStatement statement = Main->Statements[Main->StatementOnLine(4)];
    ComPtr<FakeDocumentContext> context(new FakeDocumentContext(Main.get(), statement.Start, statement.Length));
    Sink->BringDocumentContextToTop(context.get());
    Sink->BringDocumentToTop(Lib.get());
    ComPtr<FakeDocument> foreign(new FakeDocument(Log, QStringLiteral("other"), QString(), QString()));
    Sink->BringDocumentToTop(foreign.get());
    BringApplicationToFrontHook = nullptr;
    EXPECT_EQ(Sources.Shown, (QStringList{"ShowUnitLine(main.vbs,4)", "ShowUnit(lib.js)"}));
    EXPECT_EQ(raised, 2);
}

TEST_F(Breaks, RemovedCurrentUnitIsForgotten)
{
    OpenProject();
    BreakAt(Lib.get(), 1);
    EXPECT_EQ(Project->CurrentUnit(), LibUnit);
    // Removing lib's node from the application tree clears the current unit and drops the unit,
    // leaving one.
    App->Root->RemoveChild(App->NodeOf(Lib.get()));
    EXPECT_EQ(Project->CurrentUnit(), nullptr);
    EXPECT_EQ(Project->Units().size(), 1);
}
