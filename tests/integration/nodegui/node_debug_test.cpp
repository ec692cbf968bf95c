// A user's debugging run of a Node.js script through the main window: Open File starts it
// under Node.js and stops at its first statement, a click in the gutter sets a breakpoint,
// F9 runs to it, the inspection windows show the stop, the script's output appears in the
// Output panel and the status bar tells how it ended.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "shell/OpenAndRun.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/gutterglyphs.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/results/ResultTree.h"
#include "ui/results/ResultTreeView.h"
#include "ui/windows/frmCallStack.h"
#include "ui/windows/frmLocalVariables.h"
#include "ui/windows/frmOutput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class NodeDebugTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            GTEST_SKIP() << "node is not installed";
        window = std::make_unique<TfrmOrvaler>();
        // Error boxes are collected instead of shown. The tests can then assert that none appeared
        // and add their text to failure messages.
        window->showErrorBox = [this](const QString& text) { boxes << text; };
        window->FormCreate();
        window->resize(1100, 760);
        window->show();
        // FormCreate is expected to have created the global debug manager that the tests drive
        // through SourceManager.
        ASSERT_NE(DebugManager, nullptr);
        run = window->OpenAndRun;
        // Any message box is recorded in `boxes` and answered with Ok, so no modal box blocks the
        // run.
        run->messageBox = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            boxes << text;
            return QMessageBox::Ok;
        };
        // Unchecked so the script's output goes to the Output panel, which output() reads.
        run->OutputForm()->RunInTerminalBox->setChecked(false);
        if (window->LocalVariablesForm)
            window->LocalVariablesForm->ClearTreeTimer->setInterval(120000);
    }
    void TearDown() override
    {
        // Stops a debugging session that is still active, so a failed test does not leave the node
        // process running.
        if (window && window->action("StopDebug")->isEnabled())
            window->action("StopDebug")->trigger();
        closeWindowAndHosts();
    }

    void openFile(const QString& path)
    {
        // Replaces the file dialog with one that returns `path`, so the trigger opens and runs
        // that file directly.
        run->askOpenFileName = [path] { return path; };
        run->action(QStringLiteral("OpenAndRunAction"))->trigger();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Key presses go to the main window, so it is made active first, waiting up to 2000 ms.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            waitFor([&] { return window->isActiveWindow(); }, 2000);
        }
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    }
    // A click on the line's glyph band, as the user sets a breakpoint.
    void clickGutter(int line)
    {
        // `line` is the editor's 0-based line. The y coordinate is the top of that line's first
        // character plus half the line height, and x is the middle of margin 0, the glyph band.
        TSyntaxMemo* e = activeFrame()->ScriptText;
        e->ensureLineVisible(line);
        const long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + e->textHeight(line) / 2;
        QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(e->marginWidth(0) / 2, y));
    }
    QString output() const { return run->OutputForm()->OutputMemo->toPlainText(); }
    TResultTreeView* localsTree() { return window->LocalVariablesForm->LocalVariablesTree; }
    // Searches the direct children linearly by the name column and returns the first match. A null
    // parent or a missing name gives nullptr.
    static TResultNode* child(TResultNode* parent, const QString& name)
    {
        for (int i = 0; parent && i < parent->Count(); ++i)
            if (parent->Items(i)->Texts(rcName) == name)
                return parent->Items(i);
        return nullptr;
    }
    // Builds one "name|language" string per top-level row of the call-stack tree, for example
    // "add|JavaScript".
    QStringList frames()
    {
        QStringList names;
        QTreeWidget* tree = window->CallStackForm->tvFrames;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0) + u'|' + tree->topLevelItem(i)->text(1);
        return names;
    }

    TOpenAndRun* run = nullptr;
    QStringList boxes;
};

// The trailing numbers are 0-based line numbers, as used by ExecLine, GutterGlyphs and
// clickGutter.
const char* const kPoints =
    "// Collects a few points.\n"                    // 0
    "console.log(\"start of points\");\n"            // 1
    "const points = [];\n"                           // 2
    "function add(x, y) {\n"                         // 3
    "  const p = { x, y, sum: x + y };\n"            // 4
    "  points.push(p);\n"                            // 5
    "  return p;\n"                                  // 6
    "}\n"                                            // 7
    "for (let i = 1; i <= 3; i++) {\n"               // 8
    "  add(i, i * 10);\n"                            // 9
    "}\n"                                            // 10
    "console.log(\"points: \" + points.length);\n"  // 11
    "console.error(\"done, on stderr\");\n";         // 12

TEST_F(NodeDebugTest, ModuleRunFromOpenFileToItsEnd)
{
    const QString path = writeScript(QStringLiteral("points.mjs"), QString::fromLatin1(kPoints));
    openFile(path);
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 0; }))
        << "never stopped; " << boxes.join(u'|').toStdString();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // The first statement, not the comment above it.
    EXPECT_EQ(SourceManager->ExecLine(), 1);
    ASSERT_NE(activeFrame(), nullptr);
    EXPECT_TRUE(activeFrame()->GutterGlyphs(1).contains(ggExecPoint));
    EXPECT_TRUE(run->OutputForm()->OutputMemo->isVisible()) << "the script's console is not shown";

    clickGutter(5);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1) << "the click set no breakpoint";
    EXPECT_TRUE(waitFor([&] { return activeFrame()->GutterGlyphs(5).contains(ggBreakPointEnabled); }));

    press(Qt::Key_F9);
    // The first pass of the loop calls add(1, 10), so the stop has x = 1, y = 10 and p.sum = 11,
    // as checked below.
    ASSERT_TRUE(waitFor([&] { return stoppedAt(5); })) << "F9 did not run to the breakpoint";
    EXPECT_TRUE(window->StatusStateText().startsWith(QStringLiteral("Paused at a breakpoint"))) << window->StatusStateText().toStdString();
    // What the script printed so far is in the panel, not on the debugger's own console.
    EXPECT_TRUE(waitFor([&] { return output().contains(QStringLiteral("start of points")); })) << output().toStdString();

    // The call stack: the module's own code and the function it called.
    ASSERT_TRUE(waitFor([&] { return frames().size() == 2; })) << frames().join(u' ').toStdString();
    EXPECT_EQ(frames(), (QStringList{QStringLiteral("Global code|JavaScript"), QStringLiteral("add|JavaScript")}));

    // Locals: the object expands into its members.
    window->action("LocalVariablesAction")->trigger();
    ASSERT_NE(window->LocalVariablesForm, nullptr);
    TResultNode* p = nullptr;
    // `p` is assigned inside the wait's condition, so it is ready to use once the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (p = child(localsTree()->Model()->Root(), QStringLiteral("p"))) != nullptr; }))
        << "no locals shown";
    EXPECT_EQ(child(localsTree()->Model()->Root(), QStringLiteral("x"))->Texts(rcValue), QStringLiteral("1"));
    ASSERT_TRUE(p->HasChildren());
    localsTree()->expand(localsTree()->Model()->IndexOf(p));
    ASSERT_TRUE(waitFor([&] { return child(p, QStringLiteral("sum")) != nullptr; })) << "the object did not expand";
    EXPECT_EQ(child(p, QStringLiteral("sum"))->Texts(rcValue), QStringLiteral("11"));
    EXPECT_EQ(child(p, QStringLiteral("y"))->Texts(rcValue), QStringLiteral("10"));

    // Step over moves the arrow to the next line.
    press(Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(6); })) << "step over did not reach line 7";
    EXPECT_TRUE(activeFrame()->GutterGlyphs(6).contains(ggExecPoint));
    EXPECT_FALSE(activeFrame()->GutterGlyphs(5).contains(ggExecPoint));

    // Without the breakpoint the script runs to its end.
    clickGutter(5);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 0);
    press(Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("ended with exit code 0")); }))
        << output().toStdString();
    const QString all = output();
    EXPECT_TRUE(all.contains(QStringLiteral("points: 3"))) << all.toStdString();
    // IsErrorText takes a character offset into the panel's plain text. The stderr line must be
    // marked as error text and the stdout line must not.
    const int err = int(all.indexOf(QStringLiteral("done, on stderr")));
    ASSERT_GE(err, 0) << all.toStdString();
    EXPECT_TRUE(run->OutputForm()->IsErrorText(err)) << "standard error is not set apart";
    EXPECT_FALSE(run->OutputForm()->IsErrorText(int(all.indexOf(QStringLiteral("points: 3")))));
    // The inspector's notes about itself are not the script's output.
    EXPECT_FALSE(all.contains(QStringLiteral("Debugger listening"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Debugger attached"))) << all.toStdString();
    // After a normal end the status bar reports the exit code, the state goes back to Detached and
    // no run remains.
    ASSERT_TRUE(waitFor([&] { return window->StatusMessageText() == QStringLiteral("script ended with exit code 0"); }))
        << window->StatusMessageText().toStdString();
    EXPECT_EQ(window->StatusStateText(), QStringLiteral("Detached"));
    EXPECT_EQ(run->OutputForm()->RunningCount(), 0);
}

TEST_F(NodeDebugTest, ScriptThatPrintsWithoutEndStaysBoundedAndCanBeStopped)
{
    // Bursts that give Node.js's event loop a turn now and then: its pipes are written from
    // there, and a loop that never yields writes nothing after the first pipeful.
    const QString path = writeScript(QStringLiteral("flood.cjs"),
                                     QStringLiteral("let i = 0;\n"                                   // 0
                                                    "const pad = 'x'.repeat(200);\n"                 // 1
                                                    "function burst() {\n"                           // 2
                                                    "  for (let k = 0; k < 200; k++)\n"              // 3
                                                    "    console.log('line ' + i++ + ' ' + pad);\n"  // 4
                                                    "  setImmediate(burst);\n"                       // 5
                                                    "}\n"                                            // 6
                                                    "burst();\n"));                                  // 7
    openFile(path);
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 0; }));
    press(Qt::Key_F9);
    QPlainTextEdit* memo = run->OutputForm()->OutputMemo;
    // Far more than the panel keeps.
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("line 30000 ")); }, 60000))
        << memo->document()->blockCount();
    // The script has printed more than 30000 lines, so at most 10000 blocks means the panel drops
    // its oldest lines.
    EXPECT_LE(memo->document()->blockCount(), 10000);
    // The window still answers: Break stops the script inside its loop.
    window->action("CauseBreak")->trigger();
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 2; }))
        << "Break did not stop the printing script: in break " << SourceManager->InBreak() << ", line "
        << SourceManager->ExecLine() << ", " << window->StatusStateText().toStdString();
    EXPECT_LE(SourceManager->ExecLine(), 7);
    window->action("StopDebug")->trigger();
    EXPECT_LE(memo->document()->blockCount(), 10000);
}

TEST_F(NodeDebugTest, TheInputLineFeedsTheScript)
{
    // The prompt has no line break, and the script exits with code 4 once it receives input.
    const QString path = writeScript(QStringLiteral("ask.cjs"),
                                     QStringLiteral("process.stdout.write('name? ');\n"
                                                    "process.stdin.once('data', (d) => {\n"
                                                    "  console.log('hi <' + d.toString().trim() + '>');\n"
                                                    "  process.exit(4);\n"
                                                    "});\n"));
    openFile(path);
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 0; }));
    press(Qt::Key_F9);
    // The prompt has no line break; it shows all the same.
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("name? ")); })) << output().toStdString();
    QLineEdit* input = run->OutputForm()->InputEdit;
    input->setFocus();
    // Return sends the typed text to the script. trim() in the script strips the line ending, so
    // the reply reads "hi <Ada>".
    QTest::keyClicks(input, QStringLiteral("Ada"));
    QTest::keyClick(input, Qt::Key_Return);
    // The end message includes the script's name before "ended with exit code".
    ASSERT_TRUE(waitFor([&] { return output().contains(QStringLiteral("ask.cjs ended with exit code 4")); }))
        << output().toStdString();
    EXPECT_TRUE(output().contains(QStringLiteral("hi <Ada>"))) << output().toStdString();
}

} // namespace
