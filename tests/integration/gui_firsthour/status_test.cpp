// The main window's status bar: what the debugger is doing, and how the debugged script ended.

#include "firsthour_fixture.h"

#include "engine/ProjectRegistry.h"
#include "platform/platform.h"

#include <QStatusBar>

#include <thread>

namespace {

const char* const kStates =
    "Dim n, s\n"                 // 0
    "n = 0\n"                    // 1
    "Do While n < 4000\n"        // 2
    "    n = n + 1\n"            // 3
    "    WScript.Sleep 10\n"     // 4
    "Loop\n"                     // 5
    "s = 1 / 0\n";               // 6

// Records the status bar's state while an evaluation runs.
struct TEvaluatingWatcher {
    TfrmOrvaler* window = nullptr;
    QStringList seen;
    // Records the state text only for pnEvaluating notifications that arrive while SourceManager
    // reports an evaluation in progress, so seen holds what the bar showed during the evaluation
    // itself.
    void Notify(TScriptProject*, TProjectNotification kind, TCustomUnit*)
    {
        if (kind == pnEvaluating && SourceManager->Evaluating())
            seen << window->StatusStateText();
    }
};

class StatusBarTest : public FirstHourTest {
protected:
    bool stateIs(const QString& state) { return window->StatusStateText().startsWith(state); }
};

} // namespace

TEST_F(StatusBarTest, ShowsEachDebuggingState)
{
    ASSERT_NE(window->statusBar(), nullptr);
    EXPECT_EQ(window->statusBar()->accessibleName(), QStringLiteral("Status"));
    EXPECT_EQ(window->StatusStateText(), QStringLiteral("Detached"));

    startHost(writeScript(QStringLiteral("states.vbs"), QString::fromLatin1(kStates)));
    openDocument(QStringLiteral("states.vbs"));
    EXPECT_TRUE(stateIs(QStringLiteral("Running"))) << window->StatusStateText().toStdString();
    EXPECT_TRUE(window->StatusStateText().contains(QStringLiteral("states.vbs")));

    // Stops on "n = n + 1", the first statement of the loop body.
    breakAt(3);
    EXPECT_TRUE(stateIs(QStringLiteral("Paused at a breakpoint"))) << window->StatusStateText().toStdString();

    QTest::keyClick(window.get(), Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(4); }));
    EXPECT_TRUE(stateIs(QStringLiteral("Paused after a step"))) << window->StatusStateText().toStdString();

    TEvaluatingWatcher watcher{window.get(), {}};
    const auto event = MakeProjectNotifyEvent<TEvaluatingWatcher, &TEvaluatingWatcher::Notify>(&watcher);
    // The notifier is registered only around the Evaluate call, so the stack-held watcher records
    // only that evaluation and is not called after it is gone.
    RegisterProjectNotifier(event);
    IkyEvalResultPtr result;
    EXPECT_TRUE(SourceManager->Evaluate(QStringLiteral("n + 1"), 4000, result, false));
    UnregisterProjectNotifier(event);
    // Exactly one evaluating notification, whose text includes the state and the script's name;
    // afterwards the bar goes back to the step state.
    EXPECT_EQ(watcher.seen, QStringList{QStringLiteral("Evaluating - states.vbs - Orvaler Script Host")});
    EXPECT_TRUE(stateIs(QStringLiteral("Paused after a step")));

    // Running again: the breakpoint goes, Run.
    activeFrame()->ScriptText->setCursorPosition(3, 0);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 0);
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_TRUE(stateIs(QStringLiteral("Running"))) << window->StatusStateText().toStdString();

    window->action(QStringLiteral("CauseBreak"))->trigger();
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
    EXPECT_TRUE(stateIs(QStringLiteral("Paused at a break request"))) << window->StatusStateText().toStdString();

    // The loop ends at once, and the division by zero stops the script.
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("n = 5000"), 4000, result, true));
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(6); }));
    EXPECT_TRUE(stateIs(QStringLiteral("Paused at an error"))) << window->StatusStateText().toStdString();
    // The fixture collects error boxes instead of showing them; the script error gives exactly
    // one.
    EXPECT_EQ(errorBoxes.size(), 1);

    window->action(QStringLiteral("StopDebug"))->trigger();
    EXPECT_EQ(window->StatusStateText(), QStringLiteral("Detached"));
}

TEST_F(StatusBarTest, SaysHowTheScriptEnded)
{
    // //X: the host waits for this debugger and stops at its first statement.
    QProcess* host = startHost(writeScript(QStringLiteral("quits.vbs"), QStringLiteral("WScript.Sleep 100\nWScript.Quit 3\n")),
                               QStringLiteral("//X"));
    // The host is started with //X and waits for this debugger, so the first waitFor finds it
    // stopped before the Sleep.
    openDocument(QStringLiteral("quits.vbs"));
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
    EXPECT_EQ(window->StatusMessageText(), QString());
    QTest::keyClick(window.get(), Qt::Key_F9);
    // the event loop runs meanwhile: the debugger hears the host's goodbye
    ASSERT_TRUE(waitFor([&] { return host->state() == QProcess::NotRunning; }));
    // The exit code comes from "WScript.Quit 3", and the status message repeats it.
    EXPECT_EQ(host->exitCode(), 3);
    ASSERT_TRUE(waitFor([&] { return !window->StatusMessageText().isEmpty(); }));
    EXPECT_EQ(window->StatusMessageText(), QStringLiteral("script ended with exit code 3"));
    EXPECT_EQ(window->StatusStateText(), QStringLiteral("Detached"));

    // A host that dies says nothing; the debugger says it ended unexpectedly.
    QProcess* doomed = startHost(writeScript(QStringLiteral("doomed.vbs"), QStringLiteral("Do\n    WScript.Sleep 50\nLoop\n")));
    openDocument(QStringLiteral("doomed.vbs"));
    // The previous test phase left "script ended with exit code 3"; attaching to a new host must
    // clear it.
    EXPECT_EQ(window->StatusMessageText(), QString()) << "a new attachment starts without the old message";
    // Killing the process gives the debugger no exit notice, which is the case reported as an
    // unexpected end.
    doomed->kill();
    ASSERT_TRUE(waitFor([&] { return !window->StatusMessageText().isEmpty(); }));
    EXPECT_EQ(window->StatusMessageText(), QStringLiteral("host ended unexpectedly"));
    EXPECT_EQ(window->StatusStateText(), QStringLiteral("Detached"));
}

TEST_F(StatusBarTest, ShowsWhatThePlatformHasToSay)
{
    // Said on another thread, as a reader thread of the platform would.
    const QString message = QStringLiteral("The application at /tmp/x does not answer; it is not listed until it does.");
    // The thread is joined before waiting, so the message has been reported; it reaches the status
    // bar only once the event loop runs inside waitFor.
    std::thread speaker([&] { ReportPlatformMessage(message); });
    speaker.join();
    ASSERT_TRUE(waitFor([&] { return window->StatusMessageText() == message; }));
}
