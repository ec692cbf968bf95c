/*
 * Holds the pieces shared by the analyzers: style display names, rule-name lookup, and a registry
 * that builds one static instance of each analyzer on first use and returns it by id. It also has
 * case-insensitive match and search helpers and a keyword set bucketed by first letter. HTML's
 * BlockAnalyzer reaches embedded analyzers through ById, and the tokenizers rely on SynMatchesAt
 * and SynFind for markers and tag names.
 */
#include "ui/syntax/syntanalyzer.h"

#include "ui/syntax/clikeanalyzer.h"
#include "ui/syntax/cssanalyzer.h"
#include "ui/syntax/htmlanalyzer.h"
#include "ui/syntax/vbscriptanalyzer.h"

#include <cstring>

// The names are indexed by style value; an out-of-range style yields an empty string.
QString SynStyleName(int style) {
  static const char *const names[ssStyleCount] = {
      "Default", "Comment", "Identifier", "Symbol", "String", "Number", "Reserved word", "Tag",
      "Attribute", "Attribute value", "Entity", "Directive", "Regular expression", "Date",
      "Variable", "Server block", "Text"};
  if (style < 0 || style >= ssStyleCount)
    return QString();
  return QString::fromLatin1(names[style]);
}

QString TSyntAnalyzer::RuleName(int rule) const {
  if (rule < 0 || rule >= int(FRules.size()))
    return QString();
  return QString::fromLatin1(FRules[rule].DisplayName);
}

// Function-local statics are built on the first call and then shared by every caller for the
// program's lifetime. An unknown id returns null.
const TSyntAnalyzer *TSyntAnalyzer::ById(int id) {
  static const TVBScriptAnalyzer vb;
  static const TCLikeAnalyzer js(TCLikeAnalyzer::JavaScript);
  static const THtmlAnalyzer html(false);
  static const THtmlAnalyzer htmlScripts(true);
  static const TCssAnalyzer css;
  static const TCLikeAnalyzer php(TCLikeAnalyzer::Php);
  switch (id) {
  case saVBScript: return &vb;
  case saJavaScript: return &js;
  case saHtml: return &html;
  case saHtmlScripts: return &htmlScripts;
  case saCss: return &css;
  case saPhp: return &php;
  default: return nullptr;
  }
}

// Only these four ids are searched, comparing names without case, so the CSS and PHP analyzers are
// never found by name.
const TSyntAnalyzer *TSyntAnalyzer::ByLexerName(const QString &name) {
  // Only the main analyzers serve lexers of their own; the embedded ones live inside HTML.
  for (int id : {saVBScript, saJavaScript, saHtml, saHtmlScripts}) {
    const TSyntAnalyzer *a = ById(id);
    if (a->LexerName().compare(name, Qt::CaseInsensitive) == 0)
      return a;
  }
  return nullptr;
}

// Folds only ASCII capitals in the text, so lowerWord must be lowercase. It returns false when the
// text ends before the word does.
bool SynMatchesAt(const char *text, int pos, int end, const char *lowerWord) {
  for (int i = 0; lowerWord[i]; ++i) {
    if (pos + i >= end)
      return false;
    char c = text[pos + i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != lowerWord[i])
      return false;
  }
  return true;
}

// The first character is compared in both cases as a quick filter before the full match. For
// "</script", '<' has no capital, so firstUpper equals first. Returns the match position or -1.
int SynFind(const char *text, int pos, int end, const char *lowerWord) {
  const char first = lowerWord[0];
  const char firstUpper = (first >= 'a' && first <= 'z') ? char(first - 'a' + 'A') : first;
  for (int i = pos; i < end; ++i) {
    if ((text[i] == first || text[i] == firstUpper) && SynMatchesAt(text, i, end, lowerWord))
      return i;
  }
  return -1;
}

namespace {
// Letters in either case map to 0-25; any other first character, such as '_' or '$', goes to
// bucket 26.
int BucketOf(char c) {
  if (c >= 'A' && c <= 'Z')
    c = char(c - 'A' + 'a');
  return (c >= 'a' && c <= 'z') ? c - 'a' : 26;
}
} // namespace

// Words are bucketed by their first character. For a case-ignoring set they must be given in
// lowercase, because matching folds only the text.
TSynKeywordSet::TSynKeywordSet(std::initializer_list<const char *> lowerWords, bool ignoreCase) : FIgnoreCase(ignoreCase) {
  for (const char *w : lowerWords)
    FBuckets[BucketOf(w[0])].push_back(TEntry{w, int(std::strlen(w))});
}

// Only entries of the same length in the first character's bucket are compared. A case-sensitive
// set uses memcmp, so the text must match exactly. An empty range is never contained.
bool TSynKeywordSet::Contains(const char *text, int start, int end) const {
  const int len = end - start;
  if (len <= 0)
    return false;
  for (const TEntry &e : FBuckets[BucketOf(text[start])]) {
    if (e.Length != len)
      continue;
    if (FIgnoreCase ? SynMatchesAt(text, start, end, e.Word) : std::memcmp(text + start, e.Word, size_t(len)) == 0)
      return true;
  }
  return false;
}
