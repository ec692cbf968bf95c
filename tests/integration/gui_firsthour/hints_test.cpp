// Value hints in a break: the expression of the hovered statement only, huge values cut, the
// tooltip options in force at once, no hint over an open context menu, and the gutter keeping
// the execution point visible.

#include "firsthour_fixture.h"

#include "model/DebuggerOptions.h"
#include "ui/editor/gutterglyphs.h"

#include <QMenu>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace {

using Sci = QsciScintillaBase;

const char* const kHints =
    "Dim i, total, big\n"              // 0
    "total = 0\n"                      // 1
    "big = String(2097152, \"x\")\n"   // 2
    "For i = 1 To 600\n"               // 3
    "    total = total + i\n"          // 4
    "Next\n"                           // 5
    "WScript.Echo total\n";            // 6

class HintsTest : public FirstHourTest {
protected:
    void TearDown() override
    {
        DebuggerOptions().Reset();
        DebuggerOptions().Changed();
        FirstHourTest::TearDown();
    }

    // Rests the mouse on the n-th occurrence of the text in the line, as the editor reports it.
    void hover(int line, const QString& text, int occurrence = 0)
    {
        QToolTip::hideText();
        waitFor([] { return !QToolTip::isVisible(); }, 5000);
        TSyntaxMemo* e = activeFrame()->ScriptText;
        const QString lineText = e->text(line);
        int column = -1;
        for (int k = 0; k <= occurrence; ++k)
            column = int(lineText.indexOf(text, column + 1));
        ASSERT_GE(column, 0) << text.toStdString();
        const int pos = int(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)) + column;
        const int x = int(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, pos));
        const int y = int(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, pos));
        emit e->SCN_DWELLSTART(pos, x, y);
    }

    static QString shownHint()
    {
        if (!QToolTip::isVisible())
            return QString();
        return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    }

    void stopInTheLoop()
    {
        // //X: the host waits for this debugger and stops at its first statement
        startHost(writeScript(QStringLiteral("hints.vbs"), QString::fromLatin1(kHints)), QStringLiteral("//X"));
        openDocument(QStringLiteral("hints.vbs"));
        ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
        breakAt(4);
    }
};

} // namespace

TEST_F(HintsTest, HintEvaluatesOnlyTheHoveredStatement)
{
    stopInTheLoop();
    // "total" under "For i = 1 To 600" is total alone, not the end of the line above
    hover(4, QStringLiteral("total"), 0);
    EXPECT_EQ(shownHint(), QStringLiteral("total=0"));
    hover(4, QStringLiteral("total"), 1);
    EXPECT_EQ(shownHint(), QStringLiteral("total=0"));
    hover(4, QStringLiteral("i"), 0);
    EXPECT_EQ(shownHint(), QStringLiteral("i=1"));
}

TEST_F(HintsTest, HugeValueIsCutWithAMark)
{
    stopInTheLoop();
    hover(2, QStringLiteral("big"));
    const QString hint = shownHint();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("big=\"xxxx"))) << hint.left(40).toStdString();
    EXPECT_LT(hint.size(), 400);
    EXPECT_TRUE(hint.contains(QStringLiteral("characters)"))) << hint.right(60).toStdString();
    // the value itself is whole: evaluating it again reaches every character
    IkyEvalResultPtr result;
    ASSERT_TRUE(SourceManager->Evaluate(QStringLiteral("Len(big)"), 4000, result, false));
    EXPECT_EQ(result->GetValue(), QStringLiteral("2097152"));
}

TEST_F(HintsTest, TooltipOptionsTakeEffectAtOnce)
{
    stopInTheLoop();
    TSyntaxMemo* e = activeFrame()->ScriptText;
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETMOUSEDWELLTIME), 500);
    DebuggerOptions().ToolTipDelay = 1250;
    DebuggerOptions().Changed();
    EXPECT_EQ(e->SendScintilla(Sci::SCI_GETMOUSEDWELLTIME), 1250);

    DebuggerOptions().ShowToolTip = false;
    DebuggerOptions().Changed();
    hover(4, QStringLiteral("total"));
    EXPECT_EQ(shownHint(), QString());

    DebuggerOptions().ShowToolTip = true;
    DebuggerOptions().Changed();
    hover(4, QStringLiteral("total"));
    EXPECT_EQ(shownHint(), QStringLiteral("total=0"));
}

TEST_F(HintsTest, NoHintOverAnOpenContextMenu)
{
    stopInTheLoop();
    TSyntaxMemo* e = activeFrame()->ScriptText;
    hover(4, QStringLiteral("total"));
    ASSERT_FALSE(shownHint().isEmpty());
    // the context menu opens over the text: the hint goes, and the mouse resting in the menu
    // brings no new one
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(40, 10), e->viewport()->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(e->viewport(), &menuEvent);
    QMenu* menu = activeFrame()->EditorPopupMenu;
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    EXPECT_TRUE(waitFor([] { return !QToolTip::isVisible(); }, 5000)) << "the hint stays over the menu";
    hover(4, QStringLiteral("total"));
    EXPECT_FALSE(QToolTip::isVisible());
    menu->close();
    ASSERT_TRUE(waitFor([&] { return !menu->isVisible(); }));
    hover(4, QStringLiteral("total"));
    EXPECT_EQ(shownHint(), QStringLiteral("total=0"));
}

TEST_F(HintsTest, ExecutionPointStaysVisibleUnderASelectionAndOnABreakpoint)
{
    stopInTheLoop();
    TECSyntaxMemoFrame* frame = activeFrame();
    TSyntaxMemo* e = frame->ScriptText;
    // a selection that ends on the execution line offers a sync range there only if the
    // execution point can still be seen
    e->setSelection(3, 0, 4, 10);
    frame->Repaint();
    const QList<int> glyphs = frame->GutterGlyphs(4);
    EXPECT_TRUE(glyphs.contains(ggExecOnBreakPoint)) << "execution point gone from the gutter";
    EXPECT_FALSE(glyphs.contains(ggCreateSyncRange));
    e->setSelection(3, 0, 3, 5);
    frame->Repaint();
    EXPECT_TRUE(frame->GutterGlyphs(3).contains(ggCreateSyncRange)) << "sync ranges elsewhere still work";

    // What is drawn on the line: the breakpoint's red and the arrow's green, both plainly.
    auto countColours = [&](int line, QRgb a, QRgb b) {
        e->SendScintilla(Sci::SCI_SETEMPTYSELECTION, e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 0));
        frame->Repaint();
        QTest::qWait(20);
        const QImage shot = e->grab().toImage();
        const int y0 = int(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, e->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)));
        const int h = int(e->SendScintilla(Sci::SCI_TEXTHEIGHT, line));
        int na = 0, nb = 0;
        for (int y = y0; y < y0 + h && y < shot.height(); ++y)
            for (int x = 0; x < GutterGlyphSize + 2; ++x) {
                const QRgb p = shot.pixel(x, y) & 0xFFFFFF;
                na += p == (a & 0xFFFFFF);
                nb += p == (b & 0xFFFFFF);
            }
        return std::pair{na, nb};
    };
    const auto [red, green] = countColours(4, qRgb(0xE0, 0, 0), qRgb(0x20, 0xC0, 0x20));
    EXPECT_GE(red, 10) << "breakpoint not visible under the execution point";
    EXPECT_GE(green, 10) << "execution arrow too small to see on a breakpoint";

    // A disabled breakpoint on the execution line shows as disabled under the arrow.
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    SourceManager->BreakPoints()->Items(0)->SetEnabled(false);
    const auto [grey, arrow] = countColours(4, qRgb(0xE0, 0xE0, 0xE0), qRgb(0x20, 0xC0, 0x20));
    EXPECT_GE(grey, 10) << "a disabled breakpoint looks enabled under the execution point";
    EXPECT_GE(arrow, 10);
}

TEST_F(HintsTest, TypingKeepsTheTabNameAndTheMarksOnTheirStatements)
{
    stopInTheLoop();
    TECSyntaxMemoFrame* frame = activeFrame();
    TSyntaxMemo* e = frame->ScriptText;
    QTabWidget* tabs = window->GetViewScriptsForm()->SrcEditPageControl;
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("hints.vbs"));

    // a line typed in above the loop moves the statements down, and their marks with them
    e->setCursorPosition(1, 0);
    e->setFocus();
    QTest::keyClicks(e, QStringLiteral("' note"));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("hints.vbs*"));
    frame->Repaint();
    EXPECT_TRUE(frame->GutterGlyphs(5).contains(ggExecOnBreakPoint)) << "marks left their statement";
    EXPECT_TRUE(frame->GutterGlyphs(4).isEmpty() || !frame->GutterGlyphs(4).contains(ggExecOnBreakPoint));
    EXPECT_TRUE(frame->GutterGlyphs(1).isEmpty()) << "a typed line carries no marks";
    // F5 on the typed line does nothing; on a statement it acts on that statement's line
    QTest::keyClick(e, Qt::Key_Up);
    QTest::keyClick(e, Qt::Key_F5);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 1);
    // the execution point is shown where the statement now stands
    window->action(QStringLiteral("ShowExecutionPoint"))->trigger();
    EXPECT_EQ(e->CaretLine(), 5);

    // undo back to the text that runs: no "*", marks where they were
    while (e->isUndoAvailable() && e->isModified())
        e->undo();
    EXPECT_FALSE(e->isModified());
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("hints.vbs"));
    frame->Repaint();
    EXPECT_TRUE(frame->GutterGlyphs(4).contains(ggExecOnBreakPoint));
}
