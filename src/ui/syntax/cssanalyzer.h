#pragma once
#include "ui/syntax/syntanalyzer.h"

// Style sheets embedded in HTML pages ("Style sheet" blocks). State: 1 inside a comment.
class TCssAnalyzer : public TSyntAnalyzer {
public:
  TCssAnalyzer();
  QString LexerName() const override { return QStringLiteral("Style sheet"); }
  QString Extensions() const override { return QStringLiteral("css"); }
  int Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const override;

  enum Rule { rComment, rIdentifier, rSymbol, rString, rNumber, rHexColour, rAtRule, rUnknown };
};
