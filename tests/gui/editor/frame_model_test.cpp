// The frame as the editor of a real source: the model's sources, breakpoint list and source
// manager on a recording project.
#include "ModelFixture.h"

#include "model/DebuggerSource.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/syntaxmanager.h"
#include "ui/editor/syntaxmemo.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

class FrameWithModel : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    TFrameSourceEditor::Install();
  }
  void TearDown() override {
    ModelTest::TearDown();
    SetSourceEditorFactory({});
  }
};

TEST_F(FrameWithModel, SourceShowsItsUnitAndTheBreakPointListInTheGutter) {
  sm->SetProject(&project);
  TDebuggerSource *source = sm->OpenSource(unitA.get());
  TECSyntaxMemoFrame *frame = TFrameSourceEditor::FrameOf(source->Frame());
  ASSERT_NE(frame, nullptr);
  frame->resize(600, 400);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  EXPECT_EQ(frame->Lines().mid(0, 3), (QStringList{"x = 1", "y = 2", "z = 3"}));
  EXPECT_EQ(frame->SyntaxManager1->CurrentName(), "VB script");

  // a plain click in the gutter adds the breakpoint through the source and the list
  TSyntaxMemo *e = frame->ScriptText;
  const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0,
                                     e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1))) + 4;
  QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
  bool enabled = false;
  ASSERT_GE(sm->BreakPoints()->Find(unitA.get(), 1, enabled), 0);
  EXPECT_TRUE(enabled);
  QTRY_COMPARE_WITH_TIMEOUT(frame->GutterGlyphs(1), QList<int>{ggBreakPointEnabled}, 3000);

  // the execution point comes from the source manager
  sm->ExecUnit = unitA.get();
  sm->SetExecLine(1);
  frame->Repaint();
  EXPECT_EQ(frame->GutterGlyphs(1), QList<int>{ggExecOnBreakPoint});
  EXPECT_EQ(frame->CaretLine(), 1);

  // "Enable BreakPoint" writes the flag; the list's listeners hear nothing
  TEventLog log;
  sm->BreakPoints()->AddListener<&TEventLog::BreakPointEvent>(&log);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(60, y), e->viewport()->mapToGlobal(QPoint(60, y)));
  QCoreApplication::sendEvent(e->viewport(), &ev);
  ASSERT_TRUE(frame->EnableBreakPointAction->isVisible());
  frame->EnableBreakPointAction->trigger();
  frame->EditorPopupMenu->hide();
  TBreakPoint *bp = sm->BreakPoints()->Items(sm->BreakPoints()->Find(unitA.get(), 1, enabled));
  EXPECT_FALSE(bp->StoredEnabled());
  EXPECT_TRUE(log.Events.isEmpty());
  EXPECT_EQ(frame->GutterGlyphs(1), (QList<int>{ggExecPoint, ggExecOnBreakPoint, ggBreakPointDisabled}));
  sm->BreakPoints()->RemoveListener<&TEventLog::BreakPointEvent>(&log);

  // the toggle through the source removes it again
  sm->SetExecLine(-1);
  frame->ToggleBreakPoint(1);
  EXPECT_LT(sm->BreakPoints()->Find(unitA.get(), 1, enabled), 0);
  EXPECT_EQ(frame->GutterGlyphs(1), QList<int>{ggCodeLine});
}
