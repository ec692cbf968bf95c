// A line too long to lay out whole: the editor shows its start and says how much more there
// is, while the text itself (what is copied, saved and run) stays whole.

#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Sci = QsciScintillaBase;

// Characters of a line that the editor shows before it hides the rest.
constexpr int kShown = 20000;

class LongLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.resize(900, 600);
        frame.show();
        frame.SetLexerByName(QStringLiteral("VB script"));
    }
    void load(const QString& text)
    {
        frame.SetText(text);
        editor()->SendScintilla(Sci::SCI_COLOURISE, 0, -1);
        QCoreApplication::processEvents();
    }
    TSyntaxMemo* editor() { return frame.ScriptText; }
    int lineStart(int line) { return int(editor()->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)); }
    int lineEnd(int line) { return int(editor()->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line)); }
    bool shown(int pos)
    {
        editor()->SendScintilla(Sci::SCI_COLOURISE, 0, -1);
        const int style = int(editor()->SendScintilla(Sci::SCI_GETSTYLEAT, pos));
        return editor()->SendScintilla(Sci::SCI_STYLEGETVISIBLE, style) != 0;
    }
    int x(int pos) { return int(editor()->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, pos)); }
    static QString mark(int hidden) { return QStringLiteral("... (%1 more characters)").arg(hidden); }

    TECSyntaxMemoFrame frame;
};

const QString kLong = QStringLiteral("s = \"") + QString(100000, u'x') + QStringLiteral("\"");

} // namespace

TEST_F(LongLineTest, ShowsTheStartAndAMarkAndKeepsTheTextWhole)
{
    const QString text = QStringLiteral("Dim s\r\n") + kLong + QStringLiteral("\r\nWScript.Echo Len(s)\r\n");
    load(text);
    EXPECT_EQ(frame.Text(), text);
    EXPECT_EQ(frame.Lines().value(1), kLong);

    const int start = lineStart(1), end = lineEnd(1);
    EXPECT_TRUE(shown(start + kShown - 1));
    EXPECT_FALSE(shown(start + kShown));
    EXPECT_FALSE(shown(end - 1));
    // the hidden rest takes no room: the line is as wide as its shown part
    EXPECT_EQ(x(end), x(start + kShown));
    EXPECT_EQ(frame.CutMark(1), mark(int(kLong.size()) - kShown));
    EXPECT_EQ(frame.CutMark(0), QString());
    EXPECT_EQ(frame.CutMark(2), QString());
    EXPECT_TRUE(shown(lineStart(2)));

    // copying the line copies all of it
    editor()->SendScintilla(Sci::SCI_SETSEL, start, end);
    frame.ecCopy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), kLong);
}

TEST_F(LongLineTest, EditsAndLexersKeepTheCutAndTheMarkRight)
{
    load(QStringLiteral("Dim s\r\n") + kLong + QStringLiteral("\r\n"));
    // typing in front of the line: the mark counts the new characters, the cut stays
    editor()->SendScintilla(Sci::SCI_GOTOPOS, lineStart(1));
    QTest::keyClicks(editor(), QStringLiteral("abc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.CutMark(1) == mark(int(kLong.size()) + 3 - kShown); }, 5000))
        << frame.CutMark(1).toStdString();
    EXPECT_FALSE(shown(lineStart(1) + kShown));
    EXPECT_EQ(frame.Lines().value(1), QStringLiteral("abc") + kLong);

    // a line short enough again is shown whole, without a mark
    editor()->SendScintilla(Sci::SCI_DELETERANGE, lineStart(1) + 100, lineEnd(1) - lineStart(1) - 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.CutMark(1).isEmpty(); }, 5000))
        << frame.CutMark(1).toStdString() << " " << frame.Lines().value(1).size();
    EXPECT_TRUE(shown(lineEnd(1) - 1));

    // undo brings the long line back, cut again
    editor()->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.CutMark(1) == mark(int(kLong.size()) + 3 - kShown); }, 5000))
        << frame.CutMark(1).toStdString();
    EXPECT_FALSE(shown(lineEnd(1) - 1));

    // plain text shows lines as they are, no mark; the script lexer cuts again
    frame.SetLexerByName(QStringLiteral("Plain Text"));
    EXPECT_EQ(frame.CutMark(1), QString());
    frame.SetLexerByName(QStringLiteral("Java Script"));
    EXPECT_EQ(frame.CutMark(1), mark(int(kLong.size()) + 3 - kShown));
    EXPECT_FALSE(shown(lineEnd(1) - 1));
    EXPECT_EQ(x(lineEnd(1)), x(lineStart(1) + kShown));
}

TEST_F(LongLineTest, CutFallsBetweenCharactersAndTheMarkCountsCharacters)
{
    // 5 ASCII bytes, then two-byte characters: byte 20000 of the line is inside a character
    const QString line = QStringLiteral("s = \"") + QString(15000, QChar(0xE4)) + QStringLiteral("\"");
    load(line + QStringLiteral("\r\n"));
    const int start = lineStart(0);
    EXPECT_TRUE(shown(start + kShown - 2));   // the last whole character before the limit
    EXPECT_FALSE(shown(start + kShown - 1));  // the character the limit falls into
    const int shownCharacters = 5 + (kShown - 1 - 5) / 2;
    EXPECT_EQ(frame.CutMark(0), mark(int(line.size()) - shownCharacters));
    EXPECT_EQ(frame.Lines().value(0), line);
}


TEST_F(LongLineTest, TheHiddenPartIsDeletedCutAndTypedOverLikeAnyText)
{
    const QString head = QStringLiteral("Dim s\r\n");
    const QString line = kLong;
    struct Case {
        const char* name;
        int from, to;   // selection in the long line (-1: the line's end); from == to: caret only
        std::function<void(TSyntaxMemo*, TECSyntaxMemoFrame*)> act;
        QString expectedLine;
        QString clipboard;   // null: not checked
    };
    const int atEnd = -1;
    const Case cases[] = {
        {"Delete over a selection into the hidden part", 50, atEnd,
         [](TSyntaxMemo* e, TECSyntaxMemoFrame*) { QTest::keyClick(e, Qt::Key_Delete); }, line.left(50), QString()},
        {"Backspace at the end of the line", atEnd, atEnd,
         [](TSyntaxMemo* e, TECSyntaxMemoFrame*) { QTest::keyClick(e, Qt::Key_Backspace); }, line.left(line.size() - 1), QString()},
        {"Delete at a hidden character", 30000, 30000,
         [](TSyntaxMemo* e, TECSyntaxMemoFrame*) { QTest::keyClick(e, Qt::Key_Delete); }, line.left(30000) + line.mid(30001), QString()},
        {"Ctrl+X", 10, 25010,
         [](TSyntaxMemo* e, TECSyntaxMemoFrame*) { QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier); }, line.left(10) + line.mid(25010),
         line.mid(10, 25000)},
        {"typing over the selection", 4, atEnd, [](TSyntaxMemo* e, TECSyntaxMemoFrame*) { QTest::keyClicks(e, QStringLiteral("z")); },
         line.left(4) + QStringLiteral("z"), QString()},
        {"the Clear command", 0, atEnd, [](TSyntaxMemo*, TECSyntaxMemoFrame* f) { f->ecClear1->trigger(); }, QString(), QString()},
    };
    for (const Case& c : cases) {
        load(head + line + QStringLiteral("\r\n"));
        const int start = lineStart(1);
        const int from = c.from == atEnd ? lineEnd(1) : start + c.from;
        const int to = c.to == atEnd ? lineEnd(1) : start + c.to;
        editor()->SendScintilla(Sci::SCI_SETSEL, from, to);
        editor()->setFocus();
        c.act(editor(), &frame);
        EXPECT_EQ(frame.Lines().value(1), c.expectedLine) << c.name << ": " << frame.Lines().value(1).size() << " characters";
        if (!c.clipboard.isNull())
            EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << c.name;
        editor()->undo();
        EXPECT_EQ(frame.Lines().value(1), line) << c.name << ": undo";
    }
    // everything selected and deleted: nothing is left
    load(head + line + QStringLiteral("\r\n"));
    editor()->selectAll();
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EQ(frame.Text(), QString());
}
