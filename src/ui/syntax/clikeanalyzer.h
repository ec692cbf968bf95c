#pragma once
#include "ui/syntax/syntanalyzer.h"

// The C-syntax analyzers: "Java Script" and the PHP analyzer used inside HTML pages.
// State bits: 0-1 the multi-line construct in progress (block comment, template string),
// bit 2 set when a '/' at this point starts a regular expression rather than a division.
class TCLikeAnalyzer : public TSyntAnalyzer {
public:
  enum Flavour { JavaScript, Php };
  explicit TCLikeAnalyzer(Flavour flavour);
  QString LexerName() const override;
  QString Extensions() const override;
  QString LineComment() const override { return QStringLiteral("//"); }
  int InitialState() const override { return InitialState_; }
  int Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const override;

  enum Rule { rLineComment, rBlockComment, rReservedWord, rIdentifier, rVariable, rSymbol, rString,
              rCharString, rTemplate, rInteger, rFloat, rHex, rRegExp, rUnknown };
  static constexpr int InitialState_ = 4;   // a script starts where a regular expression may stand

private:
  bool IsKeyword(const char *text, int start, int end) const;
  Flavour FFlavour;
};
