/*
 * Checks the outline tree built from analysed VBScript, JavaScript and HTML-with-scripts text.
 * Each test runs the text through a TSyntAnalysis with Tree, then compares the captions of child
 * nodes with ChildTexts. Where it matters, a test also checks node kind, image index and the
 * StartPos/EndPos range a node covers.
 */
#include <QStringList>
#include "ui/syntax/syntaxtree.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The analysis is local and ends with this call, so the tests read only the returned nodes.
std::unique_ptr<TSyntTreeNode> Tree(int analyzer, const QByteArray &text) {
  TSyntAnalysis a(TSyntAnalyzer::ById(analyzer), text);
  return BuildSyntaxTree(a);
}

// Gives the captions of direct children in order, so one comparison checks both which nodes exist
// and their order; grandchildren are not included.
QStringList ChildTexts(const TSyntTreeNode *n) {
  QStringList r;
  for (const auto &c : n->Children)
    r << c->Text;
  return r;
}

} // namespace

TEST(SyntaxTree, VBScriptSubsAndDims) {
  const QByteArray text = "Dim counter\n"
                          "Function Twice(x)\n  Twice = 2 * x\nEnd Function\n"
                          "Private Sub Main\n  Dim local\n  If x Then Exit Sub\nEnd Sub\n"
                          "Sub Other\nEnd Sub\n";
  // The Function block and the Exit Sub line are there to show what does not create nodes.
  auto root = Tree(saVBScript, text);
  // a Function produces no entry
  ASSERT_EQ(ChildTexts(root.get()), (QStringList{"Variables", "Sub Main", "Sub Other"}));
  // Dim lines at file level are grouped under a first "Variables" node, with image 0 for the group
  // and 4 for each entry.
  const TSyntTreeNode *vars = root->Children[0].get();
  EXPECT_EQ(vars->ImageIndex, 0);
  EXPECT_EQ(ChildTexts(vars), QStringList{"Dim counter"});
  EXPECT_EQ(vars->Children[0]->ImageIndex, 4);
  // The caption is "Sub Main" although the line starts with Private, and the node is marked as a
  // reserved word with image 5.
  const TSyntTreeNode *main = root->Children[1].get();
  EXPECT_EQ(main->ImageIndex, 5);
  EXPECT_EQ(main->NodeKind, TSyntTreeNode::nkReservedWord);
  // the range runs to "End Sub"; "Exit Sub" does not open anything
  EXPECT_EQ(text.mid(main->EndPos - 7, 7), "End Sub");
  // EndPos is one past the last character of "End Sub", since mid(EndPos - 7, 7) reads exactly
  // those seven characters; the next Sub starts after it.
  EXPECT_LT(main->EndPos, root->Children[2]->StartPos);
  // A Dim inside a Sub goes to that Sub's own Variables group, not to the top one.
  ASSERT_EQ(ChildTexts(main), QStringList{"Variables"});
  EXPECT_EQ(ChildTexts(main->Children[0].get()), QStringList{"Dim local"});
}

TEST(SyntaxTree, JavaScriptFunctionsEndAtTheirOwnBrace) {
  const QByteArray text = "function outer(a) {\n  if (a) { b(); }\n  function inner() { }\n}\nfunction last() {}\n";
  auto root = Tree(saJavaScript, text);
  // Only top-level functions sit at the root, and the braces of the if block create no node.
  ASSERT_EQ(ChildTexts(root.get()), (QStringList{"function outer", "function last"}));
  const TSyntTreeNode *outer = root->Children[0].get();
  EXPECT_EQ(ChildTexts(outer), QStringList{"function inner"});
  EXPECT_EQ(text.at(outer->EndPos - 1), '}');
  // EndPos is one past outer's own closing brace, just before "function last", so the braces of
  // the if block and of inner are matched rather than ending outer early.
  EXPECT_EQ(outer->EndPos, text.indexOf("}\nfunction last") + 1);
}

TEST(SyntaxTree, HtmlTagsAttributesAndScripts) {
  const QByteArray text = "<html><body bgcolor=\"white\">\n<p>One<br>two</p>\n"
                          "<script language=\"vbscript\">\nSub Clicked\nEnd Sub\n</script>\n"
                          "<img src=a.gif></body></html>";
  auto root = Tree(saHtmlScripts, text);
  ASSERT_EQ(ChildTexts(root.get()), QStringList{"html"});
  const TSyntTreeNode *html = root->Children[0].get();
  ASSERT_EQ(ChildTexts(html), QStringList{"body"});
  const TSyntTreeNode *body = html->Children[0].get();
  // Attributes become children of their tag, captioned name=value as written and listed before
  // nested tags; text such as One and two yields no node.
  EXPECT_EQ(ChildTexts(body), (QStringList{"bgcolor=\"white\"", "p", "script", "img"}));
  EXPECT_EQ(body->Children[0]->NodeKind, TSyntTreeNode::nkAttribute);
  // br has no end tag yet is listed as p's child, and p still closes at </p>, so script stays a
  // sibling of p.
  EXPECT_EQ(ChildTexts(body->Children[1].get()), QStringList{"br"});
  const TSyntTreeNode *script = body->Children[2].get();
  // The script tag lists its attribute, then the VBScript outline of its body, so the embedded Sub
  // shows up under the tag.
  EXPECT_EQ(ChildTexts(script), (QStringList{"language=\"vbscript\"", "Sub Clicked"}));
  EXPECT_EQ(ChildTexts(body->Children[3].get()), QStringList{"src=a.gif"});
}
