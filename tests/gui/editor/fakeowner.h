/*
 * Provides a frame owner that keeps breakpoints in a vector and records each call the frame makes
 * on it, plus a gtest fixture that shows a frame with that owner as its Source. The frame asks the
 * owner for the breakpoint on a line, for the execution and call-stack lines, and whether a line
 * can hold a breakpoint. Tests set ExecLine, FrameLine, CodeLines and Items directly, then check
 * the recorded lists (CanSetAsked, Toggled, Edited) and the counters. Each TFrameBreakPointRef
 * handed out is a raw pointer into Items, so it points at a live breakpoint only while that item
 * stays in the vector.
 */
#pragma once
// A stand-in for the source, its source manager and the breakpoint list, as the frame sees them.

#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmanager.h"
#include "ui/editor/syntaxmemo.h"

#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QFile>
#include <QMenu>
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// gtest picks up this overload to print QString values in failed expectations as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

struct TFakeBreakPoint {
  int Line = 0;
  bool Enabled = true;
  bool IsNotValid = false;
  // An invalid breakpoint reports itself disabled even when Enabled is set; FindBreakPoint relies
  // on this.
  bool GetEnabled() const { return Enabled && !IsNotValid; }
};

class TFakeOwner : public IEditorFrameOwner {
public:
  std::vector<std::unique_ptr<TFakeBreakPoint>> Items;
  QSet<int> CodeLines;
  int ExecLine = -1;
  int FrameLine = -1;
  QList<int> CanSetAsked;
  QList<int> Toggled;
  QList<TFrameBreakPointRef> Edited;
  int EnabledWrites = 0;
  int ListChanges = 0;   // what the list's listeners would have heard (adds and removes)

  // Counts as one list change, like the insert path of ToggleBreakPoint; a second breakpoint on
  // the same line is not refused, and At returns the first one.
  TFakeBreakPoint *Add(int line, bool enabled = true, bool notValid = false) {
    Items.push_back(std::make_unique<TFakeBreakPoint>(TFakeBreakPoint{line, enabled, notValid}));
    ++ListChanges;
    return Items.back().get();
  }
  TFakeBreakPoint *At(int line) const {
    for (const auto &b : Items)
      if (b->Line == line)
        return b.get();
    return nullptr;
  }

  // With no breakpoint on the line this returns nullptr and sets enabled to false.
  TFrameBreakPointRef FindBreakPoint(int line, bool &enabled) const override {
    TFakeBreakPoint *b = At(line);
    enabled = b && b->GetEnabled();
    return b;
  }
  // The ref must have come from this owner's Items, since it is cast back without a check.
  bool BreakPointIsNotValid(TFrameBreakPointRef bp) const override { return static_cast<TFakeBreakPoint *>(bp)->IsNotValid; }
  // Counts flag writes and leaves ListChanges alone, which lets tests show that enabling does not
  // go through the list.
  void SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled) override {
    ++EnabledWrites;
    static_cast<TFakeBreakPoint *>(bp)->Enabled = enabled;
  }
  void EditBreakPointProperties(TFrameBreakPointRef bp) override { Edited << bp; }
  // Removes the first breakpoint on the line, or else adds an enabled, valid one; either way
  // ListChanges goes up by one and the line is logged.
  void ToggleBreakPoint(int line) override {
    Toggled << line;
    for (auto it = Items.begin(); it != Items.end(); ++it)
      if ((*it)->Line == line) {
        Items.erase(it);
        ++ListChanges;
        return;
      }
    Add(line);
  }
  bool IsExecLine(int line) const override { return line == ExecLine; }
  bool IsFrameLine(int line) const override { return line == FrameLine; }
  // Every question is logged, so tests can see whether the frame asked and how often.
  bool CanSetBreakPoint(int line) override {
    CanSetAsked << line;
    return CodeLines.contains(line);
  }
};

// A frame on screen with a script of `lines` lines and room for about 30 of them.
class FrameFixture : public ::testing::Test {
protected:
  // Source is set before the frame is shown so the first paint can query the owner; waiting for
  // exposure gives the helpers that read geometry a laid-out editor.
  void SetUp() override {
    Frame = std::make_unique<TECSyntaxMemoFrame>();
    Frame->Source = &Owner;
    Frame->resize(700, 720);   // room for 40 lines
    Frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame.get()));
  }
  void TearDown() override {
    Frame->Source = nullptr;
    Frame.reset();
  }
  // Line i reads "xi = obj.Items(i).Name" with CRLF endings; the lexer is chosen before the text
  // is set.
  void LoadVB(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
      text += QStringLiteral("x%1 = obj.Items(%1).Name\r\n").arg(i);
    Frame->SetLexerByName(QStringLiteral("VB script"));
    Frame->SetText(text);
  }
  // Marks every line as checked (code on the given ones) so tests need not wait for the timer.
  void KnowCodeLines(const QSet<int> &code, int lines) {
    Owner.CodeLines = code;
    for (int i = 0; i < lines; ++i)
      Frame->CodeLineCache.insert(i, code.contains(i));
  }
  // Sizes the editor so that exactly `n` lines fit.
  void FitVisibleLines(int n) {
    TSyntaxMemo *e = Frame->ScriptText;
    // Tries heights from 200 upward in steps of 2, handling events after each resize so the editor
    // lays out again before VisibleLines is read; it stops at the first height that fits n lines.
    for (int h = 200; h < 1200; h += 2) {
      Frame->resize(700, h);
      QCoreApplication::processEvents();
      if (e->VisibleLines() == n)
        return;
    }
    FAIL() << "cannot fit " << n << " lines";
  }
  QPoint PointOfLine(int line, int x) const {
    TSyntaxMemo *e = Frame->ScriptText;
    const long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // The top of the line's first position plus half its height puts the point in the middle of
    // the row; x chooses between a margin and the text.
    const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + e->textHeight(line) / 2;
    return QPoint(x, y);
  }
  QPoint TextPointOfLine(int line) const {
    TSyntaxMemo *e = Frame->ScriptText;
    int left = 0;
    // Adds up the widths of margins 0 to 2; the extra 10 pixels put the point inside the text
    // area.
    for (int m = 0; m < 3; ++m)
      left += e->marginWidth(m);
    return PointOfLine(line, left + 10);
  }

  TFakeOwner Owner;
  std::unique_ptr<TECSyntaxMemoFrame> Frame;
};
