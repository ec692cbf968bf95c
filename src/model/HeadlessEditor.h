#pragma once
// An editor without a window: the text as lines, a caret line and a count of repaints. Used by
// the console debugger and by tests, wherever a source needs an editor and nobody looks at it.

#include "model/SourceEditor.h"

class THeadlessEditor : public ISourceEditor {
public:
    explicit THeadlessEditor(TDebuggerSource* source = nullptr);

    QStringList Lines() const override { return m_lines; }
    void SetText(const QString& text) override;
    bool LoadFromFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName) override;
    bool Modified() const override { return m_modified; }

    int CaretLine() const override { return m_caretLine; }
    void GotoLine(int line) override;
    void ScrollToTop() override { m_topLine = 0; }
    void Invalidate() override { ++m_repaints; }

    // The word (letters, digits, "_" and ".") around the caret column of the caret line.
    QString GetExpressionAtCursor() const override;

    QStringList LexerNames() const override;
    void SetLexer(const QString& lexerName) override { m_lexer = lexerName; }

    // For tests and the console: edit as a user would.
    void SetCaret(int line, int column);
    void EditLine(int line, const QString& text);

    TDebuggerSource* Source() const { return m_source; }
    const QString& Lexer() const { return m_lexer; }
    int TopLine() const { return m_topLine; }
    int Repaints() const { return m_repaints; }

private:
    TDebuggerSource* m_source;
    QStringList m_lines;
    bool m_modified = false;
    int m_caretLine = 0;
    int m_caretColumn = 0;
    int m_topLine = 0;
    int m_repaints = 0;
    QString m_lexer;
};
