// The call stack window, the Evaluate/Modify dialog and the command window, driven through
// the main window as a user drives them, against real VBScript and JScript scripts run by
// real cscript hosts.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/gutterglyphs.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmCallStack.h"
#include "ui/windows/frmCommandWindow.h"
#include "ui/windows/frmEvaluate.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmViewScripts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QString NotAccessible = QStringLiteral("process not accesible");
const QString TimeoutText = QStringLiteral("Evaluate timeout. Script engine is not responding");

// One script per language with the same shape: a stop three calls deep (Outer, Middle,
// Inner), an object with the members X and Y, a function with a side effect and an endless
// one. Lines count from 0.
struct Script {
    const char* name;
    const char* language;
    const char* text;
    int globalLine;    // counter = 5
    int outerCallLine; // r = Outer(counter)
    int outerLine;     // in Outer: the call of Middle
    int middleLine;    // in Middle: the call of Inner
    int innerLine;     // in Inner
    const char* assignment;
    const char* output; // after counter was set to 42 in Inner
};

// Test names stay the same from one discovery to the next (not the parameter's address).
void PrintTo(const Script* s, std::ostream* os)
{
    *os << s->language;
}

const Script VbsScript = {
    "stack.vbs", "VBScript",
    "Dim counter, bumps, p, r\n"                          // 0
    "Class Point\n"                                       // 1
    "    Public X, Y\n"                                   // 2
    "End Class\n"                                         // 3
    "Function Bump()\n"                                   // 4
    "    bumps = bumps + 1\n"                             // 5
    "    Bump = bumps\n"                                  // 6
    "End Function\n"                                      // 7
    "Function Spin()\n"                                   // 8
    "    Do : Loop\n"                                     // 9
    "End Function\n"                                      // 10
    "Function Inner(n)\n"                                 // 11
    "    Inner = n + 1\n"                                 // 12
    "End Function\n"                                      // 13
    "Function Middle(n)\n"                                // 14
    "    Middle = Inner(n) * 2\n"                         // 15
    "End Function\n"                                      // 16
    "Function Outer(n)\n"                                 // 17
    "    Outer = Middle(n) + 3\n"                         // 18
    "End Function\n"                                      // 19
    "Set p = New Point\n"                                 // 20
    "p.X = 3 : p.Y = 4\n"                                 // 21
    "bumps = 0\n"                                         // 22
    "counter = 5\n"                                       // 23
    "r = Outer(counter)\n"                                // 24
    "WScript.Sleep 200\n"                                 // 25
    "WScript.Echo \"counter=\" & counter & \" r=\" & r\n", // 26
    // Arguments go by reference: Inner's n is counter itself, so it sees the new value.
    23, 24, 18, 15, 12, "counter = 7", "counter=42 r=89"};

const Script JsScript = {
    "stack.js", "JScript",
    "var counter, bumps, p, r;\n"                               // 0
    "function Bump() {\n"                                       // 1
    "    bumps = bumps + 1;\n"                                  // 2
    "    return bumps;\n"                                       // 3
    "}\n"                                                       // 4
    "function Spin() {\n"                                       // 5
    "    while (true) {}\n"                                     // 6
    "}\n"                                                       // 7
    "function Inner(n) {\n"                                     // 8
    "    return n + 1;\n"                                       // 9
    "}\n"                                                       // 10
    "function Middle(n) {\n"                                    // 11
    "    return Inner(n) * 2;\n"                                // 12
    "}\n"                                                       // 13
    "function Outer(n) {\n"                                     // 14
    "    return Middle(n) + 3;\n"                               // 15
    "}\n"                                                       // 16
    "p = {X: 3, Y: 4};\n"                                       // 17
    "bumps = 0;\n"                                              // 18
    "counter = 5;\n"                                            // 19
    "r = Outer(counter);\n"                                     // 20
    "WScript.Sleep(200);\n"                                     // 21
    "WScript.Echo(\"counter=\" + counter + \" r=\" + r);\n",    // 22
    19, 20, 15, 12, 9, "counter = 7", "counter=42 r=15"};

class StackWindowsTest : public ::testing::TestWithParam<const Script*>, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        DebuggerOptions().AllowSideEffects = true;
        DebuggerOptions().EvaluateTimeOut = 4000;
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [this](const QString& text) { errorBoxes << text; };
        window->FormCreate();
        window->show();
        ASSERT_NE(DebugManager, nullptr);
    }
    void TearDown() override
    {
        closeWindowAndHosts();
        DebuggerOptions().AllowSideEffects = true;
        DebuggerOptions().EvaluateTimeOut = 4000;
    }

    QProcess* startHost(const Script& s)
    {
        return GuiHostFixture::startHost(writeTestFile(QString::fromLatin1(s.name), s.text));
    }

    // The host is started under Auto Break, so it waits at its first statement while the
    // breakpoint on `line` is set; then it runs there.
    QProcess* runToLine(const Script& s, int line)
    {
        window->action("AutoBreak")->setChecked(true);
        QProcess* host = startHost(s);
        EXPECT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->SourceCount() > 0; }))
            << "auto break never stopped the script";
        toggleBreakpoint(line);
        QTest::keyClick(window.get(), Qt::Key_F9);
        EXPECT_TRUE(waitFor([&] { return stoppedAt(line); })) << "never stopped at line " << line;
        return host;
    }

    TfrmCallStack* callStack() { return window->CallStackForm; }
    QTreeWidget* frames() { return window->CallStackForm->tvFrames; }
    QStringList column(int c)
    {
        QStringList texts;
        for (int i = 0; i < frames()->topLevelItemCount(); ++i)
            texts << frames()->topLevelItem(i)->text(c);
        return texts;
    }
    QList<int> images()
    {
        QList<int> list;
        for (int i = 0; i < frames()->topLevelItemCount(); ++i)
            list << TfrmCallStack::ImageOf(frames()->topLevelItem(i));
        return list;
    }

    // Types a command on the last line of the command window and presses Enter.
    void typeCommand(const QString& text)
    {
        QPlainTextEdit* memo = window->CommandWindowForm->CommandMemo;
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, text);
        QTest::keyClick(memo, Qt::Key_Return);
    }
    QStringList commandLines()
    {
        return window->CommandWindowForm->CommandMemo->toPlainText().split(u'\n');
    }

    // Evaluates through the dialog: the expression typed into its box, then Enter.
    QString evaluateInDialog(const QString& expression)
    {
        TfrmEvaluate* dialog = window->EvaluateForm;
        dialog->txtExpression->setEditText(expression);
        QTest::keyClick(dialog->txtExpression->lineEdit(), Qt::Key_Return);
        return dialog->txtResult->toPlainText();
    }

    QStringList errorBoxes;
};

TEST_P(StackWindowsTest, CallStackEvaluateModifyAndCommandWindow)
{
    const Script& s = *GetParam();
    // Before any break the list holds the placeholder row and is usable.
    ASSERT_NE(callStack(), nullptr);
    EXPECT_EQ(column(0), QStringList{NotAccessible});
    EXPECT_TRUE(frames()->isEnabled());

    QProcess* host = runToLine(s, s.globalLine);
    ASSERT_TRUE(stoppedAt(s.globalLine));

    // A stop in the global code: one frame, no image until it is opened.
    ASSERT_EQ(frames()->topLevelItemCount(), 1);
    EXPECT_EQ(images(), QList<int>{-1});
    EXPECT_TRUE(frames()->isEnabled());
    frames()->setFocus();
    QTest::keyClick(frames(), Qt::Key_Return);
    EXPECT_EQ(images(), QList<int>{1});

    // The editor's "Evaluate/Modify" opens the dialog with the name at the caret, evaluated.
    caretTo(s.globalLine, 2);
    QMenu* popup = activeFrame()->EditorPopupMenu;
    ASSERT_TRUE(popup->actions().contains(window->action("Evaluate")));
    ASSERT_EQ(window->EvaluateForm, nullptr) << "the dialog is made on first use";
    window->action("Evaluate")->trigger();
    ASSERT_NE(window->EvaluateForm, nullptr);
    TfrmEvaluate* dialog = window->EvaluateForm;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isWindow());
    EXPECT_EQ(dialog->txtExpression->currentText(), QStringLiteral("counter"));
    // Not run yet: the variable is still empty.
    const QString before = dialog->txtResult->toPlainText();
    EXPECT_NE(before, NotAccessible);
    EXPECT_NE(before, QStringLiteral("5"));

    // Run into Inner, three calls deep.
    toggleBreakpoint(s.innerLine);
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(s.innerLine); }));

    ASSERT_EQ(frames()->topLevelItemCount(), 4);
    EXPECT_EQ(column(1), QStringList(4, QString::fromLatin1(s.language)));
    const QStringList names = column(0);
    EXPECT_TRUE(names[1].contains(QStringLiteral("Outer"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names[2].contains(QStringLiteral("Middle"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names[3].contains(QStringLiteral("Inner"))) << names.join(u'|').toStdString();
    EXPECT_EQ(images(), (QList<int>{-1, -1, -1, 0}));
    EXPECT_EQ(frames()->currentItem(), frames()->topLevelItem(0)) << "the outermost frame has the focus";

    // Opening a caller's frame shows its line with the frame mark.
    frames()->setFocus();
    frames()->setCurrentItem(frames()->topLevelItem(2));
    QTest::keyClick(frames(), Qt::Key_Return);
    EXPECT_EQ(activeFrame()->CaretLine(), s.middleLine);
    EXPECT_TRUE(activeFrame()->GutterGlyphs(s.middleLine).contains(ggCallStackFrame));
    EXPECT_EQ(images(), (QList<int>{-1, -1, 1, 0}));

    // Ctrl+V in the list opens the focused frame; the mark moves with it.
    frames()->setFocus();
    frames()->setCurrentItem(frames()->topLevelItem(1));
    QTest::keyClick(frames(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(activeFrame()->CaretLine(), s.outerLine);
    EXPECT_TRUE(activeFrame()->GutterGlyphs(s.outerLine).contains(ggCallStackFrame));
    EXPECT_FALSE(activeFrame()->GutterGlyphs(s.middleLine).contains(ggCallStackFrame));
    EXPECT_EQ(images(), (QList<int>{-1, 1, -1, 0}));
    // Opening the current frame keeps its own image and drops the other one.
    frames()->setCurrentItem(frames()->topLevelItem(3));
    QTest::keyClick(frames(), Qt::Key_Return);
    EXPECT_EQ(images(), (QList<int>{-1, -1, -1, 0}));

    // ... while in the editor Ctrl+V still pastes.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    caretTo(s.innerLine + 1, 0);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(activeFrame()->ScriptText->text().contains(QStringLiteral("pasted")));
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(activeFrame()->ScriptText->text().contains(QStringLiteral("pasted")));

    // Evaluate: a value, an object's members, the refusal of a call without side effects.
    EXPECT_EQ(evaluateInDialog(QStringLiteral("counter")), QStringLiteral("5"));
    EXPECT_EQ(evaluateInDialog(QStringLiteral("n")), QStringLiteral("5"));
    const QString object = evaluateInDialog(QStringLiteral("p"));
    EXPECT_TRUE(object.contains(QStringLiteral("X:3")) && object.contains(QStringLiteral("Y:4"))) << object.toStdString();
    DebuggerOptions().AllowSideEffects = false;
    const QString refused = evaluateInDialog(QStringLiteral("Bump()"));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_NE(refused, QStringLiteral("1"));
    DebuggerOptions().AllowSideEffects = true;
    EXPECT_EQ(evaluateInDialog(QStringLiteral("bumps")), QStringLiteral("0")) << "the refused call ran";
    // Every evaluated text is in the history, repeats included.
    QStringList history;
    for (int i = 0; i < dialog->txtExpression->count(); ++i)
        history << dialog->txtExpression->itemText(i);
    EXPECT_EQ(history.count(QStringLiteral("counter")), 2) << history.join(u'|').toStdString();
    EXPECT_EQ(history.last(), QStringLiteral("bumps"));

    // Command window: an expression on the last line, then Enter on an earlier line.
    ASSERT_NE(window->CommandWindowForm, nullptr);
    typeCommand(QStringLiteral("counter + 1"));
    EXPECT_EQ(commandLines(), (QStringList{"counter + 1", "6", ""}));
    QPlainTextEdit* memo = window->CommandWindowForm->CommandMemo;
    EXPECT_EQ(memo->textCursor().blockNumber(), 2) << "the caret waits on a fresh line";
    QTextCursor first(memo->document()->findBlockByNumber(0));
    first.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    memo->setTextCursor(first);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(commandLines(), (QStringList{"counter + 1", "6", "6", ""}));
    EXPECT_EQ(memo->textCursor().blockNumber(), 3);
    // An assignment runs there even with side effects off.
    DebuggerOptions().AllowSideEffects = false;
    typeCommand(QString::fromLatin1(s.assignment));
    DebuggerOptions().AllowSideEffects = true;
    EXPECT_EQ(evaluateInDialog(QStringLiteral("counter")), QStringLiteral("7"));
    // An object shows its members on a second line.
    typeCommand(QStringLiteral("p"));
    const QStringList lines = commandLines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[lines.size() - 2].contains(QStringLiteral("X:3; Y:4"))) << lines.join(u'|').toStdString();

    // Modify assigns; the script's later output shows the new value.
    dialog->txtExpression->setEditText(QStringLiteral("counter"));
    dialog->NewValueComboBox->setEditText(QStringLiteral("42"));
    QTest::keyClick(dialog->NewValueComboBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog->txtResult->toPlainText(), QStringLiteral("42"));
    EXPECT_EQ(dialog->NewValueComboBox->count(), 1);
    EXPECT_EQ(dialog->NewValueComboBox->itemText(0), QStringLiteral("42"));

    // Running: every answer is "process not accesible"; the stack shows the placeholder.
    SourceManager->BreakPoints()->Clear();
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_FALSE(SourceManager->InBreak());
    EXPECT_EQ(column(0), QStringList{NotAccessible});
    EXPECT_FALSE(frames()->isEnabled());
    EXPECT_FALSE(window->action("Evaluate")->isEnabled());
    EXPECT_EQ(evaluateInDialog(QStringLiteral("counter")), NotAccessible);
    typeCommand(QStringLiteral("counter"));
    EXPECT_EQ(commandLines().at(commandLines().size() - 2), NotAccessible);
    // Opening the placeholder changes nothing.
    frames()->setEnabled(true);
    frames()->setCurrentItem(frames()->topLevelItem(0));
    QTest::keyClick(frames(), Qt::Key_Return);
    EXPECT_EQ(images(), QList<int>{-1});

    ASSERT_TRUE(host->waitForFinished(20000));
    const QString out = QString::fromUtf8(host->readAllStandardOutput());
    EXPECT_TRUE(out.contains(QString::fromLatin1(s.output))) << out.toStdString();
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();
}

TEST_P(StackWindowsTest, EndlessEvaluationTimesOutAndTheScriptStepsOn)
{
    const Script& s = *GetParam();
    QProcess* host = runToLine(s, s.globalLine);
    ASSERT_TRUE(stoppedAt(s.globalLine));
    DebuggerOptions().EvaluateTimeOut = 1500;

    caretTo(s.globalLine, 2);
    window->action("Evaluate")->trigger();
    TfrmEvaluate* dialog = window->EvaluateForm;
    ASSERT_NE(dialog, nullptr);

    // While the engine spins, the window keeps handling events and the run commands are off.
    int ticks = 0;
    bool runEnabledMeanwhile = false;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (dialog->Busy()) {
            ++ticks;
            runEnabledMeanwhile = runEnabledMeanwhile || window->action("Run")->isEnabled();
        }
    });
    probe.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(evaluateInDialog(QStringLiteral("Spin()")), TimeoutText);
    const qint64 took = clock.elapsed();
    probe.stop();
    EXPECT_GE(took, 1500);
    EXPECT_LT(took, 15000);
    EXPECT_GE(ticks, 5) << "the user interface did not run during the evaluation";
    EXPECT_FALSE(runEnabledMeanwhile);
    EXPECT_TRUE(window->action("Run")->isEnabled());

    // The command window closed while its endless evaluation waits: nothing is left behind.
    window->action("CommandWindowAction")->trigger();
    QPointer<TfrmCommandWindow> commands = window->CommandWindowForm;
    ASSERT_FALSE(commands.isNull());
    QTimer::singleShot(300, commands, [commands] { QTest::keyClick(commands->CommandMemo, Qt::Key_Escape); });
    typeCommand(QStringLiteral("Spin()"));
    EXPECT_TRUE(waitFor([&] { return commands.isNull(); }, 5000));

    // The host answers again and the script steps on.
    EXPECT_EQ(evaluateInDialog(QStringLiteral("1 + 1")), QStringLiteral("2"));
    QTest::keyClick(window.get(), Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(s.outerCallLine); })) << "step over after the time-out failed";
    EXPECT_EQ(evaluateInDialog(QStringLiteral("counter")), QStringLiteral("5"));

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(host->readAllStandardOutput()).contains(QStringLiteral("counter=5 r=15")));
}

INSTANTIATE_TEST_SUITE_P(Languages, StackWindowsTest, ::testing::Values(&VbsScript, &JsScript),
                         [](const ::testing::TestParamInfo<const Script*>& info) {
                             return std::string(info.param == &VbsScript ? "VBScript" : "JScript");
                         });

// The tool windows without a debugged script: closing, bringing back, shortcuts, Stay on Top.
class StackWindowsShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->FormCreate();
        window->show();
        // Shortcuts go to the active window only.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { window.reset(); }
    std::unique_ptr<TfrmOrvaler> window;
};

TEST_F(StackWindowsShellTest, EscClosesAToolWindowAndItsViewCommandBringsItBack)
{
    struct Case {
        const char* command;
        const char* panel;
        std::function<QWidget*()> focusTarget;
        std::function<bool()> alive;
    };
    const Case cases[] = {
        {"CallStack", "CallStackDockPanel", [this] { return window->CallStackForm->tvFrames; },
         [this] { return !window->CallStackForm.isNull(); }},
        {"CommandWindowAction", "CommandWindowDockPanel",
         [this] { return window->CommandWindowForm->CommandMemo; }, [this] { return !window->CommandWindowForm.isNull(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QDockWidget* panel = window->dockPanel(QString::fromLatin1(c.panel));
        window->action(c.command)->trigger();
        ASSERT_TRUE(c.alive());
        ASSERT_TRUE(panel->isVisible());
        QWidget* target = c.focusTarget();
        EXPECT_TRUE(target->isVisible());
        QTest::keyClick(target, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !c.alive(); }, 5000)) << "Esc did not close the window";
        EXPECT_FALSE(panel->isVisible()) << "an empty panel stays behind";

        window->action(c.command)->trigger();
        ASSERT_TRUE(c.alive());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(c.focusTarget()->isVisible());
        EXPECT_TRUE(panel->isAncestorOf(c.focusTarget()));
    }
    // The new call stack window works: it lists the placeholder and follows the break state.
    ASSERT_EQ(window->CallStackForm->tvFrames->topLevelItemCount(), 1);
    EXPECT_EQ(window->CallStackForm->tvFrames->topLevelItem(0)->text(0), NotAccessible);
    SourceManager->SetInBreak(true);
    SourceManager->SetInBreak(false);
    EXPECT_FALSE(window->CallStackForm->tvFrames->isEnabled());
    // And the new command window answers.
    QPlainTextEdit* memo = window->CommandWindowForm->CommandMemo;
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("x\n") + NotAccessible + QStringLiteral("\n"));
}

TEST_F(StackWindowsShellTest, CommandsCaptionsAndPopupMenu)
{
    struct Case {
        const char* command;
        const char* caption;
        const char* hint;
        QKeySequence key;
        bool enabled;
    };
    const Case cases[] = {
        {"Evaluate", "E&valuate", "Evaluate/Modify", QKeySequence(Qt::CTRL | Qt::Key_F7), false},
        {"CallStack", "&Call Stack", "View CallStack", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), true},
        {"CommandWindowAction", "Command Window", "View Command Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QAction* a = window->action(c.command);
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(a->toolTip(), QString::fromLatin1(c.hint));
        EXPECT_EQ(a->shortcut(), c.key);
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
    TfrmCallStack* stack = window->CallStackForm;
    EXPECT_EQ(stack->windowTitle(), QStringLiteral("Call Stack"));
    EXPECT_EQ(stack->tvFrames->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(stack->tvFrames->headerItem()->text(1), QStringLiteral("Language"));
    EXPECT_EQ(stack->ViewSource->text(), QStringLiteral("&View Source"));
    EXPECT_EQ(stack->ViewSource->toolTip(), QStringLiteral("View source"));
    EXPECT_EQ(stack->ViewSource->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(stack->StayOnTop->text(), QStringLiteral("Stay on &Top"));
    const QList<QAction*> items = stack->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], stack->ViewSource);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], stack->StayOnTop);
    EXPECT_EQ(window->CommandWindowForm->windowTitle(), QStringLiteral("Command Window"));

    // The keyboard opens the windows: Ctrl+Alt+I puts the focus into the command window.
    QSignalSpy opened(window->action("CommandWindowAction"), &QAction::triggered);
    QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_TRUE(window->dockPanel(QStringLiteral("CommandWindowDockPanel"))->isVisible());
    EXPECT_EQ(window->focusWidget(), window->CommandWindowForm->CommandMemo);

    // Stay on Top: nothing to stack while docked; the panel's own window stays on top once it
    // floats, also when it floats again later.
    QDockWidget* panel = window->dockPanel(QStringLiteral("CallStackDockPanel"));
    stack->StayOnTop->trigger();
    EXPECT_TRUE(stack->StayOnTop->isChecked());
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    panel->setFloating(true);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    panel->setFloating(false);
    panel->setFloating(true);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    stack->StayOnTop->trigger();
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    panel->setFloating(false);

    // The dialog opened with no source shows itself without evaluating anything.
    window->EvaluateExecute();
    ASSERT_NE(window->EvaluateForm, nullptr);
    EXPECT_TRUE(window->EvaluateForm->isVisible());
    EXPECT_TRUE(window->EvaluateForm->txtResult->toPlainText().isEmpty());
    EXPECT_EQ(window->EvaluateForm->txtExpression->count(), 0);
    // Esc hides it; it is kept with its texts.
    QTest::keyClick(window->EvaluateForm->txtExpression->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window->EvaluateForm->isVisible());
    EXPECT_NE(window->EvaluateForm, nullptr);
}

} // namespace
