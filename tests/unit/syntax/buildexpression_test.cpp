#include "ui/syntax/syntanalysis.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The token whose text starts at the n-th occurrence of `at` (0-based) in the text.
QString ExpressionAt(int analyzer, const char *text, const char *at, int occurrence = 0) {
  const QByteArray t(text);
  int pos = -1;
  for (int k = 0; k <= occurrence; ++k)
    pos = int(t.indexOf(at, pos + 1));
  EXPECT_GE(pos, 0) << at;
  TSyntAnalysis a(TSyntAnalyzer::ById(analyzer), t);
  return BuildExpression(a, a.TokenAtPos(pos));
}

} // namespace

TEST(BuildExpression, WorkedExamples) {
  for (int lang : {saVBScript, saJavaScript}) {
    EXPECT_EQ(ExpressionAt(lang, "obj.items(i).name", "name"), "obj.items(i).name");
    EXPECT_EQ(ExpressionAt(lang, "obj.items(i).name", "i)"), "i");
    EXPECT_EQ(ExpressionAt(lang, "x = items(1)", "items"), "");
  }
}

TEST(BuildExpression, Cases) {
  struct Case { int Lang; const char *Text; const char *At; int Occurrence; const char *Expected; };
  const Case cases[] = {
      // two names in a row end the walk: the keyword before is not taken
      {saVBScript, "Set x = y", "x", 0, "x"},
      {saVBScript, "If a.b Then", "b", 0, "a.b"},
      // the token is a reserved word, a literal, or a called name
      {saVBScript, "Dim x", "Dim", 0, ""},
      {saVBScript, "x = 42", "42", 0, ""},
      {saVBScript, "x = \"s\"", "\"s\"", 0, ""},
      {saVBScript, "Call Foo(1)", "Foo", 0, ""},
      // an operator ends it
      {saVBScript, "a = b + c.d", "d", 0, "c.d"},
      // on a closing bracket the index goes with it
      {saVBScript, "v = arr(1)", ")", 0, "arr(1)"},
      {saVBScript, "v = arr(1, 2)", ")", 0, "2)"},   // a comma stops the walk
      {saJavaScript, "v = arr[i].x", "]", 0, "arr[i]"},
      {saJavaScript, "v = arr[i].x", "x", 0, "arr[i].x"},
      {saJavaScript, "v = a.b[c.d].e", "e", 0, "a.b[c.d].e"},
      {saJavaScript, "v = f(a.b)", "b", 0, "a.b"},
      // comments inside are skipped
      {saJavaScript, "v = a./*c*/b", "b", 0, "a.b"},
      // names on the line before do not join
      {saJavaScript, "return\nfoo.bar", "bar", 0, "foo.bar"},
      // nor does a literal ending the line before
      {saVBScript, "n = 0\ncounter = 5", "counter", 0, "counter"},
      {saVBScript, "s = \"a\"\nx.y = 1", "y", 0, "x.y"},
      {saJavaScript, "this.x", "x", 0, "this.x"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExpressionAt(c.Lang, c.Text, c.At, c.Occurrence), QString::fromLatin1(c.Expected)) << c.Text << " at " << c.At;
}

TEST(BuildExpression, NoToken) {
  TSyntAnalysis a(TSyntAnalyzer::ById(saVBScript), "x");
  EXPECT_EQ(BuildExpression(a, -1), "");
  EXPECT_EQ(BuildExpression(a, 5), "");
}
