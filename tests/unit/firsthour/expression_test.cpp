// The expression a value hint evaluates: it never reaches onto the line before a VBScript
// statement, never takes literals or keywords in front of a name, and a group's closing
// bracket means the group's content.

#include "ui/syntax/syntanalysis.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString ExpressionAt(int analyzer, const char *text, const char *at, int occurrence) {
  const QByteArray t(text);
  int pos = -1;
  for (int k = 0; k <= occurrence; ++k)
    pos = int(t.indexOf(at, pos + 1));
  EXPECT_GE(pos, 0) << at;
  TSyntAnalysis a(TSyntAnalyzer::ById(analyzer), t);
  return BuildExpression(a, a.TokenAtPos(pos));
}

} // namespace

TEST(ExpressionAtCursor, StaysOnItsStatement) {
  struct Case { int Lang; const char *Text; const char *At; int Occurrence; const char *Expected; };
  const Case cases[] = {
      // the loop header above ends in a number, a keyword, a string or ")"
      {saVBScript, "For i = 1 To 600\n    total = total + i\n", "total", 0, "total"},
      {saVBScript, "For i = 1 To 600\n    total = total + i\n", "total", 1, "total"},
      {saVBScript, "x = 25\nWScript.Echo total\n", "Echo", 0, "WScript.Echo"},
      {saVBScript, "Do While True\nn = n + 1\n", "n", 0, "n"},
      {saVBScript, "s = \"abc\"\nt = s\n", "t", 0, "t"},
      {saVBScript, "y = f(2)\nz.w = 1\n", "w", 0, "z.w"},
      {saVBScript, "y = f(2)\r\nz.w = 1\r\n", "w", 0, "z.w"},
      // a line ending in " _" continues the statement
      {saVBScript, "v = obj _\n    .Item\n", "Item", 0, "obj.Item"},
      // literals and keywords in front of a name on the same line
      {saVBScript, "If 3 Then a.b = 1", "b", 0, "a.b"},
      {saVBScript, "Me.x = 1", "x", 0, "Me.x"},
      {saJavaScript, "var n = 5\nfoo.bar = 1", "bar", 0, "foo.bar"},
      {saJavaScript, "return 5\n total", "total", 0, "total"},
      // a group's closing bracket: what the group holds
      {saJavaScript, "if (this.parent) { }", ")", 0, "this.parent"},
      {saJavaScript, "while ((a.b)) x()", ")", 1, "a.b"},
      {saVBScript, "If (x.y) Then", ")", 0, "x.y"},
      // a call's or an index's closing bracket keeps the name in front
      {saJavaScript, "if (items[k]) { }", "]", 0, "items[k]"},
      {saJavaScript, "if (f(a)) { }", ")", 0, "f(a)"},
      {saVBScript, "v = arr(1)", ")", 0, "arr(1)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExpressionAt(c.Lang, c.Text, c.At, c.Occurrence), QString::fromLatin1(c.Expected))
        << c.Text << " at " << c.At << " #" << c.Occurrence;
}
