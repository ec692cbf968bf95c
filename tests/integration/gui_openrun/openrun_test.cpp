// Open File, the address box and the reopen list starting real scripts in real cscript
// hosts: the stop at the first statement, the console in the Output panel, and what happens
// when the hosts' debugging is switched off.

#include "OpenRunFixture.h"
#include "shell/HostSettings.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTextBlock>

namespace {

// firstStatementLine is compared with ExecLine, which counts lines from 0.
struct ExampleCase {
    const char* file;
    int firstStatementLine; // 0-based
};

class OpenExample : public OpenRunFixture, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(OpenExample, StopsAtTheFirstStatementAndHeadsTheReopenList)
{
    // ORVAL_SOURCE_DIR must expand to a string literal, as it is joined to "/examples/" by literal
    // concatenation.
    const QString path = QStringLiteral(ORVAL_SOURCE_DIR "/examples/") + QString::fromLatin1(GetParam().file);
    openFile(path);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // On timeout the Output panel's text is printed to show what the host said.
    ASSERT_TRUE(waitFor([&] { return stopped(); })) << "never stopped; output: " << output().toStdString();
    EXPECT_EQ(SourceManager->ExecLine(), GetParam().firstStatementLine);
    // Cleared once the launched host is attached, so a later unrelated host is not taken for this
    // launch.
    EXPECT_FALSE(SourceManager->LaunchPending);
    ASSERT_EQ(SourceManager->SourceCount(), 1);
    ASSERT_NE(activeFrame(), nullptr);
    EXPECT_TRUE(activeFrame()->isVisible());
    EXPECT_TRUE(SourceManager->ActiveSource()->UnitHandle()->FileName().endsWith(QString::fromLatin1(GetParam().file)));

    // Emits aboutToShow as opening the menu would, then expects the just-opened path as the first
    // entry.
    emit run->ReopenMenu->aboutToShow();
    ASSERT_FALSE(run->ReopenMenu->actions().isEmpty());
    EXPECT_EQ(run->ReopenMenu->actions().first()->text(), path);

    // Let it run to its end: the output stays in the panel.
    window->action("Run")->trigger();
    // Waits up to 60000 ms for the Output panel to have no running host.
    ASSERT_TRUE(waitFor([&] { return run->OutputForm()->RunningCount() == 0; }, 60000));
    EXPECT_TRUE(output().contains(QStringLiteral("ended with exit code 0"))) << output().toStdString();
}

// Names the two instances from the path's first letter: 'v' gives VBScript, anything else JScript.
INSTANTIATE_TEST_SUITE_P(Examples, OpenExample,
                         ::testing::Values(ExampleCase{"vbscript/loop.vbs", 6}, ExampleCase{"jscript/loop.js", 3}),
                         [](const auto& info) { return std::string(info.param.file[0] == 'v' ? "VBScript" : "JScript"); });

class OpenRunTest : public OpenRunFixture {};

TEST_F(OpenRunTest, MissingFileIsReportedAndNothingStarts)
{
    const QString path = GuiTestDir() + QStringLiteral("/nowhere.vbs");
    openFile(path);
    ASSERT_EQ(boxes.size(), 1);
    // No blank stands between File and the quoted path; the box must match this text exactly.
    EXPECT_EQ(boxes.first(), QStringLiteral("Can't find File\"%1\".").arg(path));
    EXPECT_FALSE(SourceManager->LaunchPending);
    EXPECT_EQ(run->OutputForm()->RunningCount(), 0);
    // A failed open adds nothing to the recent-file list.
    EXPECT_TRUE(run->MRUText.isEmpty());

    // A bare name is looked for beside the program, and reported with that folder.
    boxes.clear();
    openFile(QStringLiteral("nowhere.vbs"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), QStringLiteral("Can't find File\"%1/nowhere.vbs\".").arg(QCoreApplication::applicationDirPath()));
}

TEST_F(OpenRunTest, ConsoleShowsOutputAndFeedsInput)
{
    // The script writes to stdout and stderr, then blocks on a line of stdin, so the host keeps
    // running until the test types into the Output panel.
    const QString path = writeTestFile(QStringLiteral("ask.vbs"), "WScript.Echo \"first line\"\n"
                                                              "WScript.StdErr.WriteLine \"to stderr\"\n"
                                                              "Dim answer\n"
                                                              "answer = WScript.StdIn.ReadLine\n"
                                                              "WScript.Echo \"got <\" & answer & \">\"\n");
    openFile(path);
    ASSERT_TRUE(waitFor([&] { return stopped(); }));
    window->action("Run")->trigger();
    // Waits for the stderr line, written second, then expects the earlier stdout line to be there
    // and the host still blocked on ReadLine.
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("to stderr")); })) << output().toStdString();
    EXPECT_TRUE(output().contains(QStringLiteral("first line")));
    EXPECT_EQ(run->OutputForm()->RunningCount(), 1) << "the script should wait for its input";

    QLineEdit* input = run->OutputForm()->InputEdit;
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("hello there"));
    // Return sends the typed line as the script's input, after which the edit is expected to be
    // empty.
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("got <hello there>")); })) << output().toStdString();
    EXPECT_TRUE(input->text().isEmpty());
    ASSERT_TRUE(waitFor([&] { return run->OutputForm()->RunningCount() == 0; }));
}

TEST_F(OpenRunTest, DisabledHostDebuggingRunsWithoutAttaching)
{
    // The user checks the switch in the Options menu's IE Options.
    emit window->HostSettingsMenu->IEOptionsSubItem->aboutToShow();
    // With the registry emptied in SetUp, the switch starts off after aboutToShow, so this trigger
    // turns it on and writes "yes".
    window->HostSettingsMenu->DisableScriptDebuggerAction->trigger();
    ASSERT_EQ(TRegistry::readString(RegHive::CurrentUser, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"),
                                    QStringLiteral("Disable Script Debugger")),
              QStringLiteral("yes"));

    const QString path = writeTestFile(QStringLiteral("free.vbs"), "Dim i\nFor i = 1 To 3\n  WScript.Echo \"pass \" & i\nNext\n");
    openFile(path);
    // With debugging off the script is not expected to stop, so the test only waits for the host
    // to end.
    ASSERT_TRUE(waitFor([&] { return run->OutputForm()->RunningCount() == 0; }));
    EXPECT_TRUE(output().contains(QStringLiteral("pass 3")));
    EXPECT_TRUE(output().contains(QStringLiteral("ended with exit code 0")));
    EXPECT_FALSE(SourceManager->InBreak());
    // No debugger project exists, showing nothing was attached.
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_FALSE(SourceManager->LaunchPending);
    // Told why, where the user looks.
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("Disable Script Debugger (other)")));
    // The reason names the switch's menu caption in both the status bar and the Output panel.
    EXPECT_TRUE(output().contains(QStringLiteral("Disable Script Debugger (other)")));
}

TEST_F(OpenRunTest, PagesGoToTheBrowserAfterTheIEQuestion)
{
    const QString ieKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
    const QString page = writeTestFile(QStringLiteral("page.html"), "<html><body>hi</body></html>");
    // Compared whole against the recorded box, CR LF breaks and double space included.
    const QString question = QStringLiteral(
        "The \"Disable Script Debugger (Internet Explorer)\" option is \r\nenabled, If you want to debug the web "
        "page, you must turn it \r\noff.  Turn it off now?");

    // No: the setting stays, the page opens unattached.
    TRegistry::writeString(RegHive::CurrentUser, ieKey, QStringLiteral("DisableScriptDebuggerIE"), QStringLiteral("yes"));
    answer = QMessageBox::No;
    openFile(page);
    ASSERT_EQ(boxes, QStringList{question});
    ASSERT_EQ(browsed.size(), 1);
    // The page is handed over as a file URL built from its local path.
    EXPECT_EQ(browsed.first(), QUrl::fromLocalFile(page));
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, ieKey, QStringLiteral("DisableScriptDebuggerIE")), QStringLiteral("yes"));
    EXPECT_FALSE(SourceManager->LaunchPending);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("browser")));

    // Yes: the setting is turned off.
    boxes.clear();
    answer = QMessageBox::Yes;
    openFile(page);
    EXPECT_EQ(boxes, QStringList{question});
    // Yes writes "no" back and the page is still browsed, giving a second entry.
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, ieKey, QStringLiteral("DisableScriptDebuggerIE")), QStringLiteral("no"));
    EXPECT_EQ(browsed.size(), 2);

    // An extension in capital letters is not a page: the script host gets it.
    boxes.clear();
    const QString upper = writeTestFile(QStringLiteral("PAGE.HTML"), "<html></html>");
    // browsed stays at 2 while the test waits for the host to end with PAGE.HTML in its output and
    // no box shown.
    openFile(upper);
    EXPECT_EQ(browsed.size(), 2);
    ASSERT_TRUE(waitFor([&] { return run->OutputForm()->RunningCount() == 0; }));
    EXPECT_TRUE(output().contains(QStringLiteral("PAGE.HTML")));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OpenRunTest, AddressBoxCompletesWebAddressesAndOpensOnce)
{
    // Pairs what is typed in the address box with the text the box must show after Return.
    struct Case {
        QString typed;
        QString opened;
    };
    const QString page = writeTestFile(QStringLiteral("local.htm"), "<html></html>");
    const Case cases[] = {
        {QStringLiteral("example.org/index.html"), QStringLiteral("http://example.org/index.html")},
        {QStringLiteral("HTTPS://example.org/"), QStringLiteral("HTTPS://example.org/")},
        {QStringLiteral("c:/pages/x.html"), QStringLiteral("c:/pages/x.html")},
        {page, page},
    };
    QComboBox* box = run->OpenURLCombo;
    for (const Case& c : cases) {
        browsed.clear();
        boxes.clear();
        box->setFocus();
        // selectAll makes the typed text replace the previous entry rather than append to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), c.typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        // A short wait lets the events queued by Return run before the box is checked.
        QTest::qWait(50);
        EXPECT_EQ(box->currentText(), c.opened) << c.typed.toStdString();
        // Rows whose expected text starts with 'c' take the missing-file branch: c:/pages/x.html
        // gives one error box and no browse.
        if (c.opened.startsWith(u'c')) {
            // Not a URL, so a file that is not there.
            EXPECT_EQ(boxes.size(), 1) << c.typed.toStdString();
            EXPECT_TRUE(browsed.isEmpty());
        } else {
            // The other rows, the local .htm page included, are each expected to reach
            // openInBrowser once.
            EXPECT_EQ(browsed.size(), 1) << c.typed.toStdString();
        }
    }
    // The list holds what was opened, sorted, and drops down 16 lines.
    emit run->ReopenMenu->aboutToShow();
    // The drop-down shows at most 16 items before scrolling.
    EXPECT_EQ(box->maxVisibleItems(), 16);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QStringList sorted = items;
    sorted.sort(Qt::CaseInsensitive);
    // Comparing with a copy sorted case-insensitively checks the order without listing every
    // entry.
    EXPECT_EQ(items, sorted);
    EXPECT_TRUE(items.contains(QStringLiteral("http://example.org/index.html")));

    // Open URL... puts the focus into the box, which drops its list down.
    box->hidePopup();
    // Focus is moved away first so the later hasFocus check shows the action moved it.
    window->menuBar()->setFocus();
    run->action(QStringLiteral("OpenURLAction"))->trigger();
    EXPECT_TRUE(waitFor([&] { return box->hasFocus(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return box->view()->isVisible(); }, 5000));
    // Closed again so the popup does not stay open into TearDown.
    box->hidePopup();
}

TEST_F(OpenRunTest, RecentFilesKeepFifteenAndTheFirstSpelling)
{
    // Sixteen distinct names into a list of fifteen: the newest goes first and name1, the oldest,
    // falls off, leaving name16 down to name2.
    for (int i = 1; i <= 16; ++i)
        run->AddToMRU(QStringLiteral("dir/name%1.vbs").arg(i));
    // MRUText holds the list joined by commas.
    QStringList list = run->MRUText.split(u',');
    ASSERT_EQ(list.size(), 15);
    EXPECT_EQ(list.first(), QStringLiteral("dir/name16.vbs"));
    EXPECT_EQ(list.last(), QStringLiteral("dir/name2.vbs"));

    // A name already in the list, in other case, moves the stored dir/name5.vbs to the front with
    // its first spelling; no second copy is added and the count stays 15.
    run->AddToMRU(QStringLiteral("DIR/NAME5.VBS"));
    list = run->MRUText.split(u',');
    EXPECT_EQ(list.size(), 15);
    EXPECT_EQ(list.first(), QStringLiteral("dir/name5.vbs"));
    EXPECT_EQ(list.count(QStringLiteral("dir/name5.vbs")), 1);

    // A name with a comma is kept as it is and comes back in pieces.
    run->AddToMRU(QStringLiteral("a,b.vbs"));
    emit run->ReopenMenu->aboutToShow();
    ASSERT_GE(run->ReopenMenu->actions().size(), 2);
    // The stored "a,b.vbs" shows as the two top items "a" and "b.vbs".
    EXPECT_EQ(run->ReopenMenu->actions().at(0)->text(), QStringLiteral("a"));
    EXPECT_EQ(run->ReopenMenu->actions().at(1)->text(), QStringLiteral("b.vbs"));

    // The list outlives the window.
    const QString kept = run->MRUText;
    // Destroying the window writes the list under Options\MRU, which a new window reads back.
    window.reset();
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, OrvalRegistryRoot() + QStringLiteral("\\Options"),
                                    QStringLiteral("MRU")),
              kept);
    // The new window is not given FormCreate or the fixture's lambdas; the test reads only its
    // stored list.
    window = std::make_unique<TfrmOrvaler>();
    EXPECT_EQ(window->OpenAndRun->MRUText, kept);
}

} // namespace

namespace {

TEST_F(OpenRunTest, FailedStartIsReportedAndNothingWaits)
{
    // Two ways to fail: a path under a folder that does not exist, and a file holding text rather
    // than a program.
    const QString script = writeTestFile(QStringLiteral("never.vbs"), "WScript.Echo 1\n");
    // A host that is missing, and one that is there but cannot be run.
    const QString notRunnable = writeTestFile(QStringLiteral("cscript-copy"), "not a program");
    for (const QString& host : {GuiTestDir() + QStringLiteral("/missing/cscript"), notRunnable}) {
        boxes.clear();
        // HostProgram is set on this test's window only; SetUp builds a new window for the next
        // test.
        run->HostProgram = host;
        openFile(script);
        ASSERT_EQ(boxes.size(), 1) << host.toStdString();
        // Only the opening of the box is checked: the script path in quotes.
        EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Can't start the script \"%1\".").arg(script)))
            << boxes.first().toStdString();
        EXPECT_FALSE(SourceManager->LaunchPending) << "a later stranger would be attached";
        EXPECT_EQ(run->OutputForm()->RunningCount(), 0);
    }
}

} // namespace

namespace {

// Seventeen doublings make s 2^17 = 131072 characters; eight writes give 1048576 characters with
// no newline, then 30000 numbered lines follow.
TEST_F(OpenRunTest, EndlessOutputStaysBounded)
{
    // A script that floods its console with one line that never ends, then with many lines.
    const QString path = writeTestFile(QStringLiteral("flood.js"),
                                   "var s = 'x'; for (var i = 0; i < 17; i++) s = s + s;\n"
                                   "for (var i = 0; i < 8; i++) WScript.StdOut.Write(s);\n"
                                   "for (var i = 0; i < 30000; i++) WScript.Echo('line ' + i);\n");
    openFile(path);
    ASSERT_TRUE(waitFor([&] { return stopped(); }));
    window->action("Run")->trigger();
    // Allowed up to 120000 ms for the host to end.
    ASSERT_TRUE(waitFor([&] { return run->OutputForm()->RunningCount() == 0; }, 120000));
    QPlainTextEdit* memo = run->OutputForm()->OutputMemo;
    // At most 10000 blocks are expected although over 30000 lines were written, yet the last line
    // must still be present.
    EXPECT_LE(memo->document()->blockCount(), 10000);
    int longest = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length());
    // A block's length counts its text plus one for the separator, so 4097 allows lines of 4096
    // characters; the million-character run must be broken up.
    EXPECT_LE(longest, 4097);
    EXPECT_TRUE(output().contains(QStringLiteral("line 29999")));
    EXPECT_TRUE(output().contains(QStringLiteral("ended with exit code 0")));
}

} // namespace

namespace {

TEST_F(OpenRunTest, TerminalModeStartsTheHostThroughTheTerminal)
{
    // A stand-in terminal emulator that runs what follows "-e" and keeps its output.
    const QString bin = GuiTestDir() + QStringLiteral("/termbin");
    QDir().mkpath(bin);
    const QString log = GuiTestDir() + QStringLiteral("/terminal.log");
    // The script exits 3 unless called with -e first, writes each remaining argument followed by |
    // to terminal.log.args, then runs them with their output into terminal.log.
    const QString terminal = writeTestFile(QStringLiteral("termbin/x-terminal-emulator"),
                                       QStringLiteral("#!/bin/sh\n[ \"$1\" = -e ] || exit 3\nshift\n"
                                                      "printf '%s|' \"$@\" > '%1.args'\nexec \"$@\" > '%1' 2>&1\n")
                                           .arg(log)
                                           .toUtf8());
    // Owner execute permission lets it be run by name from PATH.
    QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes first on PATH so the start finds this x-terminal-emulator before any
    // installed one.
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

    const QString script = writeTestFile(QStringLiteral("in terminal.vbs"), "Dim t\nt = 5\nWScript.Echo \"t=\" & t\n");
    run->OutputForm()->RunInTerminalBox->setChecked(true);
    openFile(script);
    // PATH and the checkbox are restored right after openFile, since the terminal starts during
    // the open; the attach and run that follow do not need them.
    qputenv("PATH", oldPath);
    run->OutputForm()->RunInTerminalBox->setChecked(false);

    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return stopped(); })) << "the host in the terminal was not attached";
    EXPECT_EQ(run->OutputForm()->RunningCount(), 0) << "the Output panel should not run it";
    // The path reached the host as one argument, blank and all.
    EXPECT_EQ(readFile(log + QStringLiteral(".args")),
              (QCoreApplication::applicationDirPath() + QStringLiteral("/cscript|//D|") + script + u'|').toUtf8());
    window->action("Run")->trigger();
    // Run lets the host finish, and its echo t=5 lands in terminal.log through the script's
    // redirect.
    ASSERT_TRUE(waitFor([&] { return readFile(log).contains("t=5"); })) << readFile(log).toStdString();
}

} // namespace

namespace {

// Node.js scripts: Open File on .mjs/.cjs and "Open in Node.js..." on any .js start the
// script under Node.js with its inspector, attach, and stop at its first statement.
TEST_F(OpenRunTest, NodeScriptsStopAtTheirFirstStatement)
{
    // Fails at once when no node executable is on PATH.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) << "node is not installed";
    const QString module = writeScript(QStringLiteral("first.mjs"),
                                       QStringLiteral("let a = 1;\nlet b = a + 1;\nconsole.log(b);\n"));
    openFile(module);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return stopped(); })) << "the module never stopped";
    EXPECT_EQ(SourceManager->ExecLine(), 0);
    ASSERT_NE(SourceManager->ActiveSource(), nullptr);
    EXPECT_TRUE(SourceManager->ActiveSource()->UnitHandle()->FileName().endsWith(QStringLiteral("first.mjs")));
    EXPECT_FALSE(SourceManager->LaunchPending);
    emit run->ReopenMenu->aboutToShow();
    ASSERT_FALSE(run->ReopenMenu->actions().isEmpty());
    EXPECT_EQ(run->ReopenMenu->actions().first()->text(), module);
    // Stopped before the next start so only one session is live when the plain script opens.
    window->action("StopDebug")->trigger();

    // A plain .js goes to Node.js only through its own command.
    const QString plain = writeScript(QStringLiteral("plain.js"), QStringLiteral("var x = 2;\nvar y = x * 3;\n"));
    // Supplies the name the Node.js command's dialog would return.
    run->askNodeFileName = [&] { return plain; };
    run->action(QStringLiteral("OpenInNodeAction"))->trigger();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return stopped(); })) << "the script never stopped";
    EXPECT_EQ(SourceManager->ExecLine(), 0);
    EXPECT_TRUE(SourceManager->ActiveSource()->UnitHandle()->FileName().endsWith(QStringLiteral("plain.js")));
    window->action("StopDebug")->trigger();
}

TEST_F(OpenRunTest, NodeThatCannotStartIsReported)
{
    const QString module = writeScript(QStringLiteral("never.mjs"), QStringLiteral("let a = 1;\n"));
    // ORVAL_NODE names a node under a folder that does not exist; it is unset right after openFile
    // so later tests run without it.
    qputenv("ORVAL_NODE", (GuiTestDir() + QStringLiteral("/missing/node")).toUtf8());
    openFile(module);
    qunsetenv("ORVAL_NODE");
    // Exactly one box, headed by the module path in quotes as for a failed cscript start.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Can't start the script \"%1\".").arg(module)))
        << boxes.first().toStdString();
    EXPECT_FALSE(SourceManager->LaunchPending) << "a later stranger would be attached";
}

} // namespace
