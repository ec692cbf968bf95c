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

namespace {

bool IsOpening(const QString &s) { return s == QLatin1String("(") || s == QLatin1String("["); }
bool IsClosing(const QString &s) { return s == QLatin1String(")") || s == QLatin1String("]"); }

// Whether a line break lies between two tokens.
bool LineBreakBetween(const TSyntAnalysis &a, int left, int right) {
  const QByteArray &text = a.Text();
  const int from = a.Token(left).EndPos;
  const int to = std::min(int(text.size()), a.Token(right).StartPos);
  return from < to && text.indexOf('\n', from) >= 0 && text.indexOf('\n', from) < to;
}

// The index of the bracket that closes the one at `open` in the joined parts, or -1.
int MatchingClose(const QStringList &parts, int open) {
  int depth = 0;
  for (int i = open; i < parts.size(); ++i) {
    if (IsOpening(parts[i]))
      ++depth;
    else if (IsClosing(parts[i]) && --depth == 0)
      return i;
  }
  return -1;
}

} // namespace

QString BuildExpression(const TSyntAnalysis &a, int t) {
  if (t < 0 || t >= a.Count())
    return QString();
  if (t + 1 < a.Count() && a.TokenText(t + 1) == QLatin1String("("))
    return QString();
  if (a.TokenType(t) > ttSymbol || a.Token(t).Style == ssReservedWord)
    return QString();
  // A VBScript statement ends at the line end unless the line ends with " _"; what stands on
  // the line before (a loop header, a number) is never part of the expression.
  const bool lineEndsStatement = a.Token(t).Analyzer == saVBScript;
  QStringList parts;
  int depth = 0;   // brackets closed after this point and not yet opened
  for (int i = t; i >= 0; --i) {
    if (i != t && LineBreakBetween(a, i, i + 1) && lineEndsStatement) {
      if (a.TokenText(i) == QLatin1String("_"))
        continue;   // a continued line
      break;
    }
    const QString s = a.TokenText(i);
    const int k = a.TokenType(i);
    if (k == ttComment)
      continue;
    if (k == ttSymbol) {
      if (IsClosing(s)) {
        ++depth;
        parts.prepend(s);
      } else if (IsOpening(s)) {
        // an opening bracket that nothing inside the expression closes is where it starts
        if (depth == 0)
          break;
        --depth;
        parts.prepend(s);
      } else if (s == QLatin1String(".")) {
        parts.prepend(s);
      } else {
        break;
      }
      continue;
    }
    if (i != t && k == ttIdentifier && a.TokenType(i + 1) == ttIdentifier)
      break;   // two names in a row: the one before belongs to something else
    if (depth == 0 && i != t) {
      // outside brackets only names lead up to the token: a literal or a keyword before it
      // ends the expression, except an object reference such as this.x or Me.x
      const bool objectKeyword = a.Token(i).Style == ssReservedWord && i + 1 < a.Count() &&
                                 a.TokenText(i + 1) == QLatin1String(".");
      if (k != ttIdentifier || (a.Token(i).Style == ssReservedWord && !objectKeyword))
        break;
    }
    parts.prepend(s);
  }
  // Hovering the closing bracket of a group such as "if (x.y)" means what is inside it.
  while (parts.size() > 2 && parts.first() == QLatin1String("(") && MatchingClose(parts, 0) == parts.size() - 1) {
    parts.removeFirst();
    parts.removeLast();
  }
  return parts.join(QString());
}
