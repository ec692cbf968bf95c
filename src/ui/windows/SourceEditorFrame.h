#pragma once
// The editor frame as the model's sources use it: the frame on one side, the source, its
// source manager and the breakpoint list on the other.

#include "model/SourceEditor.h"
#include "ui/editor/ecsyntaxmemoframe.h"

class TDebuggerSource;

class TSourceEditorFrame : public TECSyntaxMemoFrame, public ISourceEditor, public IEditorFrameOwner {
    Q_OBJECT
public:
    explicit TSourceEditorFrame(TDebuggerSource* source, QWidget* parent = nullptr);

    // ISourceEditor
    QStringList Lines() const override { return TECSyntaxMemoFrame::Lines(); }
    void SetText(const QString& text) override { TECSyntaxMemoFrame::SetText(text); }
    bool LoadFromFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName) override { TECSyntaxMemoFrame::SaveToFile(fileName); }
    bool Modified() const override { return TECSyntaxMemoFrame::Modified(); }
    int CaretLine() const override { return TECSyntaxMemoFrame::CaretLine(); }
    void GotoLine(int line) override { TECSyntaxMemoFrame::GotoLine(line); }
    void ScrollToTop() override { TECSyntaxMemoFrame::ScrollToTop(); }
    void Invalidate() override { Repaint(); }
    QString GetExpressionAtCursor() const override;
    QStringList LexerNames() const override;
    void SetLexer(const QString& lexerName) override { SetLexerByName(lexerName); }

    // IEditorFrameOwner
    TFrameBreakPointRef FindBreakPoint(int line, bool& effectivelyEnabled) const override;
    bool BreakPointIsNotValid(TFrameBreakPointRef bp) const override;
    void SetBreakPointEnabled(TFrameBreakPointRef bp, bool enabled) override;
    void EditBreakPointProperties(TFrameBreakPointRef bp) override;
    void ToggleBreakPoint(int line) override;
    bool IsExecLine(int line) const override;
    bool IsFrameLine(int line) const override;
    bool CanSetBreakPoint(int line) override;

    // Makes every new source of the model get one of these frames.
    static void Install();

private:
    class TBreakPoint* listed(TFrameBreakPointRef bp) const;

    TDebuggerSource* source_;
};
