#pragma once
// Colours an editor through one of the debugger's own analyzers. Scintilla asks for styling from
// the start of a line; the analyzer's state at the end of every line is kept in the line state
// (lower 16 bits) together with the fold depth (upper 16 bits), so styling resumes at any line.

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

private:
  const TSyntAnalyzer *FAnalyzer;
  QByteArray FLanguage;
};
