/*
 * Covers how the frame shows text and moves through it: the line-number margin, the status bar
 * panels, GotoLine scrolling and unfolding, title updates on save and edit, failed saves, and the
 * syntax schema menu. All tests but one use the fixture's frame on screen; the one that never
 * shows its frame checks that GotoLine moves without taking focus.
 */
#include "fakeowner.h"

#include <QKeyEvent>

TEST_F(FrameFixture, LineNumbersEveryFifthBlockStartsAndCaretLine) {
  Frame->SetLexerByName(QStringLiteral("VB script"));
  QString text;
  for (int i = 0; i < 40; ++i)
    text += (i == 7 ? QStringLiteral("Sub Main\r\n") : (i == 9 ? QStringLiteral("End Sub\r\n") : QStringLiteral("x = 1\r\n")));
  Frame->SetText(text);
  Frame->GotoLine(12);
  QCoreApplication::processEvents();
  Frame->Repaint();
  TSyntaxMemo *e = Frame->ScriptText;
  for (int line = 0; line < 20; ++line) {
    // The zeroed 16-byte buffer keeps the margin text terminated; the numbers here have at most
    // two digits.
    char buf[16] = {};
    e->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line, buf);
    const bool numbered = (line + 1) % 5 == 0 || line == 7 || line == 12;
    EXPECT_EQ(QString::fromLatin1(buf), numbered ? QString::number(line + 1) : QStringLiteral(".")) << line;
  }
  // the caret line keeps its number only while the caret is there
  Frame->GotoLine(13);
  Frame->Repaint();
  EXPECT_EQ(Frame->ScriptTextGetLineNumberStr(12), ".");
  EXPECT_EQ(Frame->ScriptTextGetLineNumberStr(13), "14");
}

TEST_F(FrameFixture, StatusBarPanels) {
  LoadVB(10);
  Frame->GotoLine(0);
  EXPECT_EQ(Frame->PanelText(0), "  1: 0");
  EXPECT_EQ(Frame->PanelText(1), "");
  EXPECT_EQ(Frame->PanelText(2), "Insert");
  TSyntaxMemo *e = Frame->ScriptText;
  e->setFocus();
  e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 3) + 2);
  // QTRY is needed because the panel updates only after the editor's events are handled.
  QTRY_COMPARE(Frame->PanelText(0), QStringLiteral("  4: 2"));
  QTest::keyClick(e, Qt::Key_Z);
  EXPECT_EQ(Frame->PanelText(0), "  4: 3");
  EXPECT_EQ(Frame->PanelText(1), "Modified");
  // The Insert key switches between overwrite and insert.
  QTest::keyClick(e, Qt::Key_Insert);
  EXPECT_EQ(Frame->PanelText(2), "Overwrite");
  QTest::keyClick(e, Qt::Key_Insert);
  EXPECT_EQ(Frame->PanelText(2), "Insert");
}

TEST_F(FrameFixture, GotoLineScrollsOnlyWhenTheLineIsOutOfView) {
  LoadVB(300);
  FitVisibleLines(30);
  TSyntaxMemo *e = Frame->ScriptText;
  Frame->ScrollToTop();
  Frame->GotoLine(20);   // inside the view
  EXPECT_EQ(e->TopLine(), 0);
  EXPECT_EQ(Frame->CaretLine(), 20);
  EXPECT_EQ(e->CaretColumn(), 0);
  Frame->GotoLine(100);
  // With 30 visible lines, a target out of view is put in the middle: 100 - 15 = 85.
  EXPECT_EQ(e->TopLine(), 85);
  Frame->GotoLine(250);
  Frame->GotoLine(3);
  EXPECT_EQ(e->TopLine(), 0);
  // the line just below the view is not visible either
  Frame->GotoLine(30);
  EXPECT_EQ(e->TopLine(), 15);
  EXPECT_TRUE(e->hasFocus());
}

TEST_F(FrameFixture, GotoLineExpandsACollapsedBlock) {
  Frame->SetLexerByName(QStringLiteral("VB script"));
  Frame->SetText(QStringLiteral("Sub Main\r\n  x = 1\r\n  y = 2\r\nEnd Sub\r\nz = 3\r\n"));
  TSyntaxMemo *e = Frame->ScriptText;
  e->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
  ASSERT_TRUE(e->LineStartsBlock(0));
  e->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, 0);
  ASSERT_TRUE(e->IsLineHidden(2));
  Frame->GotoLine(2);
  EXPECT_FALSE(e->IsLineHidden(2));
  EXPECT_EQ(Frame->CaretLine(), 2);
}

TEST(FrameNotShown, GotoLineMovesWithoutTakingFocus) {
  TECSyntaxMemoFrame frame;
  frame.resize(600, 300);
  QString text;
  for (int i = 0; i < 200; ++i)
    text += QStringLiteral("line %1\n").arg(i);
  frame.SetText(text);
  frame.GotoLine(150);
  EXPECT_EQ(frame.CaretLine(), 150);
  // The caret line is scrolled into view even though the frame is never shown, and it does not
  // take focus.
  EXPECT_GT(frame.ScriptText->TopLine(), 100);
  EXPECT_FALSE(frame.ScriptText->hasFocus());
}

TEST_F(FrameFixture, TitleFollowsFileNameAndModifiedState) {
  QTabWidget tabs;
  auto *page = new QWidget;
  tabs.addTab(page, QStringLiteral("first"));
  auto *frame = new TECSyntaxMemoFrame(page);
  // Without a file name the title is "Untitled".
  EXPECT_EQ(frame->GetTitle(), "Untitled");
  frame->SetText(QStringLiteral("x = 1\n"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("saved.vbs"));
  // Saving sets FileName, puts the base name on the tab page that holds the frame, and clears
  // Modified.
  frame->SaveToFile(path);
  EXPECT_EQ(frame->FileName, path);
  EXPECT_EQ(tabs.tabText(0), "saved.vbs");
  EXPECT_FALSE(frame->Modified());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file holds exactly the text, with its "\n" ending kept.
  EXPECT_EQ(f.readAll(), "x = 1\n");
  frame->ScriptText->insert(QStringLiteral("y"));
  // Any edit adds "*" to the tab text.
  EXPECT_EQ(tabs.tabText(0), "saved.vbs*");
  EXPECT_TRUE(frame->TitleModified);
  frame->FileName = QStringLiteral("C:\\scripts\\a.vbs");
  // The base name is taken after the last backslash or slash.
  EXPECT_EQ(frame->GetTitle(), "a.vbs*");
  frame->FileName = QStringLiteral("http://host/page.htm");
  EXPECT_EQ(frame->GetTitle(), "page.htm*");
  // a parent that is neither a tab page nor a window is left alone
  QWidget holder;
  QWidget inner(&holder);
  auto *other = new TECSyntaxMemoFrame(&inner);
  other->FileName = QStringLiteral("b.vbs");
  other->UpdateTitle();
  EXPECT_TRUE(holder.windowTitle().isEmpty());
}

TEST_F(FrameFixture, SaveToAnUnwritablePlaceFailsAndKeepsTheState) {
  Frame->SetText(QStringLiteral("x"));
  Frame->ScriptText->insert(QStringLiteral("y"));
  // The failed save throws and leaves both Modified and the empty FileName as they were.
  EXPECT_THROW(Frame->SaveToFile(QStringLiteral("/nonexistent-dir/x.vbs")), std::runtime_error);
  EXPECT_TRUE(Frame->Modified());
  EXPECT_TRUE(Frame->FileName.isEmpty());
}

TEST_F(FrameFixture, SyntaxSchemaListsTheLexersAndSwitches) {
  QStringList names;
  for (QAction *a : Frame->SyntaxSchema1->actions())
    if (!a->isSeparator())
      names << a->text();
  const QStringList expected = {"VB script", "Java Script", "XML documents", "HTML with scripts", "HTML documents", "Coldfusion",
                                "Style sheets ", "Perl", "PHP", "C++ Script", "Pascal Script", "Plain Text"};
  EXPECT_EQ(names, expected);
  Frame->SetText(QStringLiteral("var a = b;"));
  // Index 1 is "Java Script"; after the switch the first token is styled as a reserved word.
  Frame->SyntaxSchema1->actions().at(1)->trigger();
  EXPECT_EQ(Frame->SyntaxManager1->CurrentName(), "Java Script");
  ASSERT_NE(Frame->ScriptText->Analyzer(), nullptr);
  EXPECT_EQ(Frame->ScriptText->Analysis().TokenStyleName(0), "Reserved word");
  Frame->SyntaxSchema1->actions().last()->trigger();
  EXPECT_EQ(Frame->SyntaxManager1->CurrentName(), "Plain Text");
  // "Plain Text" removes the lexer, and the analysis is left with no tokens.
  EXPECT_EQ(Frame->ScriptText->lexer(), nullptr);
  EXPECT_EQ(Frame->ScriptText->Analysis().Count(), 0);
  // Names are matched without regard to case: "perl" selects "Perl".
  Frame->SetLexerByName(QStringLiteral("perl"));
  EXPECT_EQ(Frame->SyntaxManager1->CurrentName(), "Perl");
  EXPECT_NE(Frame->ScriptText->lexer(), nullptr);
  // An unknown name falls back to "Plain Text".
  Frame->SetLexerByName(QStringLiteral("no such lexer"));
  EXPECT_EQ(Frame->SyntaxManager1->CurrentName(), "Plain Text");
}
