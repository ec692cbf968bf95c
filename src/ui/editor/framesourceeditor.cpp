/*
 * Adapts a TECSyntaxMemoFrame to the model's ISourceEditor interface, and answers the frame's
 * gutter questions (breakpoints, execution and frame lines) from the TDebuggerSource that owns the
 * editor. The constructor creates the frame and links it back through its Source field. The frame
 * is held by a QPointer, so each editor call checks it first and returns an empty or neutral value
 * once the frame is gone. Breakpoint references handed over by the frame are checked against the
 * source's list before they are used. One handler, shared by all editors and set through
 * SetBreakPointPropertiesHandler, opens the properties dialog.
 */
#include "ui/editor/framesourceeditor.h"

#include "model/DebuggerSource.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmanager.h"

#include <exception>

namespace {
// A function-local static, so the handler exists before its first use and every editor sees the
// same one; while it is empty, EditBreakPointProperties does nothing.
std::function<void(TBreakPoint *)> &PropertiesHandler() {
  static std::function<void(TBreakPoint *)> handler;
  return handler;
}
} // namespace

TFrameSourceEditor::TFrameSourceEditor(TDebuggerSource *source) : FSource(source), FFrame(new TECSyntaxMemoFrame) {
  // The frame routes its gutter questions to this editor through Source; the destructor clears it
  // again.
  FFrame->Source = this;
}

TFrameSourceEditor::~TFrameSourceEditor() {
  if (FFrame) {
    // The frame lives on until deleteLater runs, so Source is cleared first; otherwise it could
    // call back into this destroyed editor.
    FFrame->Source = nullptr;
    // A source can close while its editor is inside one of its own handlers: an evaluating
    // hint runs the event loop, in which the host may end. The editor goes once that is over.
    FFrame->hide();
    FFrame->deleteLater();
  }
}

TECSyntaxMemoFrame *TFrameSourceEditor::FrameOf(ISourceEditor *editor) {
  auto *e = dynamic_cast<TFrameSourceEditor *>(editor);
  // Null for any ISourceEditor that is not a TFrameSourceEditor.
  return e ? e->Frame() : nullptr;
}

void TFrameSourceEditor::Install() {
  // Sources created after this call get a new TFrameSourceEditor built on the source pointer they
  // pass in.
  SetSourceEditorFactory([](TDebuggerSource *source) -> std::unique_ptr<ISourceEditor> {
    return std::make_unique<TFrameSourceEditor>(source);
  });
}

void TFrameSourceEditor::SetBreakPointPropertiesHandler(std::function<void(TBreakPoint *)> handler) {
  PropertiesHandler() = std::move(handler);
}

QStringList TFrameSourceEditor::Lines() const { return FFrame ? FFrame->Lines() : QStringList(); }

void TFrameSourceEditor::SetText(const QString &text) {
  if (FFrame)
    FFrame->SetText(text);
}

bool TFrameSourceEditor::LoadFromFile(const QString &fileName) {
  if (!FFrame)
    return false;
  try {
    FFrame->LoadFromFile(fileName);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TFrameSourceEditor::SaveToFile(const QString &fileName) {
  if (FFrame)
    FFrame->SaveToFile(fileName);
}

// Without a frame, Modified is false and CaretLine is -1, which means no caret line.
bool TFrameSourceEditor::Modified() const { return FFrame && FFrame->Modified(); }
int TFrameSourceEditor::CaretLine() const { return FFrame ? FFrame->CaretLine() : -1; }

void TFrameSourceEditor::GotoLine(int line) {
  if (FFrame)
    FFrame->GotoLine(line);
}

void TFrameSourceEditor::ScrollToTop() {
  if (FFrame)
    FFrame->ScrollToTop();
}

void TFrameSourceEditor::Invalidate() {
  if (FFrame)
    FFrame->Repaint();
}

QString TFrameSourceEditor::GetExpressionAtCursor() const { return FFrame ? FFrame->GetExpressionAtCursor() : QString(); }

QStringList TFrameSourceEditor::LexerNames() const {
  QStringList names;
  // The names come from the global lexer table and not from the frame, so they are listed even
  // after the frame is gone.
  for (const TLexerInfo &info : TSyntaxManager::LexerTable())
    names << QString::fromLatin1(info.LexerName);
  return names;
}

void TFrameSourceEditor::SetLexer(const QString &lexerName) {
  if (FFrame)
    FFrame->SetLexerByName(lexerName);
}

TBreakPoint *TFrameSourceEditor::Listed(TFrameBreakPointRef bp) const {
  // The reference is opaque to the frame. It is only handed back when the source still lists it,
  // so a reference to a breakpoint removed since the gutter was painted gives null and the callers
  // do nothing.
  auto *b = static_cast<TBreakPoint *>(bp);
  return (b && FSource->IsListed(b)) ? b : nullptr;
}

TFrameBreakPointRef TFrameSourceEditor::FindBreakPoint(int line, bool &effectivelyEnabled) const {
  // Starts as false so the caller reads "not enabled" whenever the source does not set it.
  effectivelyEnabled = false;
  return FSource->FindBreakPoint(line, &effectivelyEnabled);
}

bool TFrameSourceEditor::BreakPointIsNotValid(TFrameBreakPointRef bp) const {
  TBreakPoint *b = Listed(bp);
  return b && b->IsNotValid();
}

void TFrameSourceEditor::SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled) {
  if (TBreakPoint *b = Listed(bp))
    b->SetEnabled(enabled);
}

void TFrameSourceEditor::EditBreakPointProperties(TFrameBreakPointRef bp) {
  TBreakPoint *b = Listed(bp);
  if (b && PropertiesHandler())
    PropertiesHandler()(b);
}

// These forward to FSource without a check, so the source must be non-null for as long as the
// editor takes calls.
void TFrameSourceEditor::ToggleBreakPoint(int line) { FSource->ToggleBreakPoint(line); }
bool TFrameSourceEditor::IsExecLine(int line) const { return FSource->IsExecLine(line); }
bool TFrameSourceEditor::IsFrameLine(int line) const { return FSource->IsFrameLine(line); }
bool TFrameSourceEditor::CanSetBreakPoint(int line) { return FSource->CanSetBreakPoint(line); }
