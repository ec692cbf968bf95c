// The Local Variables and Watch List windows while a user debugs real scripts in real
// cscript hosts: values and types at a stop, expansion that survives steps, values changed
// in place, watches added at the cursor, and what the windows show while the script runs.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/dialogs/frmWatchItemProp.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/results/ResultTree.h"
#include "ui/results/ResultTreeView.h"
#include "ui/windows/frmLocalVariables.h"
#include "ui/windows/frmViewScripts.h"
#include "ui/windows/frmWatches.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh main window. ResultTreeErrorBox is a global hook, so it is swapped for a
// collector here and restored in TearDown. A test fails if any refresh error was collected.
class LocalsWatchesTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        // The previous hook is kept so that TearDown can restore it. Otherwise later code would
        // call a lambda that captures this destroyed fixture.
        savedErrorBox = ResultTreeErrorBox;
        ResultTreeErrorBox = [this](const QString& m) { refreshErrors << m; };
        window = std::make_unique<TfrmOrvaler>();
        // Error boxes from the window are swallowed so that no modal box blocks the test's event
        // loop.
        window->showErrorBox = [](const QString&) {};
        window->FormCreate();
        window->resize(1100, 760);
        window->show();
        ASSERT_NE(DebugManager, nullptr);
        ASSERT_NE(window->LocalVariablesForm, nullptr);
        ASSERT_NE(window->WatchesForm, nullptr);
        // Steps on a loaded machine may take longer than the delay after which a running
        // script's locals are dropped; only the test of that delay keeps it.
        window->LocalVariablesForm->ClearTreeTimer->setInterval(120000);
    }
    void TearDown() override
    {
        // SourceManager is a global that is used apart from the window, so its watches would
        // otherwise carry into the next test; it is checked for null first.
        if (SourceManager)
            SourceManager->WatchItems()->DeleteAll();
        closeWindowAndHosts();
        ResultTreeErrorBox = savedErrorBox;
        // Joins every collected message into the failure text, so a refresh error in any test
        // shows what the engine said.
        EXPECT_TRUE(refreshErrors.isEmpty()) << refreshErrors.join(u'\n').toStdString();
    }

    // Starts the script under Auto Break, which stops it at its first statement, then runs
    // it into a breakpoint on `line`: every run starts from the same state however slowly
    // the machine goes.
    QProcess* runTo(const QString& name, const QString& text, int line)
    {
        // Auto Break must be on before the host starts for the first statement to stop. It is
        // turned off before F9 so that the run goes on to the breakpoint.
        window->action("AutoBreak")->setChecked(true);
        QProcess* host = startHost(writeScript(name, text));
        // Waits also for a loaded source, since toggleBreakpoint works on the document's lines;
        // the limit is 20 s.
        EXPECT_TRUE(waitFor([] { return SourceManager->InBreak() && SourceManager->SourceCount() > 0; }, 20000))
            << "auto break never stopped the script";
        window->action("AutoBreak")->setChecked(false);
        toggleBreakpoint(line);
        press(Qt::Key_F9);
        EXPECT_TRUE(waitFor([&] { return stoppedAt(line); })) << "never stopped at line " << line;
        return host;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A modal dialog that just closed may leave no window active; shortcuts need one.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            // The wait for activation is capped at 2 s and its result is ignored; the key is sent
            // either way.
            waitFor([&] { return window->isActiveWindow(); }, 2000);
        }
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    }

    TResultTreeView* localsTree() { return window->LocalVariablesForm->LocalVariablesTree; }
    TResultTreeView* watchTree() { return window->WatchesForm->lvWatches; }

    // Names are matched without regard to case, matching how VBScript treats names. The first
    // match is returned; a null parent or no match gives nullptr.
    static TResultNode* child(TResultNode* parent, const QString& name)
    {
        for (int i = 0; parent && i < parent->Count(); ++i)
            if (parent->Items(i)->Texts(rcName).compare(name, Qt::CaseInsensitive) == 0)
                return parent->Items(i);
        return nullptr;
    }
    TResultNode* local(const QString& name) { return child(localsTree()->Model()->Root(), name); }

    // Expands the node in the view, as clicking its mark does.
    static void expandInView(TResultTreeView* view, TResultNode* node)
    {
        ASSERT_NE(node, nullptr);
        view->expand(view->Model()->IndexOf(node));
    }

    // Edits the Value cell in place: click the current row's value, type, Enter.
    static void editValue(TResultTreeView* view, TResultNode* node, const QString& text)
    {
        // Uses the Value column's index of the node, so the editor that opens is the value's, not
        // the name's.
        const QModelIndex cell = view->Model()->IndexOf(node, rcValue);
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        QLineEdit* editor = nullptr;
        // Editors from earlier edits may remain hidden in the viewport, so only a visible one is
        // taken, the last found.
        for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // Selecting all first makes the typed text replace the old value instead of being inserted
        // into it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Answers the next modal watch dialog: optionally types an expression and a format, then OK.
    void answerWatchDialog(const QString& expression = QString(), int format = -1)
    {
        // Must be called before the action that opens the dialog. The dialog is modal, so the
        // trigger does not return until it closes; the zero timer fires from the dialog's own
        // event loop.
        QTimer::singleShot(0, window.get(), [this, expression, format] { answerNow(expression, format, 0); });
    }
    // Retries every 10 ms while no watch dialog is the active modal widget, up to 500 attempts,
    // about five seconds, then returns without touching anything.
    void answerNow(const QString& expression, int format, int attempt)
    {
        auto* dialog = qobject_cast<TfrmWatchItemProp*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (attempt < 500)
                QTimer::singleShot(10, window.get(), [=, this] { answerNow(expression, format, attempt + 1); });
            return;
        }
        dialogExpressions << dialog->txtExpr->currentText();
        // A null expression keeps the proposed text, and a negative format leaves the format
        // buttons alone; otherwise format indexes FormatButtons.
        if (!expression.isNull())
            dialog->txtExpr->setEditText(expression);
        if (format >= 0)
            QTest::mouseClick(dialog->FormatButtons[format], Qt::LeftButton);
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    }

    QStringList refreshErrors;
    // Filled by answerNow, one entry per dialog answered, in order.
    QStringList dialogExpressions;
    std::function<void(const QString&)> savedErrorBox;
};

// A VBScript with a class instance, an array and a dictionary in one frame.
const char* const kObjects =
    "Class Point\n"                                  // 0
    "    Public X, Y\n"                              // 1
    "    Sub Move(dx)\n"                             // 2
    "        X = X + dx\n"                           // 3
    "    End Sub\n"                                  // 4
    "End Class\n"                                    // 5
    "Sub Work(n)\n"                                  // 6
    "    Dim p, arr, d, i\n"                         // 7
    "    Set p = New Point\n"                        // 8
    "    p.X = 1 : p.Y = 2\n"                        // 9
    "    arr = Array(10, 20, 30)\n"                  // 10
    "    Set d = CreateObject(\"Scripting.Dictionary\")\n"  // 11
    "    d.Add \"k\", 5\n"                           // 12
    "    For i = 1 To n\n"                           // 13
    "        arr(0) = i * 100\n"                     // 14
    "        p.Move 1\n"                             // 15
    "        d.Item(\"k\") = i\n"                    // 16
    "        WScript.Sleep 10\n"                     // 17
    "    Next\n"                                     // 18
    "End Sub\n"                                      // 19
    "Work 500\n";                                    // 20

}  // namespace

TEST_F(LocalsWatchesTest, StopShowsLocalsAndExpandedMembersFollowTheSteps)
{
    QProcess* host = runTo(QStringLiteral("objects.vbs"), QString::fromLatin1(kObjects), 14);
    // Locals are filled after the stop is reported, so the test waits for a row to appear instead
    // of reading at once.
    ASSERT_TRUE(waitFor([&] { return local(QStringLiteral("arr")) != nullptr; })) << "no locals shown";

    TResultNode* n = local(QStringLiteral("n"));
    TResultNode* i = local(QStringLiteral("i"));
    TResultNode* arr = local(QStringLiteral("arr"));
    TResultNode* p = local(QStringLiteral("p"));
    TResultNode* d = local(QStringLiteral("d"));
    ASSERT_TRUE(n && i && arr && p && d);
    EXPECT_EQ(n->Texts(rcValue), "500");
    EXPECT_EQ(i->Texts(rcValue), "1");
    EXPECT_FALSE(n->Texts(rcType).isEmpty());
    EXPECT_TRUE(arr->HasChildren());
    EXPECT_TRUE(p->HasChildren());
    EXPECT_TRUE(d->HasChildren());
    EXPECT_EQ(arr->Count(), 0) << "members are listed only when expanded";

    expandInView(localsTree(), arr);
    expandInView(localsTree(), p);
    expandInView(localsTree(), d);
    ASSERT_EQ(arr->Count(), 3);
    EXPECT_EQ(arr->Items(0)->Texts(rcValue), "10");
    EXPECT_EQ(arr->Items(2)->Texts(rcValue), "30");
    ASSERT_NE(child(p, QStringLiteral("X")), nullptr);
    EXPECT_EQ(child(p, QStringLiteral("X"))->Texts(rcValue), "1");
    EXPECT_EQ(child(p, QStringLiteral("Y"))->Texts(rcValue), "2");
    TResultNode* item = nullptr;
    // A dictionary member's name contains its key in quotes, so the entry is found by the
    // substring "k" with quotes rather than by exact name.
    for (int k = 0; k < d->Count(); ++k)
        if (d->Items(k)->Texts(rcName).contains(QStringLiteral("\"k\"")))
            item = d->Items(k);
    ASSERT_NE(item, nullptr) << "the dictionary's item is not listed";
    EXPECT_EQ(item->Texts(rcValue), "5");

    // Three steps over the loop body: the same nodes, expanded, with the new values.
    TResultNode* arr0 = arr->Items(0);
    for (int line : {15, 16, 17}) {
        press(Qt::Key_F8);
        ASSERT_TRUE(waitFor([&] { return stoppedAt(line); })) << "step did not reach " << line;
    }
    // Same pointers as before the steps: rows and their expanded members are refreshed in place,
    // not rebuilt.
    EXPECT_EQ(local(QStringLiteral("arr")), arr);
    EXPECT_TRUE(localsTree()->isExpanded(localsTree()->Model()->IndexOf(arr)));
    EXPECT_EQ(arr->Items(0), arr0);
    EXPECT_EQ(arr0->Texts(rcValue), "100");
    EXPECT_EQ(child(p, QStringLiteral("X"))->Texts(rcValue), "2");
    EXPECT_EQ(item->Texts(rcValue), "1");

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, FewerOrMoreLocalsTrimOrAppendAtTheEnd)
{
    const QString text = QStringLiteral("Dim a, b, c\n"        // 0
                                        "a = 1 : b = 2 : c = 3\n"  // 1
                                        "Sub One(x)\n"          // 2
                                        "    x = x + 1\n"       // 3
                                        "End Sub\n"             // 4
                                        "One a\n"               // 5
                                        "WScript.Echo a\n");    // 6
    // Stops at "One a" in global code, where the locals are the globals, at least a, b and c.
    // globals keeps the actual count.
    QProcess* host = runTo(QStringLiteral("frames.vbs"), text, 5);
    TResultNode* root = localsTree()->Model()->Root();
    ASSERT_TRUE(waitFor([&] { return root->Count() >= 3; }));
    const int globals = root->Count();
    TResultNode* first = root->Items(0);

    // F7 enters One, whose frame has only x. The root is trimmed to one row, and row 0 is reused
    // for x with the value 1 passed from a.
    press(Qt::Key_F7);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3); })) << "step into did not enter One";
    ASSERT_EQ(root->Count(), 1);
    EXPECT_EQ(root->Items(0), first) << "the first row is refreshed in place";
    EXPECT_EQ(first->Texts(rcName), "x");
    EXPECT_EQ(first->Texts(rcValue), "1");

    // Shift+F8 steps out. The line may be 5 or later depending on where the return stops, hence
    // the >= 5 test.
    press(Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 5; }));
    // Back in global code the rows are appended after the reused first one. a reads 2 because x is
    // ByRef by default in VBScript and One added 1 to it.
    ASSERT_EQ(root->Count(), globals);
    EXPECT_EQ(root->Items(0), first);
    ASSERT_NE(local(QStringLiteral("c")), nullptr);
    EXPECT_EQ(local(QStringLiteral("c"))->Texts(rcValue), "3");
    EXPECT_EQ(local(QStringLiteral("a"))->Texts(rcValue), "2") << "ByRef argument changed a";

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, EditingALocalChangesTheScriptAndShowsRedBold)
{
    const QString text = QStringLiteral("Dim k, total\n"          // 0
                                        "total = 0\n"             // 1
                                        "For k = 1 To 3\n"        // 2
                                        "    total = total + k\n" // 3
                                        "Next\n"                  // 4
                                        "WScript.Echo \"total=\" & total\n");
    QProcess* host = runTo(QStringLiteral("edit.vbs"), text, 3);
    TResultNode* total = nullptr;
    ASSERT_TRUE(waitFor([&] { return (total = local(QStringLiteral("total"))) != nullptr; }));
    EXPECT_EQ(total->Texts(rcValue), "0");

    // The same value again evaluates nothing and marks nothing.
    editValue(localsTree(), total, QStringLiteral("0"));
    // The edit is handled from the event loop, so one pass of processEvents is enough for the
    // no-change case to have been decided.
    QCoreApplication::processEvents();  // the edit is handled from the event loop
    EXPECT_FALSE(total->IsEdited());

    editValue(localsTree(), total, QStringLiteral("100"));
    ASSERT_TRUE(waitFor([&] { return total->IsEdited(); }));
    EXPECT_EQ(total->Texts(rcValue), "100");
    EXPECT_EQ(total->Texts(rcName), "total");
    const QModelIndex cell = localsTree()->Model()->IndexOf(total, rcValue);
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().bold());

    // At the next break the value comes from the engine and the mark stays.
    press(Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3) && local(QStringLiteral("total")) &&
                                     local(QStringLiteral("total"))->Texts(rcValue) == "101"; }));
    EXPECT_EQ(local(QStringLiteral("total")), total);
    EXPECT_TRUE(total->IsEdited());

    // Objects and running scripts cannot be edited.
    toggleBreakpoint(3);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 0);
    press(Qt::Key_F9);
    // The cell index taken at the stop is reused; once running, the model no longer reports the
    // cell as editable.
    EXPECT_FALSE(localsTree()->Model()->flags(cell) & Qt::ItemIsEditable);
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_TRUE(host->readAllStandardOutput().contains("total=106"));
}

TEST_F(LocalsWatchesTest, WatchesAddedAtTheCursorFollowTheStops)
{
    QProcess* host = runTo(QStringLiteral("watch.vbs"), QString::fromLatin1(kObjects), 14);
    QTest::qWait(50);
    // The caret on "arr" of "arr(0) = i * 100".
    caretTo(14, 9);
    answerWatchDialog();
    window->action("AddSourceWatch")->trigger();
    ASSERT_EQ(dialogExpressions.size(), 1);
    EXPECT_EQ(dialogExpressions[0], "arr");
    EXPECT_TRUE(window->dockPanel("WatchListDockPanel")->isVisible());
    TResultNode* root = watchTree()->Model()->Root();
    ASSERT_EQ(root->Count(), 1);
    TResultNode* arrWatch = root->Items(0);
    EXPECT_EQ(arrWatch->Texts(rcName), "arr");
    EXPECT_TRUE(arrWatch->HasChildren());

    // A hexadecimal watch through the watch window's own command, and one that fails.
    answerWatchDialog(QStringLiteral("i"), 1);
    window->WatchesForm->AddSourceWatch->trigger();
    answerWatchDialog(QStringLiteral("nosuch.thing"), 0);
    window->WatchesForm->AddSourceWatch->trigger();
    ASSERT_EQ(root->Count(), 3);
    TResultNode* hex = root->Items(1);
    TResultNode* bad = root->Items(2);
    EXPECT_EQ(hex->Texts(rcName), "i,h");
    EXPECT_EQ(hex->Texts(rcValue), "&H1");
    IkyEvalResultPtr direct;
    // The same failing expression is evaluated directly, so the watch's text can be compared with
    // whatever error text the engine returns.
    SourceManager->Evaluate(QStringLiteral("nosuch.thing"), 3000, direct, false);
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->GetValue().isEmpty());
    EXPECT_EQ(bad->Texts(rcValue), direct->GetValue()) << "the engine's error text";

    expandInView(watchTree(), arrWatch);
    ASSERT_EQ(arrWatch->Count(), 3);
    TResultNode* first = arrWatch->Items(0);

    // Next pass of the loop: values follow, the expanded watch keeps its members.
    ASSERT_TRUE(window->action("Run")->isEnabled());
    press(Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(14) && hex->Texts(rcValue) == "&H2"; }))
        << hex->Texts(rcValue).toStdString() << " at " << SourceManager->ExecLine();
    EXPECT_EQ(arrWatch->Items(0), first);
    EXPECT_EQ(first->Texts(rcValue), "100");

    // Disabled through the context menu's "Enabled".
    watchTree()->FocusNode(hex);
    // ChangeEnabled acts on the focused watch. A disabled watch shows the disabled text and image
    // 1, and keeps it at the next stop, where arr(0) is 200 from pass 2.
    window->WatchesForm->ChangeEnabled->trigger();
    EXPECT_EQ(hex->Texts(rcValue), "(disabled)");
    EXPECT_EQ(hex->ImageIndex(), 1);
    press(Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(14) && first->Texts(rcValue) == "200"; }));
    EXPECT_EQ(hex->Texts(rcValue), "(disabled)");

    // Closing the window (Esc) stops the evaluation at later stops; the View command makes
    // it again with the watches' current values.
    QPointer<TfrmWatches> closed = window->WatchesForm.data();
    watchTree()->setFocus();
    QTest::keyClick(watchTree(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return closed.isNull(); }));
    EXPECT_TRUE(window->WatchesForm.isNull());
    EXPECT_FALSE(SourceManager->WatchItems()->WindowOpen);
    TWatchItem* arrItem = SourceManager->WatchItems()->Items(0);
    // Holding the result object from before the run shows whether anything re-evaluated the watch
    // while the window was closed.
    const IkyEvalResultPtr before = arrItem->Result();
    press(Qt::Key_F9);
    // Waits first for the run to start, so the following stoppedAt(14) sees the next stop and not
    // the one being left.
    ASSERT_TRUE(waitFor([&] { return !SourceManager->InBreak(); }));
    ASSERT_TRUE(waitFor([&] { return stoppedAt(14); }));
    EXPECT_EQ(arrItem->Result(), before) << "a closed watch window still re-evaluated the watches";

    window->action("ViewWatches")->trigger();
    ASSERT_NE(window->WatchesForm, nullptr);
    EXPECT_TRUE(window->WatchesForm->isVisible());
    EXPECT_TRUE(SourceManager->WatchItems()->WindowOpen);
    ASSERT_EQ(watchTree()->Model()->Root()->Count(), 3);
    EXPECT_EQ(watchTree()->Model()->Root()->Items(1)->Texts(rcValue), "(disabled)");

    // The panel's own close button closes the window in it as well.
    closed = window->WatchesForm.data();
    window->dockPanel("WatchListDockPanel")->close();
    ASSERT_TRUE(waitFor([&] { return closed.isNull(); }));
    EXPECT_FALSE(SourceManager->WatchItems()->WindowOpen);
    window->action("ViewWatches")->trigger();
    ASSERT_NE(window->WatchesForm, nullptr);
    EXPECT_TRUE(window->dockPanel("WatchListDockPanel")->isVisible());
    EXPECT_TRUE(SourceManager->WatchItems()->WindowOpen);
    // A panel only put behind another tab keeps its window.
    window->action("LocalVariablesAction")->trigger();
    QTest::qWait(0);
    EXPECT_NE(window->WatchesForm, nullptr);

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, RunningEmptiesTheTreeOnlyAfterTheDelay)
{
    // 1.5 s is short enough for the long run below to empty the tree, and longer than one pass of
    // the loop on most machines.
    window->LocalVariablesForm->ClearTreeTimer->setInterval(1500);
    QProcess* host = runTo(QStringLiteral("timer.vbs"), QString::fromLatin1(kObjects), 14);
    bool emptied = false;
    // The connection ends with scope when the body returns, since the lambda holds references to
    // this function's locals.
    QObject scope;  // ends the connection with the test body
    QObject::connect(localsTree()->Model(), &QAbstractItemModel::rowsRemoved, &scope,
            [&](const QModelIndex& parent, int first) { emptied |= !parent.isValid() && first == 0; });
    TResultNode* arr = nullptr;
    ASSERT_TRUE(waitFor([&] { return (arr = local(QStringLiteral("arr"))) != nullptr; }));
    expandInView(localsTree(), arr);
    ASSERT_EQ(arr->Count(), 3);
    TResultNode* p = local(QStringLiteral("p"));
    ASSERT_NE(p, nullptr);

    // A short run into the same breakpoint refreshes the same nodes.
    press(Qt::Key_F9);
    // Right after F9 the value cell shows the model's text for a running process, while the
    // expanded members stay, as the next line checks.
    EXPECT_EQ(arr->Texts(rcValue), QStringLiteral("process not accesible"));
    EXPECT_EQ(arr->Count(), 3) << "names and shape stay while the script runs";
    ASSERT_TRUE(waitFor([&] { return stoppedAt(14) && local(QStringLiteral("i")) &&
                                     local(QStringLiteral("i"))->Texts(rcValue) == "2"; }));
    // If the tree was emptied during the pass, the nodes were rebuilt, and identity cannot be
    // checked.
    if (emptied)
        GTEST_SKIP() << "the machine took longer than the delay for one pass of the loop";
    EXPECT_EQ(local(QStringLiteral("arr")), arr);
    EXPECT_EQ(arr->Count(), 3);
    EXPECT_EQ(arr->Items(0)->Texts(rcValue), "100");
    EXPECT_FALSE(window->LocalVariablesForm->ClearTreeTimer->isActive() &&
                 localsTree()->Model()->Root()->Count() == 0);

    // A long run: expanding while it runs lists nothing, and the tree empties.
    toggleBreakpoint(14);
    press(Qt::Key_F9);
    ASSERT_FALSE(SourceManager->InBreak());
    // Expanding a node while the script runs lists no members and leaves it collapsed.
    expandInView(localsTree(), p);
    EXPECT_EQ(p->Count(), 0);
    EXPECT_FALSE(localsTree()->isExpanded(localsTree()->Model()->IndexOf(p)));
    ASSERT_TRUE(waitFor([&] { return localsTree()->Model()->Root()->Count() == 0; }, 20000));
    EXPECT_FALSE(window->LocalVariablesForm->ClearTreeTimer->isActive());

    // Breaking in again fills it.
    window->action("CauseBreak")->trigger();
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && local(QStringLiteral("arr")); }));

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, JScriptObjectsAndArraysExpand)
{
    const QString text = QStringLiteral(
        "function Point(x) { this.x = x; this.tag = \"p\"; }\n"          // 0
        "Point.prototype.move = function (d) {\n"                        // 1
        "    this.x += d;\n"                                             // 2
        "};\n"                                                           // 3
        "var pt = new Point(1);\n"                                       // 4
        "var list = [1, 2, 3];\n"                                        // 5
        "var d = new ActiveXObject(\"Scripting.Dictionary\");\n"         // 6
        "d.Add(\"k\", 7);\n"                                             // 7
        "for (var i = 0; i < 300; i++) {\n"                              // 8
        "    pt.move(1);\n"                                              // 9
        "    WScript.Sleep(10);\n"                                       // 10
        "}\n");
    QProcess* host = runTo(QStringLiteral("objects.js"), text, 9);
    TResultNode *pt = nullptr, *list = nullptr, *d = nullptr;
    ASSERT_TRUE(waitFor([&] {
        return (pt = local(QStringLiteral("pt"))) && (list = local(QStringLiteral("list"))) &&
               (d = local(QStringLiteral("d")));
    }));
    expandInView(localsTree(), pt);
    expandInView(localsTree(), list);
    expandInView(localsTree(), d);
    ASSERT_NE(child(pt, QStringLiteral("x")), nullptr);
    EXPECT_EQ(child(pt, QStringLiteral("x"))->Texts(rcValue), "1");
    // String values are shown quoted, so tag reads "p" with its quotes.
    EXPECT_EQ(child(pt, QStringLiteral("tag"))->Texts(rcValue), "\"p\"");
    ASSERT_NE(child(list, QStringLiteral("2")), nullptr);
    EXPECT_EQ(child(list, QStringLiteral("2"))->Texts(rcValue), "3");
    EXPECT_GT(d->Count(), 0);

    // Into the method: `this` is the instance, and it expands.
    press(Qt::Key_F7);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(2) && local(QStringLiteral("this")); })) << "no this in move";
    TResultNode* self = local(QStringLiteral("this"));
    expandInView(localsTree(), self);
    ASSERT_NE(child(self, QStringLiteral("x")), nullptr);
    EXPECT_EQ(child(self, QStringLiteral("x"))->Texts(rcValue), "1");
    press(Qt::Key_F8);
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecLine() != 2; }));

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, PanelsAndTreesExposeTheirContent)
{
    QProcess* host = runTo(QStringLiteral("access.vbs"), QString::fromLatin1(kObjects), 14);
    ASSERT_TRUE(waitFor([&] { return local(QStringLiteral("n")) != nullptr; }));
    EXPECT_EQ(window->LocalVariablesForm->accessibleName(), "Local Variables");
    EXPECT_EQ(window->WatchesForm->accessibleName(), "Watch List");
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(localsTree());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->text(QAccessible::Name), "Local Variables");
    ASSERT_NE(tree->tableInterface(), nullptr);
    // Only the shown columns are cells: the property and the edited flag are not read out.
    EXPECT_EQ(tree->tableInterface()->columnCount(), 3);
    bool sawValue = false;
    // sawValue ends true only if the row whose name cell reads n has a value cell that reads 500.
    for (int r = 0; r < tree->tableInterface()->rowCount(); ++r) {
        QAccessibleInterface* nameCell = tree->tableInterface()->cellAt(r, 0);
        QAccessibleInterface* valueCell = tree->tableInterface()->cellAt(r, 1);
        if (nameCell && valueCell && nameCell->text(QAccessible::Name) == "n")
            sawValue = valueCell->text(QAccessible::Name) == "500";
    }
    EXPECT_TRUE(sawValue) << "the value of n is not exposed";

    // Closed with Esc, the window comes back with its command, filled at the current stop.
    QPointer<TfrmLocalVariables> closed = window->LocalVariablesForm.data();
    localsTree()->setFocus();
    QTest::keyClick(localsTree(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return closed.isNull(); }));
    window->action("LocalVariablesAction")->trigger();
    ASSERT_NE(window->LocalVariablesForm, nullptr);
    EXPECT_TRUE(window->LocalVariablesForm->isVisible());
    EXPECT_NE(local(QStringLiteral("n")), nullptr);
    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}

TEST_F(LocalsWatchesTest, WatchWindowCommandsMenuAndEdits)
{
    QProcess* host = runTo(QStringLiteral("commands.vbs"), QString::fromLatin1(kObjects), 14);
    // The form is taken before ViewWatches. DeleteAll starts disabled because TearDown emptied the
    // watch list.
    TfrmWatches* form = window->WatchesForm;
    window->action("ViewWatches")->trigger();
    EXPECT_FALSE(form->DeleteAll->isEnabled());

    // Insert in the tree adds a watch through the dialog.
    answerWatchDialog(QStringLiteral("n"));
    watchTree()->setFocus();
    QTest::keyClick(watchTree(), Qt::Key_Insert);
    answerWatchDialog(QStringLiteral("i"), 1);
    QTest::keyClick(watchTree(), Qt::Key_Insert);
    answerWatchDialog(QStringLiteral("p"));
    QTest::keyClick(watchTree(), Qt::Key_Insert);
    TResultNode* root = watchTree()->Model()->Root();
    ASSERT_EQ(root->Count(), 3);
    TResultNode* n = root->Items(0);
    TResultNode* hex = root->Items(1);
    TResultNode* p = root->Items(2);
    EXPECT_EQ(n->Texts(rcValue), "500");
    EXPECT_TRUE(form->DeleteAll->isEnabled());
    EXPECT_TRUE(form->EnableAll->isEnabled());

    // The context menu on a watch: its items in order, "Enabled" shown and checked.
    auto contextMenuOn = [&](TResultNode* node) {
        const QPoint at = watchTree()->visualRect(watchTree()->Model()->IndexOf(node)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, watchTree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(watchTree()->viewport(), &event);
        EXPECT_TRUE(waitFor([&] { return form->ItemPopup->isVisible(); }, 3000));
        QStringList items;
        for (QAction* a : form->ItemPopup->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        form->ItemPopup->hide();
        return items;
    };
    EXPECT_EQ(contextMenuOn(n), QStringList({"Enabled", "Delete", "-", "&Properties", "-", "&Add Watch",
                                              "Delete All", "D&isable All", "&Enable All"}));
    EXPECT_TRUE(form->ChangeEnabled->isVisible());
    EXPECT_TRUE(form->ChangeEnabled->isChecked());
    EXPECT_TRUE(form->Properties->isEnabled());

    // A double click as the system delivers it: press and release, then the double click.
    auto doubleClick = [&](const QPoint& at) {
        QTest::mouseClick(watchTree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(watchTree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // A member node: no "Enabled", no properties, and double-clicking it opens nothing.
    expandInView(watchTree(), p);
    // Member rows carry no watch item, so the menu hides Enabled and disables Properties, and a
    // double click opens no dialog.
    ASSERT_GT(p->Count(), 0);
    contextMenuOn(p->Items(0));
    EXPECT_FALSE(form->ChangeEnabled->isVisible());
    EXPECT_FALSE(form->Properties->isEnabled());
    const QPoint memberAt = watchTree()->visualRect(watchTree()->Model()->IndexOf(p->Items(0))).center();
    doubleClick(memberAt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Double-clicking a watch opens its properties; the hexadecimal one reads back as such.
    dialogExpressions.clear();
    answerWatchDialog();
    const QPoint hexAt = watchTree()->visualRect(watchTree()->Model()->IndexOf(hex)).center();
    doubleClick(hexAt);
    ASSERT_EQ(dialogExpressions, QStringList{"i"});
    EXPECT_EQ(hex->Texts(rcName), "i,h");

    // Changing values in place: the top-level watch assigns through its expression, the
    // suffix left out; the result is red and bold and the script sees it.
    editValue(watchTree(), hex, QStringLiteral("7"));
    ASSERT_TRUE(waitFor([&] { return hex->IsEdited(); }));
    EXPECT_EQ(hex->Texts(rcValue), "&H7");
    EXPECT_EQ(hex->Texts(rcName), "i,h");
    IkyEvalResultPtr i;
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("i"), 3000, i, false));
    EXPECT_EQ(i->GetValue(), "7");
    TResultNode* x = child(p, QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    // A member's edit assigns through its path in the object, which the engine then reads as p.X =
    // 42.
    editValue(watchTree(), x, QStringLiteral("42"));
    ASSERT_TRUE(waitFor([&] { return x->IsEdited(); }));
    IkyEvalResultPtr px;
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("p.X"), 3000, px, false));
    EXPECT_EQ(px->GetValue(), "42");
    EXPECT_EQ(watchTree()->Model()->IndexOf(x, rcValue).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    // Disable All, Enable All, Delete All.
    form->DisableAll->trigger();
    for (int k = 0; k < root->Count(); ++k)
        EXPECT_EQ(root->Items(k)->Texts(rcValue), "(disabled)");
    form->EnableAll->trigger();
    EXPECT_EQ(n->Texts(rcValue), "500");
    // Delete All empties both the tree and SourceManager's watch list, and then disables itself.
    form->DeleteAll->trigger();
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(SourceManager->WatchItems()->Count(), 0);
    EXPECT_FALSE(form->DeleteAll->isEnabled());

    window->action("StopDebug")->trigger();
    ASSERT_TRUE(host->waitForFinished(30000));
}
