// Breakpoints made, changed, disabled and deleted through the breakpoints window and the
// properties dialog, checked by where a real script in a real cscript host stops; and the
// code explorer following the tab the user looks at.

#include "GuiHostFixture.h"
#include "engine/CustomUnit.h"
#include "engine/DebugManager.h"
#include "engine/EvalResult.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/dialogs/frmBreakPointProp.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/gutterglyphs.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/editor/syntaxtreeview.h"
#include "ui/windows/frmCodeExplorer.h"
#include "ui/windows/frmViewBreakPoints.h"
#include "ui/windows/frmViewScripts.h"
#include "util/trace.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Line 10 as the user counts is the last statement of the loop body.
const char* const kCounting =
    "Dim i, total, hits\n"             // 0
    "total = 0\n"                      // 1
    "hits = 0\n"                       // 2
    "' a loop to stop in many times\n" // 3
    "For i = 1 To 30\n"                // 4
    "    total = total + i\n"          // 5
    "    WScript.Sleep 5\n"            // 6
    "\n"                               // 7
    "    ' counted below\n"            // 8
    "    hits = hits + 1\n"            // 9
    "Next\n"                           // 10
    "WScript.Echo \"total=\" & total & \" hits=\" & hits\n"; // 11

// Drives the properties dialog once it is shown modally. Whatever `drive` leaves open is
// cancelled, so a failing check cannot leave the test inside the dialog's modal loop.
void whenDialogShown(std::function<void(TfrmBreakPointProp*)> drive, bool* shown = nullptr)
{
    // The timer has no parent and deletes itself once done. It must be armed before the command
    // that opens the dialog, because that command returns only after the dialog closes. The polls
    // therefore run inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, drive, shown] {
        // Every 20 ms the active modal widget is checked. Until a TfrmBreakPointProp appears or 20
        // s pass, the tick just returns and the timer keeps polling.
        auto* dialog = qobject_cast<TfrmBreakPointProp*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < 20000)
            return;
        timer->stop();
        timer->deleteLater();
        // After 20 s without a dialog the timer stops silently, leaving shown false so the
        // caller's check fails.
        if (!dialog)
            return;
        if (shown)
            *shown = true;
        drive(dialog);
        // A drive that returned early on a failed ASSERT, or never pressed OK or Cancel, leaves
        // the dialog visible. reject closes it so the command that opened it can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

class BreakPointsWindowTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [this](const QString& text) { errorBoxes << text; };
        window->FormCreate();
        window->show();
        ASSERT_NE(DebugManager, nullptr);
        // Both docked windows must exist after FormCreate, since the tests use their lists,
        // actions and tree.
        ASSERT_NE(window->frmViewBreakPoints, nullptr);
        ASSERT_NE(window->frmCodeExplorer, nullptr);
        // Every row change the list's notifications cause must be a well-formed model change.
        new QAbstractItemModelTester(rows(), QAbstractItemModelTester::FailureReportingMode::Fatal, rows());
    }
    void TearDown() override
    {
        closeWindowAndHosts();
    }

    // Starts the script with Auto Break on, so that it waits at its first statement until the
    // test has set its breakpoints.
    QProcess* startStopped(const QString& name, const QString& text)
    {
        // Auto Break is checked before the host starts. EXPECT is used instead of ASSERT because
        // gtest's ASSERT macros only work in functions returning void.
        window->action("AutoBreak")->setChecked(true);
        QProcess* p = startHost(writeScript(name, text));
        EXPECT_TRUE(waitFor([] { return SourceManager->InBreak() && activeFrameOf() != nullptr; }))
            << "the script did not stop at its start";
        return p;
    }

    // Static so that the wait in startStopped can call it from a lambda that captures nothing and
    // so cannot reach this. With no active source it returns null.
    static TECSyntaxMemoFrame* activeFrameOf()
    {
        return SourceManager->ActiveSource() ? TFrameSourceEditor::FrameOf(SourceManager->ActiveSource()->Frame()) : nullptr;
    }
    TECSyntaxMemoFrame* activeFrame() { return activeFrameOf(); }

    // The model behind lvBreakPoints. In these tests column 0 holds the unit's file name, 1 the
    // line as the user counts it, 2 the condition and 3 the pass count.
    TBreakPointRows* rows() { return window->frmViewBreakPoints->Rows; }
    QString cell(int row, int column) { return rows()->index(row, column).data().toString(); }

    void run()
    {
        ASSERT_TRUE(window->action("Run")->isEnabled());
        // A closed modal dialog gives the activation back to the main window.
        window->activateWindow();
        // F9 goes to the active window, so the test waits until the main window really is active
        // before pressing it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F9);
        // The key press must leave the break at once. The next stop is awaited by the caller.
        ASSERT_FALSE(SourceManager->InBreak());
    }

    QString value(const QString& expression)
    {
        IkyEvalResultPtr result;
        // A failed or empty evaluation returns a marker string, so an EXPECT_EQ on the value still
        // prints something readable instead of dereferencing a null result.
        if (!SourceManager->Evaluate(expression, 5000, result, false) || !result)
            return QStringLiteral("<no result>");
        return result->GetValue();
    }

    // Opens the properties dialog on a row through the window's context menu.
    void propertiesOfRow(int row, std::function<void(TfrmBreakPointProp*)> drive)
    {
        TfrmViewBreakPoints* form = window->frmViewBreakPoints;
        // The row is made current before PrepareItemPopup, so the menu's actions are set up for
        // that row. Properties is then triggered directly and the menu itself is never shown.
        form->lvBreakPoints->setCurrentIndex(rows()->index(row, 0));
        QMenu* menu = form->PrepareItemPopup();
        ASSERT_TRUE(form->Properties->isEnabled());
        ASSERT_TRUE(menu->actions().contains(form->Properties));
        bool shown = false;
        whenDialogShown(std::move(drive), &shown);
        form->Properties->trigger();
        // shown only records that the dialog appeared. The drive's own expectations report what it
        // found inside.
        EXPECT_TRUE(shown);
    }

    QStringList errorBoxes;
};

TEST_F(BreakPointsWindowTest, AddedThroughTheDialogStopsThereAndKeepsBadInputOpen)
{
    QProcess* host = startStopped(QStringLiteral("count.vbs"), QString::fromLatin1(kCounting));
    // The caret on line 5: the dialog proposes line 5 and the project's first unit.
    activeFrame()->ScriptText->setCursorPosition(4, 2);
    bool shown = false;
    whenDialogShown(
        [](TfrmBreakPointProp* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Breakpoint Properties"));
            EXPECT_EQ(d->txtLine->text(), QStringLiteral("5"));
            EXPECT_TRUE(d->cbxUnits->currentText().endsWith(QStringLiteral("count.vbs")));
            EXPECT_TRUE(d->chkEnabled->isChecked());
            EXPECT_EQ(d->txtPassCount->text(), QStringLiteral("0"));
            // Text that is no line number keeps the dialog open with the user's input.
            for (const char* bad : {"ten", "", "0"}) {
                d->txtLine->setText(QString::fromLatin1(bad));
                QTest::mouseClick(d->btnOk, Qt::LeftButton);
                EXPECT_TRUE(d->isVisible()) << bad;
                EXPECT_EQ(d->txtLine->text(), QString::fromLatin1(bad));
            }
            // "10" is accepted and stored as index 9, hits = hits + 1.
            d->txtLine->setText(QStringLiteral("10"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            EXPECT_FALSE(d->isVisible());
        },
        &shown);
    // Debug > Add Breakpoint, as the user picks it from the menu.
    window->action("AddSourceBreakPoint")->trigger();
    ASSERT_TRUE(shown);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    EXPECT_EQ(SourceManager->BreakPoints()->Items(0)->Line(), 9);
    ASSERT_EQ(rows()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("count.vbs"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("10"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("0"));
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgEnabled);

    // Auto Break held the script before its loop, so the first pass through index 9 stops, with i
    // at 1.
    run();
    ASSERT_TRUE(waitFor([&] { return stoppedAt(9); })) << "did not stop at line 10";
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] { return activeFrame()->GutterGlyphs(9).contains(ggExecOnBreakPoint); }));

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
    // Once the host has ended, its breakpoint row is gone too.
    EXPECT_EQ(rows()->rowCount(), 0);
}

TEST_F(BreakPointsWindowTest, ConditionAndPassCountEditedInTheDialogMoveTheStop)
{
    QProcess* host = startStopped(QStringLiteral("cond.vbs"), QString::fromLatin1(kCounting));
    TECSyntaxMemoFrame* frame = activeFrame();
    frame->ScriptText->setCursorPosition(9, 4);
    QTest::keyClick(frame->ScriptText, Qt::Key_F5);
    ASSERT_EQ(rows()->rowCount(), 1);

    // The editor's context menu on the line: "Breakpoint Properties..." edits this breakpoint.
    const long pos = frame->ScriptText->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 9) + 6;
    const QPoint at(int(frame->ScriptText->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)),
                    int(frame->ScriptText->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 2);
    // The popup handler gets the point in viewport and in screen coordinates, as a right-click
    // passes them. The properties action must then be visible for the line that has a breakpoint.
    frame->ScriptTextContextPopup(at, frame->ScriptText->viewport()->mapToGlobal(at));
    ASSERT_TRUE(frame->BreakpointPropertiesAction->isVisible());
    bool shown = false;
    whenDialogShown(
        [](TfrmBreakPointProp* d) {
            EXPECT_EQ(d->txtLine->text(), QStringLiteral("10"));
            // Opened on an existing breakpoint, the dialog shows its line and starts with the
            // focus in the condition field.
            EXPECT_EQ(d->focusWidget(), d->txtCondition);
            QTest::keyClicks(d->txtCondition, QStringLiteral("i = 5"));
            QTest::keyClick(d->txtCondition, Qt::Key_Return);   // OK is the default button
        },
        &shown);
    frame->BreakpointPropertiesAction->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(cell(0, 2), QStringLiteral("i = 5"));   // at once, in the Condition column
    run();
    ASSERT_TRUE(waitFor([&] { return stoppedAt(9); }));
    // The condition compares, so the first stop is on the fifth pass.
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("5"));

    // No condition and a pass count of 3: every third pass stops, counted from the change.
    propertiesOfRow(0, [](TfrmBreakPointProp* d) {
        EXPECT_EQ(d->txtCondition->text(), QStringLiteral("i = 5"));
        d->txtCondition->clear();
        d->txtPassCount->setText(QStringLiteral("3"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(cell(0, 2), QString());
    EXPECT_EQ(cell(0, 3), QStringLiteral("3"));
    run();
    ASSERT_TRUE(waitFor([&] { return stoppedAt(9); }));
    // Counting starts from the change made at i 5. The passes at i 6, 7 and 8 make three, so the
    // stop comes at 8 and the next one at 11.
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("8"));
    run();
    ASSERT_TRUE(waitFor([&] { return stoppedAt(9); }));
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("11"));

    // Moved to another line in the dialog, it stops there and no longer where it was.
    propertiesOfRow(0, [](TfrmBreakPointProp* d) {
        d->txtLine->setText(QStringLiteral("6"));
        d->txtPassCount->setText(QStringLiteral("0"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(cell(0, 1), QStringLiteral("6"));
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgEnabled);
    run();
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak(); }));
    EXPECT_EQ(SourceManager->ExecLine(), 5);
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("12"));
    EXPECT_TRUE(waitFor([&] { return !activeFrame()->GutterGlyphs(9).contains(ggBreakPointEnabled); }));

    // Cancel changes nothing.
    propertiesOfRow(0, [](TfrmBreakPointProp* d) {
        d->txtPassCount->setText(QStringLiteral("1"));
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    // The pass count stays 0, as the previous OK set it. The 1 typed before Cancel is dropped.
    EXPECT_EQ(SourceManager->BreakPoints()->Items(0)->PassCount(), 0);

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
    // No error box may have come from any of these edits.
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();
}

TEST_F(BreakPointsWindowTest, DisableAllRunsThroughEnableAllStopsAgainDeleteClearsTheGutter)
{
    QProcess* host = startStopped(QStringLiteral("all.vbs"), QString::fromLatin1(kCounting));
    TECSyntaxMemoFrame* frame = activeFrame();
    // Line 9 is a comment: its breakpoint is not valid, and looks it in both places.
    for (int line : {5, 9, 8}) {
        frame->ScriptText->setCursorPosition(line, 4);
        QTest::keyClick(frame->ScriptText, Qt::Key_F5);
    }
    ASSERT_EQ(rows()->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("6"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("10"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("9"));
    EXPECT_EQ(rows()->ImageOf(2), TBreakPointRows::imgNotValid);
    EXPECT_TRUE(waitFor([&] { return frame->GutterGlyphs(8).contains(ggBreakPointNoCode); }));
    TfrmViewBreakPoints* form = window->frmViewBreakPoints;

    // Delete on the focused first row removes it and its mark in the gutter.
    ASSERT_TRUE(waitFor([&] { return frame->GutterGlyphs(5).contains(ggBreakPointEnabled); }));
    // Delete acts on the current row of the list, which needs the focus to receive the key.
    form->lvBreakPoints->setCurrentIndex(rows()->index(0, 0));
    form->lvBreakPoints->setFocus();
    QTest::keyClick(form->lvBreakPoints, Qt::Key_Delete);
    ASSERT_EQ(rows()->rowCount(), 2);
    // Find gives -1 because no breakpoint is left on index 5.
    EXPECT_EQ(SourceManager->BreakPoints()->Find(SourceManager->ActiveSource()->UnitHandle(), 5, nullptr), -1);
    EXPECT_TRUE(waitFor([&] { return !frame->GutterGlyphs(5).contains(ggBreakPointEnabled) &&
                                     frame->GutterGlyphs(9).contains(ggBreakPointEnabled); }));

    // Moving a breakpoint onto another one fails after the dialog closed: both stay as they were.
    QStringList traced;
    // Trace lines are collected only while the dialog runs. The previous sink is restored right
    // after, even when propertiesOfRow returned early on a failed ASSERT.
    const TraceSink previous = SetTraceSink([&](const QString& line) { traced << line; });
    propertiesOfRow(0, [](TfrmBreakPointProp* d) {
        // "9" means index 8, where the not valid breakpoint already sits. The change is refused
        // after the dialog closes, and a trace reports duplicate breakpoints.
        d->txtLine->setText(QStringLiteral("9"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    SetTraceSink(previous);
    EXPECT_EQ(cell(0, 1), QStringLiteral("10"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("9"));
    EXPECT_EQ(SourceManager->BreakPoints()->Items(0)->Line(), 9);
    EXPECT_TRUE(traced.join(u'\n').contains(QStringLiteral("Duplicate breakpoints"))) << traced.join(u'\n').toStdString();

    // PrepareItemPopup sets which of the list's actions are enabled before Disable All is used.
    form->PrepareItemPopup();
    ASSERT_TRUE(form->DisableAll->isEnabled());
    form->DisableAll->trigger();
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgDisabled);
    EXPECT_TRUE(waitFor([&] { return frame->GutterGlyphs(9).contains(ggBreakPointDisabled); }));
    form->EnableAll->trigger();
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgEnabled);
    EXPECT_EQ(rows()->ImageOf(1), TBreakPointRows::imgNotValid);   // no code: stays not enabled
    EXPECT_FALSE(SourceManager->BreakPoints()->Items(1)->GetEnabled());
    run();
    // With the breakpoint on index 5 deleted, the first stop after the Auto Break hold is on index
    // 9, with i at 1.
    ASSERT_TRUE(waitFor([&] { return stoppedAt(9); })) << "Enable All did not bring the stop back";
    EXPECT_EQ(value(QStringLiteral("i")), QStringLiteral("1"));

    // "Enabled" in the context menu on the row toggles just that breakpoint; on a line
    // without code it cannot enable it.
    form->lvBreakPoints->setCurrentIndex(rows()->index(1, 0));
    form->PrepareItemPopup();
    // Row 1, on the comment, is not enabled, so the check is off. Triggering the action leaves the
    // row not valid.
    EXPECT_FALSE(form->ChangeEnabled->isChecked());
    form->ChangeEnabled->trigger();
    EXPECT_EQ(rows()->ImageOf(1), TBreakPointRows::imgNotValid);
    form->lvBreakPoints->setCurrentIndex(rows()->index(0, 0));
    form->PrepareItemPopup();
    ASSERT_TRUE(form->ChangeEnabled->isVisible());
    EXPECT_TRUE(form->ChangeEnabled->isChecked());
    form->ChangeEnabled->trigger();
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgDisabled);
    form->ChangeEnabled->trigger();
    EXPECT_EQ(rows()->ImageOf(0), TBreakPointRows::imgEnabled);

    // With its one valid breakpoint disabled, the script runs its remaining passes to the end:
    // total 1 + ... + 30 = 465 and 30 hits.
    form->DisableAll->trigger();
    run();
    ASSERT_TRUE(host->waitForFinished(20000)) << "the script did not run to its end with its breakpoint disabled";
    EXPECT_EQ(host->exitCode(), 0);
    EXPECT_TRUE(host->readAllStandardOutput().contains("total=465 hits=30"));
    // The host is gone with its unit: the rows went with it.
    EXPECT_TRUE(waitFor([&] { return rows()->rowCount() == 0; }));
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
}

TEST_F(BreakPointsWindowTest, AddedForAUnitWithoutATabOpensItInTheBackground)
{
    const QString text = QStringLiteral(
        "ExecuteGlobal \"Sub Helper()\" & vbCrLf & \"    calls = calls + 1\" & vbCrLf & \"End Sub\"\n" // 0
        "Dim calls, k\n"                                                                               // 1
        "calls = 0\n"                                                                                  // 2
        "For k = 1 To 5\n"                                                                             // 3
        "    Helper\n"                                                                                 // 4
        "Next\n"                                                                                       // 5
        "WScript.Echo \"calls=\" & calls\n");                                                          // 6
    QProcess* host = startStopped(QStringLiteral("two.vbs"), text);
    QTest::keyClick(window.get(), Qt::Key_F8);   // past ExecuteGlobal: the project has a second unit
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 1; }));
    QList<TCustomUnit*> units;
    // The second unit is waited for instead of read at once. The test takes units[1] as the script
    // block.
    ASSERT_TRUE(waitFor([&] {
        units.clear();
        SourceManager->GetUnits(units);
        return units.size() == 2;
    }));
    TCustomUnit* block = units[1];
    ASSERT_EQ(SourceManager->FindSource(block), nullptr) << "the new unit already has a tab";
    TDebuggerSource* shown = SourceManager->ActiveSource();
    QTabWidget* tabs = window->GetViewScriptsForm()->SrcEditPageControl;
    const int tabsBefore = tabs->count();

    // Insert is handled by the list, so the list gets the focus before the key is sent.
    window->frmViewBreakPoints->lvBreakPoints->setFocus();
    whenDialogShown([](TfrmBreakPointProp* d) {
        ASSERT_EQ(d->cbxUnits->count(), 2);
        d->cbxUnits->setCurrentIndex(1);
        d->txtLine->setText(QStringLiteral("2"));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    QTest::keyClick(window->frmViewBreakPoints->lvBreakPoints, Qt::Key_Insert);

    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    EXPECT_EQ(SourceManager->BreakPoints()->Items(0)->UnitHandle(), block);
    ASSERT_NE(SourceManager->FindSource(block), nullptr);
    // The block gets a tab of its own, while the active source and the shown tab stay as they
    // were.
    EXPECT_EQ(tabs->count(), tabsBefore + 1);
    EXPECT_EQ(SourceManager->ActiveSource(), shown);
    EXPECT_EQ(tabs->currentIndex(), SourceManager->IndexOfSource(shown));

    // A double-click on the row shows the breakpoint's line in its own tab.
    QTreeView* list = window->frmViewBreakPoints->lvBreakPoints;
    const QPoint at = list->visualRect(rows()->index(0, 0)).center();
    // A first click selects row 0, and the double-click at the same point opens the row's line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_NE(SourceManager->ActiveSource(), shown);
    EXPECT_EQ(SourceManager->ActiveSource()->UnitHandle(), block);
    EXPECT_EQ(activeFrame()->CaretLine(), 1);
    EXPECT_EQ(tabs->currentIndex(), SourceManager->IndexOfSource(SourceManager->ActiveSource()));

    run();
    // Running on, the loop's next call of Helper stops on index 1 of the block.
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecUnit == block; }))
        << "did not stop in the script block";
    EXPECT_EQ(SourceManager->ExecLine(), 1);

    // Editing shows the breakpoint's own unit. When the host ends while the dialog is open,
    // the breakpoint goes with it and OK can change nothing any more.
    propertiesOfRow(0, [&](TfrmBreakPointProp* d) {
        EXPECT_EQ(d->cbxUnits->currentData().value<void*>(), static_cast<void*>(block));
        EXPECT_EQ(d->txtLine->text(), QStringLiteral("2"));
        // Killing the host takes its unit and breakpoint while the dialog is still open, so OK
        // must turn disabled. accept is called directly because the disabled button cannot be
        // clicked, and the check afterwards shows it changed nothing.
        host->kill();
        EXPECT_TRUE(waitFor([&] { return !d->btnOk->isEnabled(); })) << "OK stayed enabled";
        d->txtLine->setText(QStringLiteral("3"));
        d->accept();
    });
    EXPECT_TRUE(waitFor([&] { return rows()->rowCount() == 0; }));
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
}

TEST_F(BreakPointsWindowTest, WindowsClosedWithEscComeBackThroughTheirCommands)
{
    // Without a project, Insert in the empty window opens nothing.
    window->frmViewBreakPoints->lvBreakPoints->setFocus();
    QTest::keyClick(window->frmViewBreakPoints->lvBreakPoints, Qt::Key_Insert);
    // With nothing being debugged, the add action is disabled and no dialog has opened.
    EXPECT_FALSE(window->frmViewBreakPoints->AddSourceBreakPoint->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QProcess* host = startStopped(QStringLiteral("esc.vbs"), QString::fromLatin1(kCounting));
    activeFrame()->ScriptText->setCursorPosition(9, 4);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);

    TfrmViewBreakPoints* form = window->frmViewBreakPoints;
    form->lvBreakPoints->setFocus();
    QTest::keyClick(form->lvBreakPoints, Qt::Key_Escape);
    // Esc in the list closes the breakpoints window, and the main window's pointer to it becomes
    // null once the window is deleted.
    ASSERT_TRUE(waitFor([&] { return window->frmViewBreakPoints.isNull(); }));

    // Add Breakpoint still opens the dialog in add mode, and the window is back with both rows.
    activeFrame()->ScriptText->setCursorPosition(5, 0);
    bool shown = false;
    whenDialogShown(
        [](TfrmBreakPointProp* d) {
            EXPECT_EQ(d->txtLine->text(), QStringLiteral("6"));
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        },
        &shown);
    window->action("AddSourceBreakPoint")->trigger();
    EXPECT_TRUE(shown);
    ASSERT_NE(window->frmViewBreakPoints, nullptr);
    EXPECT_TRUE(window->frmViewBreakPoints->isVisible());
    ASSERT_EQ(rows()->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), QStringLiteral("10"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("6"));

    TfrmCodeExplorer* explorer = window->frmCodeExplorer;
    explorer->SyntaxTree->setFocus();
    // Esc closes the code explorer the same way. Its command brings it back, bound to the editor
    // of the shown tab.
    QTest::keyClick(explorer->SyntaxTree, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return window->frmCodeExplorer.isNull(); }));
    window->action("CodeExplorerAction")->trigger();
    ASSERT_NE(window->frmCodeExplorer, nullptr);
    EXPECT_EQ(window->frmCodeExplorer->SyntaxTree->SyntaxMemo(), activeFrame()->ScriptText);
    EXPECT_TRUE(waitFor([&] { return window->frmCodeExplorer->SyntaxTree->topLevelItemCount() == 1; }));
    // The script declares variables and no procedure, and the tree's single top-level node is
    // Variables.
    EXPECT_EQ(window->frmCodeExplorer->SyntaxTree->topLevelItem(0)->text(0), QStringLiteral("Variables"));

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(20000));
}

TEST_F(BreakPointsWindowTest, CodeExplorerFollowsTheShownTab)
{
    const QString vbs = QStringLiteral(
        "ExecuteGlobal \"Sub FromBlock()\" & vbCrLf & \"End Sub\"\n"
        "Sub Main\n"
        "End Sub\n"
        "Main\n");
    QProcess* host = startStopped(QStringLiteral("tabs.vbs"), vbs);
    TfrmCodeExplorer* explorer = window->frmCodeExplorer;
    TECSyntaxMemoFrame* first = activeFrame();
    // At the start, the main window and the explorer both point at the editor of the first tab.
    EXPECT_EQ(window->CurrentEditor, first->ScriptText);
    EXPECT_EQ(explorer->SyntaxTree->SyntaxMemo(), first->ScriptText);
    EXPECT_TRUE(explorer->LocateCodeAction->isEnabled());
    ASSERT_TRUE(waitFor([&] { return explorer->SyntaxTree->topLevelItemCount() == 1; }));
    EXPECT_EQ(explorer->SyntaxTree->topLevelItem(0)->text(0), QStringLiteral("Sub Main"));

    // F8 runs the ExecuteGlobal line, and only then does the second unit exist.
    QTest::keyClick(window.get(), Qt::Key_F8);
    QList<TCustomUnit*> units;
    ASSERT_TRUE(waitFor([&] {
        units.clear();
        SourceManager->GetUnits(units);
        return units.size() == 2 && SourceManager->InBreak();
    }));
    // OpenSource gives the block a tab. Showing it is left to the tab change below.
    SourceManager->OpenSource(units[1]);
    QTabWidget* tabs = window->GetViewScriptsForm()->SrcEditPageControl;
    ASSERT_EQ(tabs->count(), 2);
    tabs->setCurrentIndex(1);   // the user picks the other tab
    TECSyntaxMemoFrame* second = activeFrame();
    ASSERT_NE(second, first);
    // The tree switches to the second editor as soon as the tab changes. Its outline is waited for
    // because it may fill in later.
    EXPECT_EQ(explorer->SyntaxTree->SyntaxMemo(), second->ScriptText);
    ASSERT_TRUE(waitFor([&] { return explorer->SyntaxTree->topLevelItemCount() == 1 &&
                                     explorer->SyntaxTree->topLevelItem(0)->text(0) == QStringLiteral("Sub FromBlock"); }));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(explorer->SyntaxTree->SyntaxMemo(), first->ScriptText);

    // With every tab closed the tree is empty and Locate Code is off.
    window->action("StopDebug")->trigger();
    // Once Stop Debugging has closed every tab, the tree is bound to no editor.
    EXPECT_EQ(explorer->SyntaxTree->SyntaxMemo(), nullptr);
    EXPECT_EQ(explorer->SyntaxTree->topLevelItemCount(), 0);
    EXPECT_FALSE(explorer->LocateCodeAction->isEnabled());
    ASSERT_TRUE(host->waitForFinished(20000));
}

} // namespace
