#pragma once
// The token list of one whole text as one analyzer sees it: what expression building, the
// token hint and the code explorer read. The editor colours through the same tokenizers line by
// line; this list is built on demand from the whole text.

#include "ui/syntax/syntanalyzer.h"

#include <QByteArray>
#include <QString>

class TSyntAnalysis {
public:
  TSyntAnalysis() = default;
  TSyntAnalysis(const TSyntAnalyzer *analyzer, const QByteArray &utf8Text) { Analyze(analyzer, utf8Text); }

  void Analyze(const TSyntAnalyzer *analyzer, const QByteArray &utf8Text);
  void Clear();

  const TSyntAnalyzer *Analyzer() const { return FAnalyzer; }
  const QByteArray &Text() const { return FText; }

  int Count() const { return int(FSink.Tokens.size()); }
  const TSynToken &Token(int i) const { return FSink.Tokens[size_t(i)]; }
  QString TokenText(int i) const;
  int TokenType(int i) const { return Token(i).TokenType; }
  QString TokenStyleName(int i) const { return SynStyleName(Token(i).Style); }
  QString TokenRuleName(int i) const;
  int TokenStartPos(int i) const { return Token(i).StartPos; }
  // The token that holds the position; a token that ends right at it when none does. -1 otherwise.
  int TokenAtPos(int pos) const;
  // The analyzer that covers a position: an embedded block's analyzer, otherwise the main one.
  const TSyntAnalyzer *AnalyzerAt(int pos) const;
  const std::vector<TSynSpan> &Spans() const { return FSink.Spans; }

private:
  const TSyntAnalyzer *FAnalyzer = nullptr;
  QByteArray FText;
  TSynTokenSink FSink;
};

// The expression around token t that the debugger evaluates: the names, dots, brackets and
// indexes that lead up to it. Empty for -1, for a name that is called, for literals and for
// reserved words.
QString BuildExpression(const TSyntAnalysis &analysis, int t);
