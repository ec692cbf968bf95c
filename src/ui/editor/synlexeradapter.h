#pragma once
// Colours an editor through one of the debugger's own analyzers. Scintilla asks for styling from
// the start of a line; the analyzer's state at the end of every line is kept in the line state
// (lower 16 bits) together with the fold depth (upper 16 bits), so styling resumes at any line.
//
// A line longer than LongLineShownLimit characters is shown up to that limit only: the rest
// gets CutStyle, which is invisible. The editor measures a line's text to lay it out, all of it,
// and does not measure invisible text, so a huge line (a long string literal) costs what its
// shown part costs. The text itself is untouched: copying, saving and the host see all of it.

#include "ui/syntax/syntanalyzer.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>

class TSynLexerAdapter : public QsciLexerCustom {
  Q_OBJECT
public:
  TSynLexerAdapter(const TSyntAnalyzer *analyzer, QObject *parent = nullptr);

  const TSyntAnalyzer *Analyzer() const { return FAnalyzer; }

  const char *language() const override;
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  void styleText(int start, int end) override;

  // The font every style uses (bold for reserved words).
  static QFont EditorFont();

  // Characters of a line that are shown before the rest of it is hidden.
  static constexpr int LongLineShownLimit = 20000;
  // The style of the hidden rest of a long line.
  static constexpr int CutStyle = 40;
  // The byte position where the hidden part of the line starts, or -1 when all of it is shown.
  static int CutPosition(QsciScintilla *editor, int line);
  // Makes the cut style invisible in the editor; choosing a lexer resets the styles.
  static void PrepareEditor(QsciScintilla *editor);

private:
  void EnsureCutStyleHidden();
  const TSyntAnalyzer *FAnalyzer;
  bool FFixPending = false;
  QByteArray FLanguage;
};
