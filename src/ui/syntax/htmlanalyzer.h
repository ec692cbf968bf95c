#pragma once
#include "ui/syntax/syntanalyzer.h"

// "HTML documents" and "HTML with scripts". The second is the first plus embedded blocks, each
// handed to its own analyzer:
//   "Style sheet"    <style ...> to </style>
//   "VB script"      <script ...vbscript...> (optionally followed by <!--) to </script>
//   "Java script"    <script ...javascript...> to </script>
//   "Default_Script" any other <script> to </script>, analysed as Java Script
//   "ASP"            <% to %>, no analyzer of its own
//   "PHP"            <script ...php...> to </script>
//   "PHP 2"          <? or <?php to ?>
// Tags are matched ignoring case. Plain "HTML documents" skips script and style contents as raw text.
class THtmlAnalyzer : public TSyntAnalyzer {
public:
  explicit THtmlAnalyzer(bool withScripts);
  QString LexerName() const override;
  QString Extensions() const override { return QStringLiteral("htm html"); }
  int Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const override;

  enum Rule { rText, rComment, rCommentMarker, rDirective, rTagDelimiter, rTagName, rAttrName,
              rAttrValue, rSymbol, rEntity, rServerDelimiter, rServerScript, rScriptText, rUnknown };

  // Embedded block kinds, in the order of the sub-lexer table.
  enum BlockKind { bkNone = 0, bkStyle, bkVBScript, bkJavaScript, bkDefaultScript, bkAsp, bkPhp, bkPhp2 };
  static QString BlockName(int kind);
  // The analyzer that handles a block kind; none for ASP.
  static const TSyntAnalyzer *BlockAnalyzer(int kind);
  // True for the tags that open a collapsible block and need a closing tag.
  static bool IsFoldTag(const char *text, int start, int end);

private:
  int RunBlock(const char *text, int &i, int end, int state, TSynTokenSink &out) const;
  bool FWithScripts;
};
