/*
 * Tests the frame's text services: building the expression at the caret in VB and JavaScript,
 * finding the analyzer for a position in a page with embedded scripts, the token hint, loading
 * files in two encodings, finding and marking hyperlinks, and RTF export. Most tests set a lexer
 * and text, place the caret with PutCaret, then compare one returned string.
 */
#include "fakeowner.h"

#include "ui/editor/hyperlinkhighlighter.h"
#include "ui/editor/rtfexport.h"

namespace {
// Finds match number occurrence (counting from 0) of needle, each search starting one past the
// last hit, and moves the caret to that offset plus offset. The texts are ASCII, so byte offsets
// are also editor positions; a failed ASSERT only returns from this helper.
void PutCaret(TECSyntaxMemoFrame *f, const char *needle, int occurrence = 0, int offset = 0) {
  const QByteArray text = f->Text().toUtf8();
  int pos = -1;
  for (int k = 0; k <= occurrence; ++k)
    pos = int(text.indexOf(needle, pos + 1));
  ASSERT_GE(pos, 0) << needle;
  f->ScriptText->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos + offset);
}
} // namespace

TEST_F(FrameFixture, ExpressionAtCursorInBothLanguages) {
  struct Case { const char *Lexer; const char *Text; const char *At; int Occurrence; int Offset; const char *Expected; };
  // The caret at offset 2 inside "name" builds the whole chain "obj.items(i).name", while inside
  // the call's argument only "i" is built.
  const Case cases[] = {
      {"VB script", "y = obj.items(i).name", "name", 0, 2, "obj.items(i).name"},
      {"VB script", "y = obj.items(i).name", "i)", 0, 0, "i"},
      {"VB script", "x = items(1)", "items", 0, 1, "items"},   // nothing built: the word at the caret
      {"VB script", "Dim counter", "Dim", 0, 1, "Dim"},
      {"Java Script", "var v = obj.items(i).name;", "name", 0, 0, "obj.items(i).name"},
      {"Java Script", "var v = obj.items(i).name;", "i)", 0, 0, "i"},
      {"Java Script", "x = items(1);", "items", 0, 0, "items"},
      {"Java Script", "w = a[k].b;", "b;", 0, 1, "a[k].b"},   // caret right after the name
  };
  for (const auto &c : cases) {
    Frame->SetLexerByName(QString::fromLatin1(c.Lexer));
    Frame->SetText(QString::fromLatin1(c.Text));
    PutCaret(Frame.get(), c.At, c.Occurrence, c.Offset);
    EXPECT_EQ(Frame->GetExpressionAtCursor(), QString::fromLatin1(c.Expected)) << c.Text << " at " << c.At;
  }
  // with a selection, the selected text
  Frame->SetText(QStringLiteral("a = b + c"));
  // Caret at 9, anchor at 4: the selection is "b + c".
  Frame->ScriptText->SendScintilla(QsciScintillaBase::SCI_SETSELECTION, 9, 4);
  ASSERT_TRUE(Frame->ScriptText->HasSelection());
  EXPECT_EQ(Frame->GetExpressionAtCursor(), "b + c");
  // A negative position gives an empty expression.
  EXPECT_EQ(Frame->BuildExpression(-1), "");
}

TEST_F(FrameFixture, AnalyzerAtPositionInsideAnHtmlPage) {
  Frame->SetLexerByName(QStringLiteral("HTML with scripts"));
  Frame->SetText(QStringLiteral("<html><body>\r\n<script language=\"VBScript\">\r\nDim v\r\n</script>\r\n"
                                "<SCRIPT LANGUAGE=\"JavaScript\">\r\nvar j = 1;\r\n</SCRIPT>\r\n<p>text</p></body></html>\r\n"));
  const TSyntAnalysis &a = Frame->ScriptText->Analysis();
  const QByteArray text = Frame->Text().toUtf8();
  struct Case { const char *Needle; const char *Extensions; };
  // Each needle's position + 1 lies inside its block, and the analyzer found there is named by the
  // file extensions it handles.
  for (const Case &c : {Case{"Dim v", "vb vbs"}, Case{"var j", "js"}, Case{"text", "htm html"}, Case{"LANGUAGE", "htm html"}})
    EXPECT_EQ(a.AnalyzerAt(int(text.indexOf(c.Needle)) + 1)->Extensions(), QString::fromLatin1(c.Extensions)) << c.Needle;
  // expressions are built from the embedded script's tokens
  PutCaret(Frame.get(), "v\r\n", 0, 0);
  EXPECT_EQ(Frame->GetExpressionAtCursor(), "v");
}

TEST_F(FrameFixture, OwnTokenHint) {
  Frame->SetLexerByName(QStringLiteral("VB script"));
  Frame->SetText(QStringLiteral("Dim x\r\n  y = x.z\r\n"));
  const TSyntAnalysis &a = Frame->ScriptText->Analysis();
  ASSERT_EQ(a.TokenText(4), "x");
  EXPECT_EQ(Frame->ScriptTextGetTokenHint(4),
            "Token:      x\r\nRule:       Identifier\r\nToken pos:  (X: 7; Y: 2)\r\nPosition: 4");
  // a token text too long for the first line drops that line
  Frame->SetText(QStringLiteral("s = \"") + QString(100, QLatin1Char('a')) + QStringLiteral("\""));
  EXPECT_TRUE(Frame->ScriptTextGetTokenHint(2).startsWith("Rule:       String\r\n"));
  // a failure shows as its message
  EXPECT_EQ(Frame->ScriptTextGetTokenHint(99), "List index out of bounds (99)");
  // the hosting window can replace it
  int asked = -1;
  // The handler takes the place of the built-in hint, and emitting TokenHintRequested passes it
  // the token index.
  Frame->SetTokenHintHandler([&](int n) {
    asked = n;
    return QString();
  });
  emit Frame->ScriptText->TokenHintRequested(1, QPoint());
  EXPECT_EQ(asked, 1);
}

TEST_F(FrameFixture, LoadFromFileReadsUtf8AndLegacyText) {
  QTemporaryDir dir;
  const QString utf = dir.filePath(QStringLiteral("u.vbs"));
  const QString legacy = dir.filePath(QStringLiteral("l.vbs"));
  {
    QFile f(utf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The same text is written as UTF-8 and in the legacy form; both files must load to the same
    // string.
    f.write("s = \"gr\xC3\xBC\xC3\x9F\"\r\n");
    QFile g(legacy);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("s = \"gr\xFC\xDF\"\r\n");
  }
  Frame->LoadFromFile(utf);
  EXPECT_EQ(Frame->Lines().at(0), QString::fromUtf8("s = \"gr\xC3\xBC\xC3\x9F\""));
  // Loading leaves the frame unmodified.
  EXPECT_FALSE(Frame->Modified());
  Frame->LoadFromFile(legacy);
  EXPECT_EQ(Frame->Lines().at(0), QString::fromUtf8("s = \"gr\xC3\xBC\xC3\x9F\""));
  // A file that cannot be opened throws instead of leaving the text unchanged.
  EXPECT_THROW(Frame->LoadFromFile(dir.filePath(QStringLiteral("missing.vbs"))), std::runtime_error);
}

TEST(HyperlinkHighlighter, FindsWebAndFtpAddresses) {
  const auto links = THyperlinkHighlighter::FindLinks("see http://example.com/a?b=1, ftp://host/f and www.x.org. not mailto:x");
  ASSERT_EQ(links.size(), 3);
  // The pairs are start and end, end exclusive: the first link starts after "see " at 4 and is 24
  // characters long, giving 28, so the comma is left out.
  EXPECT_EQ(links[0], qMakePair(4, 28));
  EXPECT_EQ(links[1], qMakePair(30, 42));
  EXPECT_EQ(links[2], qMakePair(47, 56));   // the trailing full stop is not part of it
}

TEST_F(FrameFixture, HyperlinksAreMarkedInTheVisibleText) {
  Frame->SetText(QStringLiteral("' docs at http://example.com/x\r\nplain\r\n"));
  Frame->Repaint();
  TSyntaxMemo *e = Frame->ScriptText;
  const int pos = int(Frame->Text().indexOf(QStringLiteral("http")));
  // The link indicator is set inside the link (pos + 3) and unset at position 2, inside the
  // comment's opening text.
  EXPECT_NE(e->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TSyntaxMemo::LinkUnderlineIndicator, pos + 3), 0);
  EXPECT_EQ(e->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TSyntaxMemo::LinkUnderlineIndicator, 2), 0);
}

TEST_F(FrameFixture, ExportsStyledTextAsRtf) {
  Frame->SetLexerByName(QStringLiteral("VB script"));
  Frame->SetText(QString::fromUtf8("Dim x ' {gr\xC3\xBC\xC3\x9F}\\\r\nx = 1\r\n"));
  const QByteArray rtf = ExportToRtf(Frame->ScriptText);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
  EXPECT_TRUE(rtf.trimmed().endsWith('}'));
  // the reserved word is bold in the navy of its style; the comment is italic
  EXPECT_TRUE(rtf.contains("\\red0\\green0\\blue128;"));
  EXPECT_TRUE(rtf.contains("\\b\\i0 Dim"));
  // braces and backslashes escaped, non-ASCII as \u, line breaks as \par
  EXPECT_TRUE(rtf.contains("\\i ' \\{gr\\u252?\\u223?\\}\\\\"));
  // The two line breaks of the text give exactly two \par.
  EXPECT_EQ(rtf.count("\\par"), 2);
  EXPECT_TRUE(rtf.contains("\\red128\\green0\\blue128;"));   // the number's purple
}
