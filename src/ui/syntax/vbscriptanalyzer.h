/*
 * Declares the VBScript analyzer, its rule numbering and the per-line fold marking.
 */
#pragma once
#include "ui/syntax/syntanalyzer.h"

// "VB script": VBScript has no construct that spans lines, so its state is always 0.
class TVBScriptAnalyzer : public TSyntAnalyzer {
public:
  TVBScriptAnalyzer();
  QString LexerName() const override { return QStringLiteral("VB script"); }
  QString Extensions() const override { return QStringLiteral("vb vbs"); }
  QString LineComment() const override { return QStringLiteral("'"); }
  int Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const override;

  // Values index the rule table in the constructor, so both must change together.
  enum Rule { rComment, rRemComment, rReservedWord, rIdentifier, rBracketIdentifier, rSymbol, rString,
              rInteger, rFloat, rHex, rOctal, rDate, rUnknown };

private:
  // first is the index of the line's first token in out.Tokens.
  void FoldLine(const char *text, TSynTokenSink &out, size_t first) const;
};

bool IsVBScriptKeyword(const char *text, int start, int end);
