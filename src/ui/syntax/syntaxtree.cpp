/*
 * Builds the code explorer outline by walking an analysed token list once, in text order, and
 * handing each token to a VBScript, JavaScript or HTML handler chosen by the analyzer that
 * produced it. The handlers share one stack of open entries. An opening construct adds a node
 * under the innermost open entry (or the root) and pushes it. The matching closing token pops down
 * to that entry and sets its end position. Entries still open when the tokens run out, and the
 * root, end at the end of the text. JavaScript brace depth and the tag whose start is being read
 * carry over from token to token.
 */
#include "ui/syntax/syntaxtree.h"

#include "ui/syntax/htmlanalyzer.h"

// The new node is owned by Children. The returned pointer stays valid while this node lives,
// because the vector holds unique_ptrs and reallocation never moves the nodes themselves.
TSyntTreeNode *TSyntTreeNode::AddChild(Kind kind, const QString &text, int image, int start, int end) {
  auto node = std::make_unique<TSyntTreeNode>();
  node->NodeKind = kind;
  node->Text = text;
  node->ImageIndex = image;
  node->StartPos = start;
  node->EndPos = end;
  Children.push_back(std::move(node));
  return Children.back().get();
}

// Linear search; with duplicate texts the earliest added child wins.
TSyntTreeNode *TSyntTreeNode::FindChild(const QString &text) const {
  for (const auto &c : Children)
    if (c->Text == text)
      return c.get();
  return nullptr;
}

namespace {

enum OpenKind { okVBSub, okJsFunction, okTag };

// One open entry on the builder's stack; Node is owned by the tree, not by the stack.
struct TOpen {
  TSyntTreeNode *Node;
  OpenKind Kind;
  QString TagName;     // lower case, for tags
  int BodyDepth = -1;  // brace depth of a JS function's own block, once its "{" is seen
};

// Tags that have no closing tag; they become leaves and are never pushed. The comparison is exact,
// so callers pass the name already lowered.
bool IsSimpleTag(const QString &lowerName) {
  static const char *const simple[] = {"br", "hr", "image", "img", "link", "meta", "input", "base", "area",
                                       "col", "param", "source", "embed", "wbr", "track"};
  for (const char *s : simple)
    if (lowerName == QLatin1String(s))
      return true;
  return false;
}

class TTreeBuilder {
public:
  explicit TTreeBuilder(const TSyntAnalysis &a) : A(a), Root(std::make_unique<TSyntTreeNode>()) {}

  // Tokens of any other analyzer (CSS, PHP) are skipped, so they add no entries.
  std::unique_ptr<TSyntTreeNode> Run() {
    for (int i = 0; i < A.Count(); ++i) {
      const TSynToken &t = A.Token(i);
      switch (t.Analyzer) {
      case saVBScript: VBToken(i); break;
      case saJavaScript: JsToken(i); break;
      case saHtml:
      case saHtmlScripts: HtmlToken(i); break;
      default: break;
      }
    }
    const int textEnd = int(A.Text().size());
    // Unclosed entries (a sub without "end sub", a tag never closed) extend to the end of the
    // text.
    while (!Stack.empty()) {
      Stack.back().Node->EndPos = textEnd;
      Stack.pop_back();
    }
    Root->EndPos = textEnd;
    return std::move(Root);
  }

private:
  // New entries nest under the innermost open entry, or under the root when nothing is open.
  TSyntTreeNode *Parent() const { return Stack.empty() ? Root.get() : Stack.back().Node; }
  QString Lower(int i) const { return A.TokenText(i).toLower(); }
  // The bounds check lets callers pass i - 1 or i + 1 at the list's edges. The style check keeps a
  // non-reserved identifier spelled "sub" or "end" from counting.
  bool IsWord(int i, uint8_t analyzer, const char *lower) const {
    return i >= 0 && i < A.Count() && A.Token(i).Analyzer == analyzer && A.Token(i).Style == ssReservedWord && Lower(i) == QLatin1String(lower);
  }
  // Closes open entries down to and including the innermost one that matches.
  template <class Pred> bool CloseTo(Pred match, int endPos) {
    // Searches from innermost outward; with no match nothing is closed and false is returned.
    // Example: stack [div, ul, li] and "</ul>" closes li and ul, leaving div.
    for (int k = int(Stack.size()) - 1; k >= 0; --k) {
      if (match(Stack[size_t(k)])) {
        while (int(Stack.size()) > k) {
          Stack.back().Node->EndPos = endPos;
          Stack.pop_back();
        }
        return true;
      }
    }
    return false;
  }

  void VBToken(int i) {
    const TSynToken &t = A.Token(i);
    if (t.Style != ssReservedWord)
      return;
    if (IsWord(i, saVBScript, "sub")) {
      // "end sub" also closes anything still open inside the sub.
      if (IsWord(i - 1, saVBScript, "end")) {
        CloseTo([](const TOpen &o) { return o.Kind == okVBSub; }, t.EndPos);
        return;
      }
      // "exit sub" inside a body must not start a new entry.
      if (IsWord(i - 1, saVBScript, "exit"))
        return;
      // A "sub" with no identifier after it adds nothing.
      if (i + 1 < A.Count() && A.Token(i + 1).TokenType == ttIdentifier) {
        TSyntTreeNode *n = Parent()->AddChild(TSyntTreeNode::nkReservedWord, A.TokenText(i) + QLatin1Char(' ') + A.TokenText(i + 1), siSub,
                                              t.StartPos, A.Token(i + 1).EndPos);
        Stack.push_back(TOpen{n, okVBSub, QString()});
      }
    } else if (IsWord(i, saVBScript, "dim")) {
      if (i + 1 < A.Count() && A.Token(i + 1).TokenType == ttIdentifier && A.Token(i + 1).Style != ssReservedWord) {
        TSyntTreeNode *parent = Parent();
        TSyntTreeNode *group = nullptr;
        // The last group child is reused, so all dims under one parent share a single "Variables"
        // group.
        for (const auto &c : parent->Children)
          if (c->NodeKind == TSyntTreeNode::nkGroup)
            group = c.get();
        if (!group)
          group = parent->AddChild(TSyntTreeNode::nkGroup, QStringLiteral("Variables"), siGroup, t.StartPos, t.StartPos);
        group->AddChild(TSyntTreeNode::nkReservedWord, A.TokenText(i) + QLatin1Char(' ') + A.TokenText(i + 1), siVariable,
                        t.StartPos, A.Token(i + 1).EndPos);
        group->EndPos = A.Token(i + 1).EndPos;
      }
    }
  }

  void JsToken(int i) {
    const TSynToken &t = A.Token(i);
    if (t.TokenType == ttSymbol) {
      const QString s = A.TokenText(i);
      if (s == QLatin1String("{")) {
        // Only the first "{" after "function" fixes the body depth. Example: at depth 0, "function
        // f(){ if(x){} }": the first "{" sets BodyDepth 0 and depth 1. The inner braces go to 2
        // and back to 1. The final "}" returns depth to 0 and closes f.
        if (!Stack.empty() && Stack.back().Kind == okJsFunction && Stack.back().BodyDepth < 0)
          Stack.back().BodyDepth = BraceDepth;
        ++BraceDepth;
      } else if (s == QLatin1String("}")) {
        // Clamped so a stray "}" cannot drive the depth below zero.
        if (BraceDepth > 0)
          --BraceDepth;
        const int depth = BraceDepth;
        if (!Stack.empty() && Stack.back().Kind == okJsFunction && Stack.back().BodyDepth == depth) {
          Stack.back().Node->EndPos = t.EndPos;
          Stack.pop_back();
        }
      }
      return;
    }
    // Whatever token follows "function" is appended to the entry text and range; the body depth is
    // set later, at the first "{".
    if (IsWord(i, saJavaScript, "function")) {
      QString text = A.TokenText(i);
      int end = t.EndPos;
      if (i + 1 < A.Count()) {
        text += QLatin1Char(' ') + A.TokenText(i + 1);
        end = A.Token(i + 1).EndPos;
      }
      TSyntTreeNode *n = Parent()->AddChild(TSyntTreeNode::nkFunction, text, siFunction, t.StartPos, end);
      Stack.push_back(TOpen{n, okJsFunction, QString()});
    }
  }

  void HtmlToken(int i) {
    const TSynToken &t = A.Token(i);
    if (t.Rule == THtmlAnalyzer::rTagName) {
      // The token before a tag name is its delimiter, "<" or "</".
      const QString delim = i > 0 ? A.TokenText(i - 1) : QString();
      const QString name = A.TokenText(i).toLower();
      if (delim == QLatin1String("</")) {
        // The range ends one byte past the name, which takes in a ">" directly after it.
        CloseTo([&](const TOpen &o) { return o.Kind == okTag && o.TagName == name; }, t.EndPos + 1);
        InStartTag = nullptr;
        return;
      }
      // The entry starts at the delimiter token, so its range includes the "<".
      TSyntTreeNode *n = Parent()->AddChild(TSyntTreeNode::nkTag, A.TokenText(i), siTag, A.Token(i - 1 >= 0 ? i - 1 : i).StartPos, t.EndPos);
      // Attributes attach to this entry until the start tag's ">" or "/>" arrives.
      InStartTag = n;
      if (!IsSimpleTag(name))
        Stack.push_back(TOpen{n, okTag, name});
      return;
    }
    if (t.Rule == THtmlAnalyzer::rTagDelimiter) {
      const QString s = A.TokenText(i);
      // A self-closed tag is popped only while it is still the innermost open entry.
      if (s == QLatin1String("/>") && InStartTag && !Stack.empty() && Stack.back().Node == InStartTag) {
        Stack.back().Node->EndPos = t.EndPos;
        Stack.pop_back();
      }
      if (s == QLatin1String(">") || s == QLatin1String("/>"))
        InStartTag = nullptr;
      return;
    }
    // An attribute entry needs name, "=" and value as three consecutive tokens, the value from the
    // same analyzer as the name.
    if (t.Rule == THtmlAnalyzer::rAttrName && InStartTag && i + 2 < A.Count() && A.TokenText(i + 1) == QLatin1String("=") &&
        A.Token(i + 2).Rule == THtmlAnalyzer::rAttrValue && A.Token(i + 2).Analyzer == t.Analyzer) {
      InStartTag->AddChild(TSyntTreeNode::nkAttribute, A.TokenText(i) + QLatin1Char('=') + A.TokenText(i + 2), siAttribute, t.StartPos,
                           A.Token(i + 2).EndPos);
    }
  }

  // Referenced, not copied; the analysis must outlive the builder.
  const TSyntAnalysis &A;
  // Moved out by Run, so each builder runs once.
  std::unique_ptr<TSyntTreeNode> Root;
  std::vector<TOpen> Stack;
  TSyntTreeNode *InStartTag = nullptr;
  // One counter shared by every JavaScript block the token list contains.
  int BraceDepth = 0;
};

} // namespace

// The builder is a temporary; node positions refer to the analysis's text.
std::unique_ptr<TSyntTreeNode> BuildSyntaxTree(const TSyntAnalysis &analysis) {
  return TTreeBuilder(analysis).Run();
}
