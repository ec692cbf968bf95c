#pragma once
// Base of the debugger's own syntax analyzers ("VB script", "Java Script", "HTML documents",
// "HTML with scripts" and the embedded ones). An analyzer is a stateless singleton; everything
// it needs to resume in the middle of a text is packed into one integer state, so the editor
// can restart colouring at any line from the state stored for the line before it.

#include "ui/syntax/syntoken.h"

#include <QString>
#include <vector>

enum TSynAnalyzerId : uint8_t {
  saVBScript = 0,
  saJavaScript = 1,
  saHtml = 2,
  saHtmlScripts = 3,
  saCss = 4,
  saPhp = 5,
  saAnalyzerCount
};

// The state fits in 16 bits; the editor keeps the fold depth in the upper half of its line state.
constexpr int SynStateMask = 0xFFFF;

class TSyntAnalyzer {
public:
  struct TRule {
    const char *DisplayName;
    int16_t TokenType;
    uint8_t Style;
  };

  virtual ~TSyntAnalyzer() = default;

  uint8_t Id() const { return FId; }
  virtual QString LexerName() const = 0;
  // Extensions as one blank-separated list ("vb vbs").
  virtual QString Extensions() const = 0;
  virtual QString LineComment() const { return {}; }
  // The state a text starts in.
  virtual int InitialState() const { return 0; }
  const std::vector<TRule> &Rules() const { return FRules; }
  QString RuleName(int rule) const;

  // Tokenizes text[pos, end) starting in `state` and appends the tokens to `out`; returns the
  // state at `end`. `end` must lie at a line end (or the end of the text) except for embedded
  // use, where it is the start of the block's end marker.
  virtual int Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const = 0;

  static const TSyntAnalyzer *ById(int id);
  // The own analyzer that serves the lexer name (compared ignoring case), or none.
  static const TSyntAnalyzer *ByLexerName(const QString &name);

protected:
  TSyntAnalyzer(uint8_t id, std::vector<TRule> rules) : FId(id), FRules(std::move(rules)) {}
  void Emit(TSynTokenSink &out, int start, int end, int rule, int fold = 0) const {
    const TRule &r = FRules[rule];
    out.Tokens.push_back(TSynToken{start, end, r.TokenType, r.Style, uint8_t(rule), FId, int8_t(fold)});
  }

private:
  uint8_t FId;
  std::vector<TRule> FRules;
};

// Character classes shared by the tokenizers (bytes >= 0x80 count as letters so UTF-8 names stay whole).
inline bool SynIsIdentStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
inline bool SynIsIdentChar(unsigned char c) { return SynIsIdentStart(c) || (c >= '0' && c <= '9'); }
inline bool SynIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool SynIsHexDigit(unsigned char c) { return SynIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool SynIsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// A keyword list looked up by first letter and length, so an identifier costs a few compares.
class TSynKeywordSet {
public:
  TSynKeywordSet(std::initializer_list<const char *> lowerWords, bool ignoreCase);
  bool Contains(const char *text, int start, int end) const;

private:
  struct TEntry {
    const char *Word;
    int Length;
  };
  std::vector<TEntry> FBuckets[27];   // 'a' to 'z', then everything else
  bool FIgnoreCase;
};

// Case-insensitive comparison of text[pos..] with a lower-case ASCII word, bounded by end.
bool SynMatchesAt(const char *text, int pos, int end, const char *lowerWord);
// Position of the first case-insensitive occurrence of lowerWord in text[pos, end), or -1.
int SynFind(const char *text, int pos, int end, const char *lowerWord);
