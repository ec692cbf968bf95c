// A user's debugging run through the main window, against real scripts in real cscript
// hosts: pick the document, set a breakpoint with F5, stop there, step, see the error box,
// stop debugging, let Auto Break take a new host.

#include "GuiHostFixture.h"
#include "engine/CustomUnit.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/gutterglyphs.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/shared/ShareResourceDataModule.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmViewScripts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const char* const kLoop =
    "Dim i, total\n"            // 0
    "total = 0\n"               // 1
    "For i = 1 To 200\n"        // 2
    "    total = total + i\n"   // 3
    "    WScript.Sleep 20\n"    // 4
    "Next\n"                    // 5
    "WScript.Echo \"total=\" & total\n"; // 6

// Each test gets a fresh main window. The fixture's helpers start the hosts, write the scripts and
// wait. TearDown closes the window and every host the test started.
class DebugRunTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        // The error box is replaced by a recorder. It tags each message with whether the debugger
        // was stopped when the box came, so ScriptErrorShowsPositionThenBox can tell that the stop
        // was shown before the box.
        window->showErrorBox = [this](const QString& text) {
            errorBoxes << QStringLiteral("%1|%2").arg(SourceManager->InBreak() ? "in break" : "running", text);
        };
        window->FormCreate();
        window->show();
        // Every test drives the debugger through the global DebugManager. A fatal failure here in
        // SetUp skips the test body instead of letting it crash on a null pointer.
        ASSERT_NE(DebugManager, nullptr);
    }
    void TearDown() override
    {
        closeWindowAndHosts();
    }

    // One entry per box, as "in break|text" or "running|text", in the order the boxes came.
    QStringList errorBoxes;
};

TEST_F(DebugRunTest, BreakpointStepAndStop)
{
    // The script is started in a real cscript host before its document is opened, so Stop
    // Debugging is already enabled once the tab is there.
    const QString script = writeScript(QStringLiteral("loop.vbs"), QString::fromLatin1(kLoop));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("loop.vbs"));
    EXPECT_TRUE(window->action("StopDebug")->isEnabled());

    // F5 in the editor toggles a breakpoint on the caret's line, here index 3 (total = total + i).
    // Exactly one breakpoint must result.
    caretTo(3);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3); })) << "never stopped at the breakpoint";
    // Either glyph is accepted on the stopped line. While stopped, Run is enabled.
    EXPECT_TRUE(activeFrame()->GutterGlyphs(3).contains(ggExecOnBreakPoint) ||
                activeFrame()->GutterGlyphs(3).contains(ggExecPoint));
    EXPECT_TRUE(window->action("Run")->isEnabled());

    // F8 over the statement: the execution point moves to the next line.
    QTest::keyClick(window.get(), Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(4); })) << "step over did not reach line 5";
    EXPECT_TRUE(activeFrame()->GutterGlyphs(4).contains(ggExecPoint));
    EXPECT_FALSE(activeFrame()->GutterGlyphs(3).contains(ggExecOnBreakPoint));

    // F9 runs into the breakpoint again on the next pass.
    QTest::keyClick(window.get(), Qt::Key_F9);
    // The first stop had i at 1; this is the next pass, with i at 2.
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3); }));

    // A condition that is false lets the script run on to its end... after Stop Debugging.
    window->action("StopDebug")->trigger();
    // Stop Debugging drops the breakpoints and tabs and lets the host go. No longer held, the host
    // runs its remaining passes and prints the full sum 20100, exiting with 0 within 20 s.
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_FALSE(window->action("StopDebug")->isEnabled());
    EXPECT_TRUE(window->action("AutoBreak")->isEnabled());
    ASSERT_TRUE(host->waitForFinished(20000)) << "script did not finish after Stop Debugging";
    EXPECT_EQ(host->exitCode(), 0);
    EXPECT_TRUE(host->readAllStandardOutput().contains("total=20100"));
}

TEST_F(DebugRunTest, StepIntoAndOutFollowTheCalls)
{
    const QString script = writeScript(QStringLiteral("calls.vbs"),
                                       QStringLiteral("Function Twice(n)\n"       // 0
                                                      "    Twice = n * 2\n"       // 1
                                                      "End Function\n"            // 2
                                                      "Dim k, r\n"                // 3
                                                      "For k = 1 To 500\n"        // 4
                                                      "    r = Twice(k)\n"        // 5
                                                      "    WScript.Sleep 10\n"    // 6
                                                      "Next\n"));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("calls.vbs"));
    caretTo(5);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(5); }));

    QTest::keyClick(window.get(), Qt::Key_F7);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(1); })) << "step into did not enter Twice";
    EXPECT_TRUE(activeFrame()->GutterGlyphs(1).contains(ggExecPoint));

    QTest::keyClick(window.get(), Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecLine() != 1 &&
                                     SourceManager->ExecLine() != 2; }))
        << "step out did not leave Twice";
    // Back on the line of the call, before the rest of it runs: r is not assigned yet.
    EXPECT_EQ(SourceManager->ExecLine(), 5);
    IkyEvalResultPtr k, r;
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("k"), 3000, k, true));
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("r"), 3000, r, true));
    EXPECT_NE(r->GetValue().toInt(), 2 * k->GetValue().toInt());
    // Over the rest of the statement: the call's result is assigned, r is twice the counter.
    QTest::keyClick(window.get(), Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(6); })) << "step over did not finish the call's line";
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("k"), 3000, k, true));
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("r"), 3000, r, true));
    EXPECT_EQ(r->GetValue().toInt(), 2 * k->GetValue().toInt());

    window->action("StopDebug")->trigger();
    // 500 passes of at least 10 ms take 5 s or more, hence the longer 30 s wait.
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_EQ(host->exitCode(), 0);
}

TEST_F(DebugRunTest, FalseConditionRunsOn)
{
    const QString script = writeScript(QStringLiteral("cond.vbs"), QString::fromLatin1(kLoop));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("cond.vbs"));
    caretTo(3);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    // The condition is set through Modify with an edited copy of the breakpoint, not on the
    // breakpoint itself.
    TBreakPoint* bp = SourceManager->BreakPoints()->Items(0);
    TBreakPoint changed;
    changed.Assign(*bp);
    changed.SetCondition(QStringLiteral("i = 150"));
    SourceManager->BreakPoints()->Modify(bp, &changed);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3); }));
    // The condition compared; it did not assign (which would have stopped on the first pass
    // with i set to 150 and an error box about a condition that is not boolean).
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();
    IkyEvalResultPtr result;
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("total"), 3000, result, true));
    // The stop comes when i is 150, before that pass adds it, so total holds 1 + ... + 149 =
    // 149*150/2 = 11175.
    EXPECT_EQ(result->GetValue(), QStringLiteral("11175"));
    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
    EXPECT_TRUE(host->readAllStandardOutput().contains("total=20100"));
}

TEST_F(DebugRunTest, ScriptErrorShowsPositionThenBox)
{
    // The division on index 3 raises the error. The 1.5 s sleep before it gives the test time to
    // open the document first.
    const QString script = writeScript(QStringLiteral("err.vbs"),
                                       QStringLiteral("Dim a\nWScript.Sleep 1500\na = 1\na = a / 0\n"));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("err.vbs"));
    ASSERT_TRUE(waitFor([&] { return !errorBoxes.isEmpty(); }, 20000)) << "no error box";
    EXPECT_TRUE(errorBoxes.first().startsWith(QStringLiteral("in break|")));
    EXPECT_TRUE(errorBoxes.first().contains(QStringLiteral("Division by zero")));
    EXPECT_EQ(SourceManager->ExecLine(), 3);
    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
}

TEST_F(DebugRunTest, AutoBreakTakesANewHost)
{
    // Auto Break is checked before the host starts, so the new host is stopped without any
    // breakpoint or opened document.
    window->action("AutoBreak")->setChecked(true);
    const QString script = writeScript(QStringLiteral("auto.vbs"), QString::fromLatin1(kLoop));
    QProcess* host = startHost(script);
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }, 20000)) << "auto break never stopped the script";
    // Auto Break is greyed out while a script is held, and the held script gets exactly one tab.
    EXPECT_FALSE(window->action("AutoBreak")->isEnabled());
    EXPECT_GE(SourceManager->ExecLine(), 0);
    // The stop is shown: the script's tab is open with its editor visible.
    ASSERT_EQ(SourceManager->SourceCount(), 1);
    ASSERT_NE(activeFrame(), nullptr);
    EXPECT_TRUE(activeFrame()->isVisible());
    EXPECT_EQ(window->GetViewScriptsForm()->SrcEditPageControl->count(), 1);
    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
    EXPECT_EQ(host->exitCode(), 0);
}

} // namespace
