#pragma once
// Tokens produced by the debugger's own syntax analyzers. Positions are byte offsets into the
// UTF-8 text, the same unit the editor component uses, so tokens map onto editor positions
// without conversion.

#include <QString>
#include <cstdint>
#include <vector>

// Token types every analyzer numbers the same way; expression building depends on them.
enum TSynTokenType : int {
  ttUnknown = 0,
  ttComment = 1,
  ttIdentifier = 2,
  ttSymbol = 3,
  ttString = 4,
  ttIntegerConst = 5,
  ttFloatConst = 6,
  ttHexConst = 7,
  ttCharConst = 8,
  // analyzer-specific types
  ttDateConst = 9,      // VBScript #date#
  ttRegExp = 10,        // JavaScript /regex/
  ttTagName = 11,       // HTML
  ttAttributeName = 12, // HTML
  ttEntity = 13,        // HTML &name;
  ttDirective = 14,     // HTML <!DOCTYPE>, server block delimiters
};

// Styles are shared by all own analyzers and double as the editor's style numbers.
enum TSynStyle : uint8_t {
  ssDefault,
  ssComment,
  ssIdentifier,
  ssSymbol,
  ssString,
  ssNumber,
  ssReservedWord,
  ssTag,
  ssAttribute,
  ssAttributeValue,
  ssEntity,
  ssDirective,
  ssRegExp,
  ssDateConst,
  ssVariable,
  ssServerBlock,
  ssHtmlText,
  ssStyleCount
};

// The display name of a style; keywords carry "Reserved word".
QString SynStyleName(int style);

struct TSynToken {
  int StartPos = 0;
  int EndPos = 0;          // one past the last byte
  int16_t TokenType = 0;
  uint8_t Style = 0;
  uint8_t Rule = 0;        // index into the producing analyzer's rule table
  uint8_t Analyzer = 0;    // id of the producing analyzer
  int8_t Fold = 0;         // +1 opens a collapsible block, -1 closes one
};

// A stretch of text handled by an embedded analyzer (script blocks inside HTML).
struct TSynSpan {
  int StartPos = 0;
  int EndPos = 0;
  uint8_t Analyzer = 0;
};

struct TSynTokenSink {
  std::vector<TSynToken> Tokens;
  std::vector<TSynSpan> Spans;   // only filled by analyzers with embedded blocks
  bool WantSpans = false;
};
