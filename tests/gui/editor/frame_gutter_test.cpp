/*
 * Drives the frame's gutter and context menu against TFakeOwner: the glyphs and line colour for
 * each mix of breakpoint, execution line and call-stack frame, how the timer resolves unchecked
 * lines, what plain and modified clicks do, which menu items show for a line, and the bookmark and
 * sync-range glyphs. Each test changes the owner's state, repaints or sends real mouse and
 * context-menu events, and then reads GutterGlyphs, LineColour and the owner's recorded calls. The
 * frame keeps no marks of its own between repaints, so every check reflects the owner at the last
 * repaint.
 */
#include "fakeowner.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

TEST_F(FrameFixture, GlyphAndLineColourPerGutterObjectCase) {
  LoadVB(40);
  struct Case {
    const char *What;
    bool Code;
    int BreakPoint;   // -1 none, 0 disabled, 1 enabled, 2 not valid
    bool Exec;
    bool Frame;
    QList<int> Glyphs;
    TLineColour Colour;
  };
  // The glyphs for one line can stack. A disabled breakpoint on the execution line shows three
  // glyphs in navy, while an enabled one there collapses into ggExecOnBreakPoint on red.
  const Case cases[] = {
      {"code line", true, -1, false, false, {ggCodeLine}, lcNone},
      {"plain line", false, -1, false, false, {}, lcNone},
      {"execution line", true, -1, true, false, {ggExecPoint}, lcWhiteOnNavy},
      {"execution line on a breakpoint", true, 1, true, false, {ggExecOnBreakPoint}, lcWhiteOnRed},
      {"disabled breakpoint on the execution line", true, 0, true, false, {ggExecPoint, ggExecOnBreakPoint, ggBreakPointDisabled}, lcWhiteOnNavy},
      {"enabled breakpoint", true, 1, false, false, {ggBreakPointEnabled}, lcWhiteOnRed},
      {"disabled breakpoint", true, 0, false, false, {ggBreakPointDisabled}, lcRedOnLime},
      {"breakpoint on a line without code", false, 1, false, false, {ggBreakPointNoCode}, lcLimeOnOlive},
      {"invalid breakpoint on a code line", true, 2, false, false, {ggBreakPointDisabled}, lcRedOnLime},
      {"selected call-stack frame", true, -1, false, true, {ggCodeLine, ggCallStackFrame}, lcWhiteOnMaroon},
  };
  int line = 2;
  QSet<int> code;
  for (const auto &c : cases) {
    if (c.Code)
      code << line;
    // BreakPoint 0 adds a disabled, valid breakpoint, 1 an enabled one, and 2 one whose Enabled is
    // false and whose not-valid flag is set.
    if (c.BreakPoint >= 0)
      Owner.Add(line, c.BreakPoint == 1, c.BreakPoint == 2);
    line += 2;
  }
  KnowCodeLines(code, 40);
  line = 2;
  for (const auto &c : cases) {
    // The execution and frame lines are reset on every pass, so only the current case's line
    // carries them.
    Owner.ExecLine = c.Exec ? line : -1;
    Owner.FrameLine = c.Frame ? line : -1;
    Frame->Repaint();
    EXPECT_EQ(Frame->GutterGlyphs(line), c.Glyphs) << c.What;
    EXPECT_EQ(Frame->LineColour(line), c.Colour) << c.What;
    line += 2;
  }
  // the marks follow the model at the next repaint: nothing is remembered in the frame
  Owner.ExecLine = -1;
  Owner.FrameLine = -1;
  Owner.Items.clear();
  Frame->Repaint();
  EXPECT_EQ(Frame->GutterGlyphs(10), QList<int>{ggCodeLine});
  EXPECT_EQ(Frame->LineColour(10), lcNone);
}

TEST_F(FrameFixture, UncheckedLineTurnsFromNoCodeGlyphToBreakPointAfterTheTimer) {
  LoadVB(40);
  Owner.CodeLines = {5};
  Owner.Add(5);
  Owner.Add(6);   // a line without code stays on glyph 5
  // An unchecked line with a breakpoint first shows the no-code glyph and goes into PendingLines.
  Frame->Repaint();
  EXPECT_EQ(Frame->GutterGlyphs(5), QList<int>{ggBreakPointNoCode});
  EXPECT_TRUE(Frame->PendingLines.contains(5));
  EXPECT_TRUE(Owner.CanSetAsked.isEmpty());   // asked only by the timer
  // Waits up to 3 seconds for the timer to ask the owner about the pending line.
  QTRY_COMPARE_WITH_TIMEOUT(Frame->GutterGlyphs(5), QList<int>{ggBreakPointEnabled}, 3000);
  EXPECT_EQ(Frame->GutterGlyphs(6), QList<int>{ggBreakPointNoCode});
  EXPECT_TRUE(Frame->PendingLines.isEmpty());
  // each line is asked once; the cache is kept
  const int asked = int(Owner.CanSetAsked.count(5));
  Frame->Repaint();
  QTest::qWait(400);
  EXPECT_EQ(Owner.CanSetAsked.count(5), asked);
}

TEST_F(FrameFixture, PlainGutterClickTogglesModifiedClickDoesNot) {
  LoadVB(40);
  // Filling the cache makes the clicks act at once, without the timer.
  KnowCodeLines({3, 4, 5}, 40);
  QWidget *vp = Frame->ScriptText->viewport();
  // x = 5 falls in the glyph margin.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, PointOfLine(3, 5));
  EXPECT_EQ(Owner.Toggled, QList<int>{3});
  EXPECT_EQ(Frame->GutterGlyphs(3), QList<int>{ggBreakPointEnabled});   // repainted at once
  // the line-number band toggles too
  QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, PointOfLine(4, 14 + 10));
  EXPECT_EQ(Owner.Toggled, (QList<int>{3, 4}));
  for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                                     Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
    // Any modifier (Ctrl, Shift, Alt or Ctrl+Shift) on the same gutter spot must leave Toggled
    // unchanged.
    QTest::mouseClick(vp, Qt::LeftButton, mods, PointOfLine(5, 5));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, PointOfLine(30, 300));  // drop any drag state
  }
  EXPECT_EQ(Owner.Toggled, (QList<int>{3, 4}));
  // clicking again removes it
  QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, PointOfLine(3, 5));
  // The second plain click toggles again, and the owner removes the breakpoint, so the glyph drops
  // back to the code-line glyph.
  EXPECT_EQ(Owner.Toggled, (QList<int>{3, 4, 3}));
  EXPECT_EQ(Frame->GutterGlyphs(3), QList<int>{ggCodeLine});
}

namespace {
// Sends a mouse-reason context-menu event with local and global positions straight to the
// viewport, so the frame's handler runs as it would for a right click.
void OpenContextMenu(TECSyntaxMemoFrame *f, const QPoint &p) {
  QWidget *vp = f->ScriptText->viewport();
  QContextMenuEvent ev(QContextMenuEvent::Mouse, p, vp->mapToGlobal(p));
  QCoreApplication::sendEvent(vp, &ev);
}
} // namespace

TEST_F(FrameFixture, ContextMenuOffersBreakPointItemsByLine) {
  LoadVB(40);
  KnowCodeLines({2, 4, 6}, 40);
  TFakeBreakPoint *enabled = Owner.Add(2, true);
  TFakeBreakPoint *disabled = Owner.Add(4, false);
  TFakeBreakPoint *invalid = Owner.Add(6, true, true);
  struct Case { int Line; TFakeBreakPoint *Bp; bool EnableVisible; bool Checked; bool PropertiesVisible; };
  // On an invalid breakpoint the enable item is hidden and properties stay visible; with no
  // breakpoint, PopupBreakPoint is null and both items are hidden.
  const Case cases[] = {
      {2, enabled, true, true, true},
      {4, disabled, true, false, true},
      {6, invalid, false, false, true},   // only "Breakpoint Properties..."
      {8, nullptr, false, false, false},
  };
  for (const auto &c : cases) {
    OpenContextMenu(Frame.get(), TextPointOfLine(c.Line));
    EXPECT_TRUE(Frame->EditorPopupMenu->isVisible()) << c.Line;
    EXPECT_EQ(Frame->PopupBreakPoint, static_cast<TFrameBreakPointRef>(c.Bp)) << c.Line;
    EXPECT_EQ(Frame->EnableBreakPointAction->isVisible(), c.EnableVisible) << c.Line;
    if (c.EnableVisible) {
      EXPECT_EQ(Frame->EnableBreakPointAction->isChecked(), c.Checked) << c.Line;
    }
    EXPECT_EQ(Frame->BreakpointPropertiesAction->isVisible(), c.PropertiesVisible) << c.Line;
    // the spelling items stay hidden: no dictionary is ever attached
    EXPECT_FALSE(Frame->N4->isVisible());
    EXPECT_FALSE(Frame->N5->isVisible());
    EXPECT_FALSE(Frame->N6->isVisible());
    // Hiding the menu before the next case makes each visibility check come from a fresh opening.
    Frame->EditorPopupMenu->hide();
  }
}

TEST_F(FrameFixture, EnableBreakPointWritesTheFlagWithoutTheList) {
  LoadVB(40);
  KnowCodeLines({2}, 40);
  TFakeBreakPoint *bp = Owner.Add(2, true);
  // The count is taken after Add, so any later change could only come from the menu.
  const int listChanges = Owner.ListChanges;
  OpenContextMenu(Frame.get(), TextPointOfLine(2));
  ASSERT_TRUE(Frame->EnableBreakPointAction->isChecked());
  // Triggering flips the checked state; the frame then writes the flag once through
  // SetBreakPointEnabled and does not toggle.
  Frame->EnableBreakPointAction->trigger();   // the user unchecks it
  Frame->EditorPopupMenu->hide();
  EXPECT_FALSE(bp->Enabled);
  EXPECT_EQ(Owner.EnabledWrites, 1);
  EXPECT_EQ(Owner.ListChanges, listChanges);
  EXPECT_TRUE(Owner.Toggled.isEmpty());
  // The glyph changes without an explicit Repaint.
  EXPECT_EQ(Frame->GutterGlyphs(2), QList<int>{ggBreakPointDisabled});
  // and back
  OpenContextMenu(Frame.get(), TextPointOfLine(2));
  EXPECT_FALSE(Frame->EnableBreakPointAction->isChecked());
  Frame->EnableBreakPointAction->trigger();
  Frame->EditorPopupMenu->hide();
  EXPECT_TRUE(bp->Enabled);
  EXPECT_EQ(Frame->GutterGlyphs(2), QList<int>{ggBreakPointEnabled});
}

TEST_F(FrameFixture, BreakpointPropertiesEditsThePopupBreakPoint) {
  LoadVB(40);
  // No code lines are known here, and triggering the action still hands the breakpoint on the
  // popup line to EditBreakPointProperties.
  TFakeBreakPoint *bp = Owner.Add(7);
  OpenContextMenu(Frame.get(), TextPointOfLine(7));
  Frame->BreakpointPropertiesAction->trigger();
  Frame->EditorPopupMenu->hide();
  EXPECT_EQ(Owner.Edited, QList<TFrameBreakPointRef>{bp});
}

TEST_F(FrameFixture, ContextMenuItemsInOrder) {
  QStringList captions;
  for (QAction *a : Frame->EditorPopupMenu->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  // Separators are read as "-", so the list checks grouping as well as order.
  const QStringList expected = {"Enable BreakPoint", "Breakpoint Properties...", "-", "Toggle Breakpoint", "Run to cursor",
                                "AddSourceWatch", "Evaluate", "Copy Value", "-", "View Code Explorer", "-", "Skip error", "Add to dictoinary", "-",
                                "&Copy", "Cu&t", "&Paste", "&Clear", "-", "&Undo", "&Redo", "-", "&Indent", "&Unindent", "-",
                                "Toggle bookmarks", "Goto bookmarks", "-", "Syntax Schema..."};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(Frame->ToggleBreakpoint1->shortcut(), QKeySequence(Qt::Key_F5));
  // the main window's commands take the placeholders' places
  QAction run(QStringLiteral("Run to cursor"));
  // Only the run command is passed in; it takes the place of the placeholder both in Runtocursor1
  // and in the menu's fifth slot (index 4).
  Frame->BindCommands(nullptr, &run, nullptr, nullptr, nullptr);
  EXPECT_EQ(Frame->Runtocursor1, &run);
  EXPECT_EQ(Frame->EditorPopupMenu->actions().at(4), &run);
}

TEST_F(FrameFixture, EditorActionsCaptionsShortcutsAndHints) {
  struct Case { QAction *Action; const char *Caption; const char *Shortcut; };
  const Case cases[] = {{Frame->ecCopy1, "&Copy", "Ctrl+C"},       {Frame->ecCut1, "Cu&t", "Ctrl+X"},
                        {Frame->ecPaste1, "&Paste", "Ctrl+V"},     {Frame->ecClear1, "&Clear", "Ctrl+Del"},
                        {Frame->ecSelectAll1, "Select &All", "Ctrl+A"}, {Frame->ecUndo1, "&Undo", "Ctrl+Z"},
                        {Frame->ecRedo1, "&Redo", "Ctrl+Shift+Z"}, {Frame->ecIndent1, "&Indent", "Ctrl+Tab"},
                        {Frame->ecUnindent1, "&Unindent", "Shift+Tab"}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.Action->text(), QString::fromLatin1(c.Caption));
    EXPECT_EQ(c.Action->shortcut(), QKeySequence(QString::fromLatin1(c.Shortcut))) << c.Caption;
  }
  EXPECT_EQ(Frame->ecCopy1->toolTip(), "Copy");
  EXPECT_EQ(Frame->ecCopy1->statusTip(), "Copy selection to clipboard");
  // The breakpoint item has no key; F5 belongs to the toggle item.
  EXPECT_TRUE(Frame->EnableBreakPointAction->shortcut().isEmpty());
  EXPECT_EQ(Frame->EditorActionList.size(), 11);
}

TEST_F(FrameFixture, BookmarksShowTheirGlyphAndMoveTheCaret) {
  LoadVB(60);
  // Bookmark01[n] sets bookmark n on the caret line, here 12.
  Frame->GotoLine(12);
  Frame->Bookmark01[3]->trigger();
  EXPECT_EQ(Frame->ScriptText->BookmarkLine(3), 12);
  EXPECT_TRUE(Frame->GutterGlyphs(12).contains(ggBookmark0 + 3));
  EXPECT_EQ(Frame->GutterHint(12), "Bookmark 3");
  // Opening the menu on another line still checks bookmark 3 in both lists, since their state
  // follows the bookmarks and not the line clicked.
  OpenContextMenu(Frame.get(), TextPointOfLine(1));
  EXPECT_TRUE(Frame->Bookmark01[3]->isChecked());
  EXPECT_TRUE(Frame->Bookmark02[3]->isChecked());
  EXPECT_FALSE(Frame->Bookmark01[4]->isChecked());
  Frame->EditorPopupMenu->hide();
  Frame->GotoLine(40);
  // Bookmark02[n] jumps to the bookmark, moving the caret from 40 back to 12.
  Frame->Bookmark02[3]->trigger();
  EXPECT_EQ(Frame->CaretLine(), 12);
  Frame->Bookmark01[3]->trigger();   // toggled off on its own line
  EXPECT_EQ(Frame->ScriptText->BookmarkLine(3), -1);
  EXPECT_FALSE(Frame->GutterGlyphs(12).contains(ggBookmark0 + 3));
}

TEST_F(FrameFixture, SyncRangeEditsEveryOccurrence) {
  Frame->SetLexerByName(QStringLiteral("VB script"));
  // Lines: 0 "a = 1", 1 "count = count + 1", 2 "x = count", 3 "count2 = 0", 4 "b = count".
  Frame->SetText(QStringLiteral("a = 1\r\ncount = count + 1\r\nx = count\r\ncount2 = 0\r\nb = count\r\n"));
  TSyntaxMemo *e = Frame->ScriptText;
  // select lines 1 to 3; the create glyph sits on the line where the selection ends
  const int start = int(e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1));
  const int end = int(e->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 3));
  e->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, end, start);
  Frame->Repaint();
  EXPECT_TRUE(Frame->GutterGlyphs(3).contains(ggCreateSyncRange));
  EXPECT_EQ(Frame->GutterHint(3), "Create sync range");
  // Clicking the create glyph makes a range from the selection instead of toggling a breakpoint.
  QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, PointOfLine(3, 5));
  EXPECT_TRUE(Owner.Toggled.isEmpty());   // the glyph is a button of its own
  ASSERT_EQ(e->SyncRangeCount(), 1);
  for (int line : {1, 2, 3})
    EXPECT_TRUE(Frame->GutterGlyphs(line).contains(ggRemoveSyncRange)) << line;
  EXPECT_FALSE(Frame->GutterGlyphs(4).contains(ggRemoveSyncRange));
  // type at the end of the first "count": the others inside the range follow, "count2" and
  // the one outside the range do not
  e->setFocus();
  e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, start + 5);
  QTest::keyClicks(e, QStringLiteral("er"));
  EXPECT_EQ(Frame->Lines().mid(0, 5),
            (QStringList{"a = 1", "counter = counter + 1", "x = counter", "count2 = 0", "b = count"}));
  QTest::keyClick(e, Qt::Key_Backspace);
  EXPECT_EQ(Frame->Lines().at(2), "x = counte");
  // clicking the remove glyph without a selection removes the range
  QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, PointOfLine(2, 5));
  EXPECT_EQ(e->SyncRangeCount(), 0);
  EXPECT_TRUE(Owner.Toggled.isEmpty());
}
