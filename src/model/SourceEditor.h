#pragma once
// What a source asks of its editor. The source editor frame of the user interface implements
// it on a real editor; THeadlessEditor implements it on a list of lines for tests and for the
// console debugger. The model never sees a widget.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDebuggerSource;

class ISourceEditor {
public:
    virtual ~ISourceEditor() = default;

    // The editor's text lines, without line breaks.
    virtual QStringList Lines() const = 0;
    // Replaces the whole text and clears the modified state.
    virtual void SetText(const QString& text) = 0;
    // Loads the text of a file and clears the modified state; false when it cannot be read.
    virtual bool LoadFromFile(const QString& fileName) = 0;
    // Writes the text to a file and clears the modified state; failures are exceptions.
    virtual void SaveToFile(const QString& fileName) = 0;
    // Whether the text changed since it was loaded or saved.
    virtual bool Modified() const = 0;

    // The 0-based caret line; -1 without an editor.
    virtual int CaretLine() const = 0;
    // Caret to the start of a 0-based line, the line brought into view.
    virtual void GotoLine(int line) = 0;
    // Shows the first line at the top.
    virtual void ScrollToTop() = 0;
    // Redraws the text and the gutter; marks are read from the model at every repaint.
    virtual void Invalidate() = 0;

    // The text to evaluate at the caret.
    virtual QString GetExpressionAtCursor() const = 0;

    // Names of the lexers the editor offers, in its order.
    virtual QStringList LexerNames() const = 0;
    // Selects the lexer of that name (as LexerNames gives it); an empty name means plain text.
    virtual void SetLexer(const QString& lexerName) = 0;
};

// Makes the editor of a new source; the source is its owner. The user interface installs
// its frame's factory; without one, sources get a THeadlessEditor.
using TSourceEditorFactory = std::function<std::unique_ptr<ISourceEditor>(TDebuggerSource* source)>;

// Installs the factory (an empty one restores the headless editor); returns the previous one.
TSourceEditorFactory SetSourceEditorFactory(TSourceEditorFactory factory);
std::unique_ptr<ISourceEditor> CreateSourceEditor(TDebuggerSource* source);
