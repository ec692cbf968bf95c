#pragma once
// Joins the source editor frame to the model: the frame serves as the source's editor
// (ISourceEditor) and asks its questions about breakpoints, the execution point and code lines
// of the source that owns it (IEditorFrameOwner over TDebuggerSource).

#include "model/SourceEditor.h"
#include "ui/editor/editorframeowner.h"

#include <QPointer>

#include <functional>

class TBreakPoint;
class TDebuggerSource;
class TECSyntaxMemoFrame;

class TFrameSourceEditor : public ISourceEditor, public IEditorFrameOwner {
public:
  explicit TFrameSourceEditor(TDebuggerSource *source);
  ~TFrameSourceEditor() override;

  // The frame; it has no parent until the loaded scripts window puts it on a page.
  TECSyntaxMemoFrame *Frame() const { return FFrame.data(); }
  static TECSyntaxMemoFrame *FrameOf(ISourceEditor *editor);

  // Makes every new source get a frame as its editor.
  static void Install();
  // Runs the breakpoint properties dialog in edit mode; set by the owner of that dialog.
  static void SetBreakPointPropertiesHandler(std::function<void(TBreakPoint *)> handler);

  // ISourceEditor
  QStringList Lines() const override;
  void SetText(const QString &text) override;
  bool LoadFromFile(const QString &fileName) override;
  void SaveToFile(const QString &fileName) override;
  bool Modified() const override;
  int CaretLine() const override;
  void GotoLine(int line) override;
  void ScrollToTop() override;
  void Invalidate() override;
  QString GetExpressionAtCursor() const override;
  QStringList LexerNames() const override;
  void SetLexer(const QString &lexerName) override;

  // IEditorFrameOwner
  TFrameBreakPointRef FindBreakPoint(int line, bool &effectivelyEnabled) const override;
  bool BreakPointIsNotValid(TFrameBreakPointRef bp) const override;
  void SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled) override;
  void EditBreakPointProperties(TFrameBreakPointRef bp) override;
  void ToggleBreakPoint(int line) override;
  bool IsExecLine(int line) const override;
  bool IsFrameLine(int line) const override;
  bool CanSetBreakPoint(int line) override;

private:
  // The item behind a reference, when it is still in the list.
  TBreakPoint *Listed(TFrameBreakPointRef bp) const;
  TDebuggerSource *FSource;
  QPointer<TECSyntaxMemoFrame> FFrame;
};
