#include "ui/syntax/syntanalysis.h"

#include <QStringList>

#include <algorithm>

void TSyntAnalysis::Clear() {
  FAnalyzer = nullptr;
  FText.clear();
  FSink.Tokens.clear();
  FSink.Spans.clear();
}

void TSyntAnalysis::Analyze(const TSyntAnalyzer *analyzer, const QByteArray &utf8Text) {
  Clear();
  FAnalyzer = analyzer;
  FText = utf8Text;
  if (!analyzer)
    return;
  FSink.WantSpans = true;
  FSink.Tokens.reserve(size_t(FText.size() / 5 + 16));
  analyzer->Tokenize(FText.constData(), 0, int(FText.size()), analyzer->InitialState(), FSink);
}

QString TSyntAnalysis::TokenText(int i) const {
  const TSynToken &t = Token(i);
  return QString::fromUtf8(FText.constData() + t.StartPos, t.EndPos - t.StartPos);
}

QString TSyntAnalysis::TokenRuleName(int i) const {
  const TSynToken &t = Token(i);
  const TSyntAnalyzer *a = TSyntAnalyzer::ById(t.Analyzer);
  return a ? a->RuleName(t.Rule) : QString();
}

int TSyntAnalysis::TokenAtPos(int pos) const {
  const auto &toks = FSink.Tokens;
  // first token that starts after pos
  auto it = std::upper_bound(toks.begin(), toks.end(), pos, [](int p, const TSynToken &t) { return p < t.StartPos; });
  if (it == toks.begin())
    return -1;
  const int k = int(it - toks.begin()) - 1;
  if (pos < toks[size_t(k)].EndPos || pos == toks[size_t(k)].EndPos)
    return k;
  return -1;
}

const TSyntAnalyzer *TSyntAnalysis::AnalyzerAt(int pos) const {
  const auto &spans = FSink.Spans;
  auto it = std::upper_bound(spans.begin(), spans.end(), pos, [](int p, const TSynSpan &s) { return p < s.StartPos; });
  if (it != spans.begin()) {
    const TSynSpan &s = *(it - 1);
    if (pos < s.EndPos || (pos == s.EndPos && pos > s.StartPos))
      return TSyntAnalyzer::ById(s.Analyzer);
  }
  return FAnalyzer;
}

QString BuildExpression(const TSyntAnalysis &a, int t) {
  if (t < 0 || t >= a.Count())
    return QString();
  if (t + 1 < a.Count() && a.TokenText(t + 1) == QLatin1String("("))
    return QString();
  if (a.TokenType(t) > ttSymbol || a.Token(t).Style == ssReservedWord)
    return QString();
  QStringList parts;
  bool closingSeen = false;
  for (int i = t; i >= 0; --i) {
    const QString s = a.TokenText(i);
    const int k = a.TokenType(i);
    if (!closingSeen && k == ttSymbol && (s == QLatin1String(")") || s == QLatin1String("]")))
      closingSeen = true;
    if (k == ttSymbol) {
      const bool opening = s == QLatin1String("(") || s == QLatin1String("[");
      if (closingSeen || !opening) {
        if (s == QLatin1String(".") || s == QLatin1String("[") || s == QLatin1String("]") || s == QLatin1String("(") ||
            s == QLatin1String(")"))
          parts.prepend(s);
        else
          break;
      } else {
        break;
      }
    }
    if (i != t && k == ttIdentifier && a.TokenType(i + 1) == ttIdentifier)
      break;
    // A literal belongs to an expression only before a bracket or operator; one followed by a
    // name ends the previous statement (VBScript's "n = 0" on the line above).
    if (i != t && k > ttSymbol && a.TokenType(i + 1) != ttSymbol)
      break;
    if (k != ttSymbol && k != ttComment)
      parts.prepend(s);
  }
  return parts.join(QString());
}
