// Several scripts and several debuggers at once: no script is left stopped or waiting by a
// debugger that does not show it, a script started by a debugger is that debugger's, and an
// application has one debugger.

#include "firsthour_fixture.h"

#include "platform/local/remoteapplication.h"
#include "platform/local/session.h"
#include "platform/protocol/handshake.h"

namespace {

class SeveralTest : public FirstHourTest {
protected:
    QTreeWidget* tree() { return window->SelectScriptForm->tvApps; }
    int captionsEndingWith(const QString& mark)
    {
        int n = 0;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            n += tree()->topLevelItem(i)->text(0).endsWith(mark);
        return n;
    }
    static bool finishedWith(QProcess* p, const QString& output)
    {
        return p->state() == QProcess::NotRunning && p->exitCode() == 0 &&
               QString::fromUtf8(p->readAllStandardOutput()).contains(output);
    }
};

} // namespace

TEST_F(SeveralTest, TenWaitingScriptsAreShownOrListedAndAllFinish)
{
    QList<QProcess*> scripts;
    for (int i = 0; i < 10; ++i)
        scripts << startHost(writeScript(QStringLiteral("ten%1.vbs").arg(i), QStringLiteral("WScript.Echo \"done %1\"\n").arg(i)),
                             QStringLiteral("//X"));
    // one is taken and shown, stopped at its first statement; the others wait, listed
    ASSERT_TRUE(waitFor([&] { return tree()->topLevelItemCount() == 10 && SourceManager->InBreak(); }, 60000))
        << tree()->topLevelItemCount() << " listed";
    ASSERT_TRUE(waitFor([&] { return captionsEndingWith(QStringLiteral(" - waiting for a debugger")) == 9; }, 20000))
        << captionsEndingWith(QStringLiteral(" - waiting for a debugger")) << " listed as waiting";
    EXPECT_EQ(captionsEndingWith(QStringLiteral(" - attached")), 1);
    int shown = -1;
    for (int i = 0; i < 10; ++i)
        if (SourceManager->ActiveSource() && SourceManager->ActiveSource()->Name().endsWith(QStringLiteral("ten%1.vbs").arg(i)))
            shown = i;
    ASSERT_GE(shown, 0);

    // Stop Debugging lets the shown one run on.
    window->action(QStringLiteral("StopDebug"))->trigger();
    ASSERT_TRUE(waitFor([&] { return scripts[shown]->state() == QProcess::NotRunning; }));
    EXPECT_TRUE(QString::fromUtf8(scripts[shown]->readAllStandardOutput()).contains(QStringLiteral("done %1").arg(shown)));

    // A waiting one picked in the list is attached, stops at its start, and runs on with F9.
    const int picked = shown == 0 ? 1 : 0;
    openDocument(QStringLiteral("ten%1.vbs").arg(picked));
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return finishedWith(scripts[picked], QStringLiteral("done %1").arg(picked)); }));

    // Closing the debugger lets every script that still waits start without it.
    window->close();
    window.reset();
    for (int i = 0; i < 10; ++i) {
        if (i == shown || i == picked)
            continue;
        EXPECT_TRUE(scripts[i]->waitForFinished(30000)) << "script " << i << " still waits";
        EXPECT_EQ(scripts[i]->exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(scripts[i]->readAllStandardOutput()).contains(QStringLiteral("done %1").arg(i)))
            << "script " << i;
    }
}

TEST_F(SeveralTest, ScriptStartedByAnotherDebuggerIsLeftToIt)
{
    // orvaldbg, running beside the idle main window, launches its own script.
    const QString script = writeScript(QStringLiteral("owned.vbs"), QStringLiteral("Dim a\na = 1\nWScript.Echo \"owned \" & a\n"));
    const QString batch = writeScript(QStringLiteral("owned.txt"), QStringLiteral("launch %1\nwhere\ncontinue\nquit\n").arg(script));
    QProcess orvaldbg;
    orvaldbg.setProcessChannelMode(QProcess::MergedChannels);
    orvaldbg.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvaldbg"),
                   {QStringLiteral("--batch"), batch, QStringLiteral("--timeout"), QStringLiteral("20")});
    ASSERT_TRUE(orvaldbg.waitForStarted(10000));
    bool everAttached = false;
    ASSERT_TRUE(waitFor([&] {
        everAttached = everAttached || (DebuggerHub && DebuggerHub->Project());
        return orvaldbg.state() == QProcess::NotRunning;
    }, 90000));
    const QString out = QString::fromUtf8(orvaldbg.readAll());
    EXPECT_FALSE(everAttached) << "the main window took the script";
    EXPECT_TRUE(out.contains(QStringLiteral("stopped at owned.vbs:1 reason=break"))) << out.toStdString();
    EXPECT_EQ(orvaldbg.exitCode(), 0) << out.toStdString();
}

TEST_F(SeveralTest, AttachingToAnApplicationWithAnotherDebuggerSaysSo)
{
    // started as another debugger's (process 1 stands for it), so this one does not take it
    hostEnvironment.insert(QString::fromLatin1(orval::protocol::kLaunchedByVariable), QStringLiteral("1"));
    startHost(writeScript(QStringLiteral("taken.vbs"), QStringLiteral("Do\n    WScript.Sleep 50\nLoop\n")));
    ASSERT_TRUE(waitFor([&] { return documentNode(QStringLiteral("taken.vbs")) != nullptr; }));
    // Another debugger connects first, over a connection of its own.
    auto* project = static_cast<TScriptProject*>(
        documentNode(QStringLiteral("taken.vbs"))->parent()->data(0, TfrmSelectScript::DataRole).value<void*>());
    const ComPtr<IRemoteDebugApplication> app = project->GetApplication();
    auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get());
    ASSERT_NE(remote, nullptr);
    QString why;
    auto other = orval::platform::Session::open(remote->session()->socketPath(), 3000, &why);
    ASSERT_TRUE(other) << why.toStdString();
    ASSERT_TRUE(other->call(QStringLiteral("app.connectDebugger")).ok());

    QTreeWidgetItem* node = documentNode(QStringLiteral("taken.vbs"));
    tree()->setCurrentItem(node);
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_EQ(errorBoxes, QStringList{QStringLiteral("Another debugger is already debugging this application.")});
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_EQ(SourceManager->SourceCount(), 0);
}
