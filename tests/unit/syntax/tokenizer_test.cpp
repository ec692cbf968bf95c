/*
 * Exercises the tokenizers behind each analyzer: their registry data, how each language splits
 * text into typed and styled tokens, and how the HTML-with-scripts analyzer hands embedded blocks
 * to the VBScript, JavaScript, PHP and CSS analyzers. Most tests go through TSyntAnalysis, which
 * tokenizes the whole text and gives access to tokens by index or position. Two tests call
 * Tokenize directly on a range, passing each call the state integer returned by the one before,
 * the way an editor recolours line by line.
 */
#include <QStringList>
#include "ui/syntax/htmlanalyzer.h"
#include "ui/syntax/syntanalysis.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Snapshot of one token's text, type and style name, so whole token lists can be compared after
// the analysis is gone.
struct Tok {
  QString Text;
  int Type;
  QString Style;
};

// Tokenizes the whole text and copies every token in order.
std::vector<Tok> Lex(int analyzer, const char *text) {
  TSyntAnalysis a(TSyntAnalyzer::ById(analyzer), QByteArray(text));
  std::vector<Tok> r;
  for (int i = 0; i < a.Count(); ++i)
    r.push_back({a.TokenText(i), a.TokenType(i), a.TokenStyleName(i)});
  return r;
}

QStringList Texts(const std::vector<Tok> &toks) {
  QStringList r;
  for (const auto &t : toks)
    r << t.Text;
  return r;
}

} // namespace

TEST(Analyzers, NamesExtensionsAndLineComments) {
  struct Case { int Id; const char *Name; const char *Ext; const char *Comment; };
  const Case cases[] = {{saVBScript, "VB script", "vb vbs", "'"},
                        {saJavaScript, "Java Script", "js", "//"},
                        {saHtml, "HTML documents", "htm html", ""},
                        {saHtmlScripts, "HTML with scripts", "htm html", ""}};
  for (const auto &c : cases) {
    const TSyntAnalyzer *a = TSyntAnalyzer::ById(c.Id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->LexerName(), QString::fromLatin1(c.Name));
    EXPECT_EQ(a->Extensions(), QString::fromLatin1(c.Ext));
    EXPECT_EQ(a->LineComment(), QString::fromLatin1(c.Comment));
    // The lookup uses the upper-cased name, so ByLexerName must ignore case and return the same
    // registry object as ById.
    EXPECT_EQ(TSyntAnalyzer::ByLexerName(QString::fromLatin1(c.Name).toUpper()), a);
  }
  // An unknown name yields nullptr rather than some other analyzer.
  EXPECT_EQ(TSyntAnalyzer::ByLexerName("Perl"), nullptr);
}

TEST(VBScriptTokenizer, TypesStylesAndRules) {
  // One line covers every VBScript literal kind: ':' as a statement separator, &H hex, a date
  // between '#' signs, and a doubled quote inside a string, which must not end it.
  const auto toks = Lex(saVBScript, "Dim x : x = obj.Items(1) + 2.5 + &HFF ' note\nIf #1/2/2000# Then s = \"a\"\"b\"");
  const QStringList expected = {"Dim", "x", ":", "x", "=", "obj", ".", "Items", "(", "1", ")", "+", "2.5", "+", "&HFF", "' note",
                                "If", "#1/2/2000#", "Then", "s", "=", "\"a\"\"b\""};
  ASSERT_EQ(Texts(toks), expected);
  // Keywords keep ttIdentifier as their type and differ only by style name, so code telling
  // keywords from names must look at the style.
  EXPECT_EQ(toks[0].Type, ttIdentifier);
  EXPECT_EQ(toks[0].Style, "Reserved word");
  EXPECT_EQ(toks[1].Style, "Identifier");
  EXPECT_EQ(toks[2].Type, ttSymbol);
  EXPECT_EQ(toks[9].Type, ttIntegerConst);
  EXPECT_EQ(toks[12].Type, ttFloatConst);
  EXPECT_EQ(toks[14].Type, ttHexConst);
  EXPECT_EQ(toks[15].Type, ttComment);
  EXPECT_EQ(toks[17].Type, ttDateConst);
  EXPECT_EQ(toks[21].Type, ttString);
}

TEST(VBScriptTokenizer, RemCommentAndCaseInsensitiveKeywords) {
  // REM starts a comment only as a whole word, so "remark" stays an identifier; keyword matching
  // ignores case, as "END" shows.
  const auto toks = Lex(saVBScript, "REM all of this\nremark = 1\nEND SUB");
  ASSERT_EQ(Texts(toks), (QStringList{"REM all of this", "remark", "=", "1", "END", "SUB"}));
  EXPECT_EQ(toks[0].Type, ttComment);
  EXPECT_EQ(toks[1].Style, "Identifier");
  EXPECT_EQ(toks[4].Style, "Reserved word");
}

TEST(VBScriptTokenizer, RuleNames) {
  // TokenRuleName reports the rule that matched each token, apart from its display style.
  TSyntAnalysis a(TSyntAnalyzer::ById(saVBScript), "x = \"s\" ' c");
  ASSERT_EQ(a.Count(), 4);
  EXPECT_EQ(a.TokenRuleName(0), "Identifier");
  EXPECT_EQ(a.TokenRuleName(1), "Symbol");
  EXPECT_EQ(a.TokenRuleName(2), "String");
  EXPECT_EQ(a.TokenRuleName(3), "Comment");
}

TEST(JavaScriptTokenizer, TypesAndComments) {
  // Covers hex, a block comment that spans a newline and stays one token, both quote styles, and a
  // regular expression literal with an escaped slash.
  const auto toks = Lex(saJavaScript, "var a = b[0x1F] / 2.0; /* multi\nline */ s = 'c' + \"d\"; // end\nr = /a\\/b/g;");
  const QStringList expected = {"var", "a", "=", "b", "[", "0x1F", "]", "/", "2.0", ";", "/* multi\nline */",
                                "s", "=", "'c'", "+", "\"d\"", ";", "// end", "r", "=", "/a\\/b/g", ";"};
  ASSERT_EQ(Texts(toks), expected);
  EXPECT_EQ(toks[0].Style, "Reserved word");
  EXPECT_EQ(toks[5].Type, ttHexConst);
  EXPECT_EQ(toks[7].Type, ttSymbol);   // a division after "]"
  EXPECT_EQ(toks[8].Type, ttFloatConst);
  EXPECT_EQ(toks[10].Type, ttComment);
  EXPECT_EQ(toks[13].Type, ttString);
  // The same '/' character is division after ']' at index 7 but starts a regular expression after
  // '='.
  EXPECT_EQ(toks[20].Type, ttRegExp);
}

TEST(JavaScriptTokenizer, ResumesBlockCommentFromLineState) {
  // colouring restarts at each line with the state of the line before
  const TSyntAnalyzer *js = TSyntAnalyzer::ById(saJavaScript);
  const QByteArray text = "a /* one\ntwo */ b";
  TSynTokenSink sink;
  const int state = js->Tokenize(text.constData(), 0, 8, 4, sink);
  EXPECT_NE(state & 3, 0);
  js->Tokenize(text.constData(), 9, int(text.size()), state, sink);
  ASSERT_EQ(sink.Tokens.size(), 4u);
  EXPECT_EQ(sink.Tokens[2].TokenType, ttComment);
  EXPECT_EQ(QByteArray(text.constData() + sink.Tokens[2].StartPos, sink.Tokens[2].EndPos - sink.Tokens[2].StartPos), "two */");
  EXPECT_EQ(sink.Tokens[3].TokenType, ttIdentifier);
}

TEST(HtmlTokenizer, TagsAttributesEntitiesAndComments) {
  // The doctype and the <!-- --> comment each come out as one token. A tag is split into '<' or
  // '</', name, attribute names, '=', values and '>'; quoted and unquoted values are both strings.
  const auto toks = Lex(saHtml, "<!DOCTYPE html><A HREF=\"x.htm\" id=a1>Tom &amp; Jerry</A><!-- c -->");
  const QStringList expected = {"<!DOCTYPE html>", "<", "A", "HREF", "=", "\"x.htm\"", "id", "=", "a1", ">",
                                "Tom", "&amp;", "Jerry", "</", "A", ">", "<!-- c -->"};
  ASSERT_EQ(Texts(toks), expected);
  EXPECT_EQ(toks[2].Type, ttTagName);
  EXPECT_EQ(toks[3].Type, ttAttributeName);
  EXPECT_EQ(toks[5].Type, ttString);
  EXPECT_EQ(toks[8].Type, ttString);
  EXPECT_EQ(toks[11].Type, ttEntity);
  EXPECT_EQ(toks[16].Type, ttComment);
}

TEST(HtmlTokenizer, PlainHtmlKeepsScriptsAsRawText) {
  // Plain HTML does not tokenize script content: everything between the script tags, including the
  // '<' in it, is one token.
  const auto toks = Lex(saHtml, "<script>if (a < b) x();</script>");
  ASSERT_EQ(Texts(toks), (QStringList{"<", "script", ">", "if (a < b) x();", "</", "script", ">"}));
}

namespace {
// Shared page with a VBScript block wrapped in an HTML comment, typed and untyped JavaScript
// blocks, a style block, and ASP and PHP inline blocks; tag names appear in both cases.
const char *const Page =
    "<html><head>\n"
    "<SCRIPT LANGUAGE=\"VBScript\">\n"
    "<!--\n"
    "Sub Hello\n"
    "  MsgBox msg\n"
    "End Sub\n"
    "-->\n"
    "</SCRIPT>\n"
    "<script type=\"text/javascript\">function go(a) { return a.b; }</script>\n"
    "<script>var d = 1;</script>\n"
    "<style>body { color: red; }</style>\n"
    "</head><body><% Response.Write x %><?php echo $y; ?></body></html>\n";

// Returns the first index of needle at or after from, or -1 when it is absent.
int PosOf(const QByteArray &text, const char *needle, int from = 0) { return int(text.indexOf(needle, from)); }
} // namespace

TEST(HtmlWithScripts, AnalyzerAtPosition) {
  const QByteArray text(Page);
  TSyntAnalysis a(TSyntAnalyzer::ById(saHtmlScripts), text);
  struct Case { const char *Needle; const char *Extensions; };
  // The LANGUAGE attribute and the <% %> block stay with the page, so they expect the HTML
  // extensions, while script and style bodies map to their own analyzers.
  const Case cases[] = {
      {"<html>", "htm html"},         {"LANGUAGE", "htm html"},   {"MsgBox", "vb vbs"},
      {"msg\n", "vb vbs"},            {"Hello", "vb vbs"},        {"function go", "js"},
      {"a.b", "js"},                  {"var d", "js"},            {"color", "css"},
      {"Response", "htm html"},       {"echo", "php"},            {"<body>", "htm html"},
  };
  for (const auto &c : cases) {
    const int pos = PosOf(text, c.Needle);
    ASSERT_GE(pos, 0) << c.Needle;
    const TSyntAnalyzer *an = a.AnalyzerAt(pos + 1);
    ASSERT_NE(an, nullptr) << c.Needle;
    EXPECT_EQ(an->Extensions(), QString::fromLatin1(c.Extensions)) << c.Needle;
  }
}

TEST(HtmlWithScripts, EmbeddedTokensComeFromTheSubAnalyzers) {
  const QByteArray text(Page);
  TSyntAnalysis a(TSyntAnalyzer::ById(saHtmlScripts), text);
  const int subTok = a.TokenAtPos(PosOf(text, "Sub Hello"));
  ASSERT_GE(subTok, 0);
  // Tokens inside a block keep the style and analyzer id of the sub-analyzer, recorded in
  // Token().Analyzer.
  EXPECT_EQ(a.TokenText(subTok), "Sub");
  EXPECT_EQ(a.TokenStyleName(subTok), "Reserved word");
  EXPECT_EQ(a.Token(subTok).Analyzer, saVBScript);
  // the opening comment marker belongs to the page, not to the script
  const int marker = a.TokenAtPos(PosOf(text, "<!--"));
  ASSERT_GE(marker, 0);
  EXPECT_EQ(a.TokenText(marker), "<!--");
  EXPECT_EQ(a.TokenType(marker), ttComment);
  // the script ends at its end tag, which is a tag of the page again
  const int endTag = a.TokenAtPos(PosOf(text, "SCRIPT>\n<script") );
  ASSERT_GE(endTag, 0);
  EXPECT_EQ(a.TokenType(endTag), ttTagName);
  const int ret = a.TokenAtPos(PosOf(text, "return"));
  EXPECT_EQ(a.TokenStyleName(ret), "Reserved word");
  EXPECT_EQ(a.Token(ret).Analyzer, saJavaScript);
  const int php = a.TokenAtPos(PosOf(text, "$y"));
  EXPECT_EQ(a.TokenText(php), "$y");
  EXPECT_EQ(a.Token(php).Analyzer, saPhp);
}

TEST(HtmlWithScripts, BlockKindsFollowWhatTheStartTagMentions) {
  struct Case { const char *Page; const char *Needle; int Analyzer; };
  // The block language is taken from the type or language attribute, whatever its quoting, case or
  // line breaks, and PHP can come from an attribute or from a <?= block.
  const Case cases[] = {
      {"<script type='text/vbscript'>x</script>", "x<", saVBScript},
      {"<script\n language=\"JavaScript\">x</script>", "x<", saJavaScript},
      {"<script language=JScript>x</script>", "x<", saJavaScript},      // Default_Script
      {"<script language=\"php\">$x</script>", "$x", saPhp},
      {"<?= $x ?>", "$x", saPhp},
      {"<style type=text/css>x</style>", "x<", saCss},
  };
  for (const auto &c : cases) {
    const QByteArray text(c.Page);
    TSyntAnalysis a(TSyntAnalyzer::ById(saHtmlScripts), text);
    const TSyntAnalyzer *an = a.AnalyzerAt(PosOf(text, c.Needle));
    ASSERT_NE(an, nullptr) << c.Page;
    EXPECT_EQ(an->Id(), c.Analyzer) << c.Page;
  }
  // BlockName gives the display name of a block kind.
  EXPECT_EQ(THtmlAnalyzer::BlockName(THtmlAnalyzer::bkDefaultScript), "Default_Script");
  EXPECT_EQ(THtmlAnalyzer::BlockName(THtmlAnalyzer::bkPhp2), "PHP 2");
}

TEST(HtmlWithScripts, LineByLineColouringMatchesWholeText) {
  // The editor restarts at every line with the stored state; the tokens must come out the same.
  const QByteArray text(Page);
  const TSyntAnalyzer *an = TSyntAnalyzer::ById(saHtmlScripts);
  TSyntAnalysis whole(an, text);
  TSynTokenSink lines;
  int state = 0;
  int start = 0;
  while (start < text.size()) {
    int end = int(text.indexOf('\n', start));
    // end is one past the newline, so each line includes its newline; a last line without one ends
    // at the text size.
    end = end < 0 ? int(text.size()) : end + 1;
    // Each call gets the state left by the previous line, which has to carry over whichever
    // embedded block is still open.
    state = an->Tokenize(text.constData(), start, end, state, lines);
    start = end;
  }
  // Requires the same count, and for each token the same start and type, as tokenizing in one go.
  ASSERT_EQ(lines.Tokens.size(), size_t(whole.Count()));
  for (int i = 0; i < whole.Count(); ++i) {
    EXPECT_EQ(lines.Tokens[size_t(i)].StartPos, whole.Token(i).StartPos) << i;
    EXPECT_EQ(lines.Tokens[size_t(i)].TokenType, whole.Token(i).TokenType) << i;
  }
}

TEST(Tokenizers, HostileInputNeverRunsAway) {
  // unterminated constructs at the end of the text
  const char *const texts[] = {"\"abc", "/* open", "<a href=\"x", "<!-- c", "<script>var", "<%", "<?php", "&", "<", "#1/2", "[x", "`t"};
  // Runs every analyzer id from 0 to saAnalyzerCount - 1 over every text.
  for (int id = 0; id < saAnalyzerCount; ++id)
    for (const char *t : texts) {
      TSyntAnalysis a(TSyntAnalyzer::ById(id), QByteArray(t));
      int last = 0;
      for (int i = 0; i < a.Count(); ++i) {
        // Tokens must not go backwards or overlap, each must be non-empty, and none may run past
        // the text; a tokenizer that loses its place on an unterminated construct fails one of
        // these.
        EXPECT_GE(a.Token(i).StartPos, last);
        EXPECT_GT(a.Token(i).EndPos, a.Token(i).StartPos);
        EXPECT_LE(a.Token(i).EndPos, int(qstrlen(t)));
        last = a.Token(i).EndPos;
      }
    }
}
