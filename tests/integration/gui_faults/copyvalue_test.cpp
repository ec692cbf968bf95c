// A value too long for its hint is shown cut; the user can still copy all of it: Ctrl+C while
// the hint is shown, or "Copy Value" in the editor's context menu (evaluated again, in full).
// Through the main window against a real cscript host holding a 1 MB string.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using Sci = QsciScintillaBase;

const char* const kScript =
    "Dim big, n\n"                    // 0
    "big = String(1048576, \"y\")\n"  // 1
    "n = Len(big)\n"                  // 2
    "Do\n"                            // 3
    "    WScript.Sleep 20\n"          // 4
    "Loop\n";                         // 5

// The value as the hint shows it, whole: a string in its quotes.
const QString kWhole = QStringLiteral("\"") + QString(1048576, u'y') + QStringLiteral("\"");
const QString kBefore = QStringLiteral("clipboard before");

class CopyValueTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [](const QString&) {};
        window->FormCreate();
        window->show();
        ASSERT_NE(DebugManager, nullptr);
        // a megabyte crosses from the host in well under a second; a loaded machine may
        // take many times that
        DebuggerOptions().EvaluateTimeOut = 60000;
        startHost(writeScript(QStringLiteral("bigvalue.vbs"), QString::fromLatin1(kScript)), QStringLiteral("//X"));
        openDocument(QStringLiteral("bigvalue.vbs"));
        ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
        toggleBreakpoint(2);
        if (!stoppedAt(2))
            QTest::keyClick(window.get(), Qt::Key_F9);
        ASSERT_TRUE(waitFor([&] { return stoppedAt(2); })) << "never stopped at line 3";
        QApplication::clipboard()->setText(kBefore);
    }
    void TearDown() override
    {
        QToolTip::hideText();
        closeWindowAndHosts();
        DebuggerOptions().Reset();
    }
    static std::string state()
    {
        return QStringLiteral("in break %1, evaluating %2, sources %3")
            .arg(SourceManager->InBreak())
            .arg(SourceManager->Evaluating())
            .arg(SourceManager->SourceCount())
            .toStdString();
    }
    TSyntaxMemo* editor() { return activeFrame()->ScriptText; }
    int posOf(int line, const QString& text)
    {
        const int column = int(editor()->text(line).indexOf(text));
        EXPECT_GE(column, 0) << text.toStdString();
        return int(editor()->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)) + column;
    }
    // Rests the mouse on the text, as the editor reports it.
    void hover(int line, const QString& text)
    {
        QToolTip::hideText();
        waitFor([] { return !QToolTip::isVisible(); }, 5000);
        const int pos = posOf(line, text);
        emit editor()->SCN_DWELLSTART(pos, int(editor()->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, pos)),
                                      int(editor()->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, pos)));
    }
    void ctrlC()
    {
        // as typed: Ctrl goes down first, then C
        QTest::keyPress(editor(), Qt::Key_Control);
        QTest::keyClick(editor(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyRelease(editor(), Qt::Key_Control);
    }
    QMenu* openContextMenu()
    {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), editor()->viewport()->mapToGlobal(QPoint(40, 10)));
        QApplication::sendEvent(editor()->viewport(), &event);
        QMenu* menu = activeFrame()->EditorPopupMenu;
        EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }));
        return menu;
    }
    static QString clipboard() { return QApplication::clipboard()->text(); }
};

} // namespace

TEST_F(CopyValueTest, CtrlCWhileTheHintIsShownCopiesTheWholeValue)
{
    hover(1, QStringLiteral("big"));
    ASSERT_TRUE(QToolTip::isVisible()) << state();
    ASSERT_LT(QToolTip::text().size(), 1000) << "the hint is not cut";
    ctrlC();
    EXPECT_EQ(clipboard().size(), kWhole.size());
    EXPECT_EQ(clipboard(), kWhole);

    // without a hint, Ctrl+C with nothing selected copies nothing
    QApplication::clipboard()->setText(kBefore);
    QToolTip::hideText();
    ASSERT_TRUE(waitFor([] { return !QToolTip::isVisible(); }, 5000));
    ctrlC();
    EXPECT_EQ(clipboard(), kBefore);

    // a selection is what Ctrl+C copies, hint or not
    hover(1, QStringLiteral("big"));
    ASSERT_TRUE(QToolTip::isVisible());
    const int start = posOf(2, QStringLiteral("Len"));
    editor()->SendScintilla(Sci::SCI_SETSEL, start, start + 3);
    ctrlC();
    EXPECT_EQ(clipboard(), QStringLiteral("Len"));
}

TEST_F(CopyValueTest, CopyValueInTheContextMenuEvaluatesTheExpressionAtTheCursorInFull)
{
    editor()->SendScintilla(Sci::SCI_GOTOPOS, posOf(2, QStringLiteral("big")) + 1);
    QMenu* menu = openContextMenu();
    QAction* copyValue = activeFrame()->CopyValueAction;
    ASSERT_TRUE(menu->actions().contains(copyValue));
    EXPECT_EQ(copyValue->text(), QStringLiteral("Copy Value"));
    ASSERT_TRUE(copyValue->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copyValue).center());
    ASSERT_TRUE(waitFor([] { return clipboard() != kBefore; }, 90000)) << "nothing was copied; " << state();
    EXPECT_EQ(clipboard().size(), kWhole.size());
    EXPECT_EQ(clipboard(), kWhole);

    // a selected expression is evaluated as it is
    QApplication::clipboard()->setText(kBefore);
    const int start = posOf(2, QStringLiteral("Len(big)"));
    editor()->SendScintilla(Sci::SCI_SETSEL, start, start + 8);
    menu = openContextMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copyValue).center());
    ASSERT_TRUE(waitFor([] { return clipboard() != kBefore; }, 90000)) << "nothing was copied; " << state();
    EXPECT_EQ(clipboard(), QStringLiteral("1048576"));

    // while the script runs there is nothing to evaluate: the item is disabled
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(waitFor([] { return !SourceManager->InBreak(); }));
    menu = openContextMenu();
    EXPECT_FALSE(copyValue->isEnabled());
    menu->close();
}
