#pragma once
// The outline the code explorer shows: the entries that the block rules of the own analyzers
// produce from a token list.
//   VB script: "sub" not preceded by "end" (or "exit") and the name after it, image 5, a reserved
//     word entry whose range ends at "end sub"; "dim" followed by a name, image 4, gathered under
//     a group node "Variables" (image 0). A VBScript Function produces no entry.
//   Java Script: "function" and the token after it; the range ends at the closing brace of the
//     function's own block.
//   HTML: every opening tag up to its matching closing tag (simple tags such as br, hr, image,
//     img and link are leaves), and each name=value attribute inside a tag.
// Script blocks of an HTML page nest under their <script> tag entry.

#include "ui/syntax/syntanalysis.h"

#include <memory>
#include <vector>

struct TSyntTreeNode {
  enum Kind { nkRoot, nkReservedWord, nkGroup, nkTag, nkAttribute, nkFunction };
  Kind NodeKind = nkRoot;
  QString Text;
  int ImageIndex = -1;
  int StartPos = 0;   // byte positions in the analysed text
  int EndPos = 0;
  std::vector<std::unique_ptr<TSyntTreeNode>> Children;

  TSyntTreeNode *AddChild(Kind kind, const QString &text, int image, int start, int end);
  // The first child with this text, or none.
  TSyntTreeNode *FindChild(const QString &text) const;
};

// Image indices the entries carry.
enum : int { siGroup = 0, siTag = 1, siAttribute = 2, siFunction = 3, siVariable = 4, siSub = 5 };

std::unique_ptr<TSyntTreeNode> BuildSyntaxTree(const TSyntAnalysis &analysis);
