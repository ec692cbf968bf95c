/*
 * Tokenizes VBScript byte by byte and emits tokens through the rule table set up in the
 * constructor. After each line it marks the keywords that open or close blocks with fold values.
 * No token crosses a line, so the incoming state is ignored and 0 is returned. Folding looks only
 * at the tokens appended for one line, which is why Tokenize records where each line's tokens
 * begin. Keyword lookup ignores case and is also offered to other code through IsVBScriptKeyword.
 */
#include "ui/syntax/vbscriptanalyzer.h"

#include <algorithm>
#include <cstring>

namespace {

// Built once at static initialisation and matched ignoring case.
const TSynKeywordSet Keywords({
    "and", "as", "byref", "byval", "call", "case", "class", "const", "default", "dim", "do", "each",
    "else", "elseif", "empty", "end", "eqv", "erase", "error", "exit", "explicit", "false", "for",
    "function", "get", "goto", "if", "imp", "in", "is", "let", "loop", "me", "mod", "new", "next",
    "not", "nothing", "null", "on", "option", "or", "preserve", "private", "property", "public",
    "randomize", "redim", "rem", "resume", "select", "set", "step", "stop", "sub", "then", "to",
    "true", "until", "wend", "while", "with", "xor"}, true);

// The length check makes the match whole-token, so a token "ends" does not count as "end".
bool WordIs(const char *text, const TSynToken &t, const char *lower) {
  const int len = t.EndPos - t.StartPos;
  return int(std::strlen(lower)) == len && SynMatchesAt(text, t.StartPos, t.EndPos, lower);
}

} // namespace

bool IsVBScriptKeyword(const char *text, int start, int end) { return Keywords.Contains(text, start, end); }

// Entries must stay in the order of the Rule enum, because Emit indexes this table by rule number.
// Comment and Rem share ttComment, and Integer and Octal share ttIntegerConst; only the Rule byte
// tells them apart.
TVBScriptAnalyzer::TVBScriptAnalyzer()
    : TSyntAnalyzer(saVBScript, {
                                    {"Comment", ttComment, ssComment},
                                    {"Rem comment", ttComment, ssComment},
                                    {"Reserved word", ttIdentifier, ssReservedWord},
                                    {"Identifier", ttIdentifier, ssIdentifier},
                                    {"Bracketed identifier", ttIdentifier, ssIdentifier},
                                    {"Symbol", ttSymbol, ssSymbol},
                                    {"String", ttString, ssString},
                                    {"Integer", ttIntegerConst, ssNumber},
                                    {"Float", ttFloatConst, ssNumber},
                                    {"Hex number", ttHexConst, ssNumber},
                                    {"Octal number", ttIntegerConst, ssNumber},
                                    {"Date", ttDateConst, ssDateConst},
                                    {"Unknown", ttUnknown, ssDefault},
                                }) {}

int TVBScriptAnalyzer::Tokenize(const char *text, int pos, int end, int /*state*/, TSynTokenSink &out) const {
  // Index of the first token of the current line, for FoldLine.
  size_t lineFirst = out.Tokens.size();
  int i = pos;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The finished line is folded before the next one starts collecting tokens.
    if (c == '\n') {
      FoldLine(text, out, lineFirst);
      lineFirst = out.Tokens.size();
      ++i;
      continue;
    }
    if (SynIsBlank(c)) {
      ++i;
      continue;
    }
    const int start = i;
    // A comment runs to the line end but leaves "\r" outside the token.
    if (c == '\'') {
      while (i < end && text[i] != '\n' && text[i] != '\r')
        ++i;
      Emit(out, start, i, rComment);
    } else if (c != '_' && SynIsIdentStart(c)) {
      while (i < end && SynIsIdentChar(static_cast<unsigned char>(text[i])))
        ++i;
      if (IsVBScriptKeyword(text, start, i)) {
        // "Rem" starts a comment only when followed by a blank or the end. Example: "Rem note"
        // becomes one comment token up to the line end, while "rem(" stays a reserved word.
        if (i - start == 3 && SynMatchesAt(text, start, i, "rem") && (i >= end || SynIsBlank(static_cast<unsigned char>(text[i])))) {
          while (i < end && text[i] != '\n' && text[i] != '\r')
            ++i;
          Emit(out, start, i, rRemComment);
        } else {
          Emit(out, start, i, rReservedWord);
        }
      } else {
        Emit(out, start, i, rIdentifier);
      }
    } else if (c == '"') {
      ++i;
      // A doubled quote stays inside the string. An unterminated string stops at the line end, so
      // no state is needed.
      while (i < end && text[i] != '\n' && text[i] != '\r') {
        if (text[i] == '"') {
          if (i + 1 < end && text[i + 1] == '"') {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      Emit(out, start, i, rString);
    } else if (SynIsDigit(c) || (c == '.' && i + 1 < end && SynIsDigit(static_cast<unsigned char>(text[i + 1])))) {
      bool isFloat = false;
      while (i < end && SynIsDigit(static_cast<unsigned char>(text[i])))
        ++i;
      if (i < end && text[i] == '.' ) {
        isFloat = true;
        ++i;
        while (i < end && SynIsDigit(static_cast<unsigned char>(text[i])))
          ++i;
      }
      // The exponent is taken only when digits follow. Example: "1.5e-3" is one float, while in
      // "1e" only "1" is an integer and "e" becomes an identifier.
      if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        int j = i + 1;
        if (j < end && (text[j] == '+' || text[j] == '-'))
          ++j;
        if (j < end && SynIsDigit(static_cast<unsigned char>(text[j]))) {
          isFloat = true;
          i = j;
          while (i < end && SynIsDigit(static_cast<unsigned char>(text[i])))
            ++i;
        }
      }
      Emit(out, start, i, isFloat ? rFloat : rInteger);
    } else if (c == '&' && i + 1 < end && (text[i + 1] == 'h' || text[i + 1] == 'H') && i + 2 < end &&
               SynIsHexDigit(static_cast<unsigned char>(text[i + 2]))) {
      i += 2;
      while (i < end && SynIsHexDigit(static_cast<unsigned char>(text[i])))
        ++i;
      if (i < end && text[i] == '&')
        ++i;
      Emit(out, start, i, rHex);
    } else if (c == '&' && i + 2 < end && (text[i + 1] == 'o' || text[i + 1] == 'O') && SynIsDigit(static_cast<unsigned char>(text[i + 2]))) {
      i += 2;
      while (i < end && text[i] >= '0' && text[i] <= '7')
        ++i;
      Emit(out, start, i, rOctal);
    } else if (c == '#') {
      // #date# literal; a lone # is just a symbol
      int j = i + 1;
      while (j < end && text[j] != '#' && text[j] != '\n')
        ++j;
      // An empty "##" is not a date; the first "#" is emitted as a symbol.
      if (j < end && text[j] == '#' && j > i + 1) {
        i = j + 1;
        Emit(out, start, i, rDate);
      } else {
        ++i;
        Emit(out, start, i, rSymbol);
      }
    } else if (c == '[') {
      int j = i + 1;
      while (j < end && text[j] != ']' && text[j] != '\n')
        ++j;
      if (j < end && text[j] == ']') {
        i = j + 1;
        Emit(out, start, i, rBracketIdentifier);
      } else {
        ++i;
        Emit(out, start, i, rSymbol);
      }
    } else if (c == '<' || c == '>') {
      ++i;
      if (i < end && (text[i] == '=' || (c == '<' && text[i] == '>')))
        ++i;
      Emit(out, start, i, rSymbol);
    } else if (std::strchr("()=+-*/\\^&,.:_;!?{}]%|~@$`", c) != nullptr && c != 0) {
      ++i;
      Emit(out, start, i, rSymbol);
    } else {
      ++i;
      Emit(out, start, i, rUnknown);
    }
  }
  // Folds the last line, which may have no trailing newline.
  FoldLine(text, out, lineFirst);
  return 0;
}

// Marks the keywords that open and close the collapsible blocks of one line: Sub, Function,
// Property, Class, With, Select, For, Do, While and block If (an If whose line ends in Then).
void TVBScriptAnalyzer::FoldLine(const char *text, TSynTokenSink &out, size_t first) const {
  auto &toks = out.Tokens;
  if (first >= toks.size())
    return;
  // last significant token of the line, ignoring a trailing comment
  size_t last = toks.size();
  // A trailing comment is ignored, so "If x Then ' note" still counts as a block If.
  while (last > first && toks[last - 1].TokenType == ttComment)
    --last;
  for (size_t k = first; k < last; ++k) {
    TSynToken &t = toks[k];
    if (t.Analyzer != Id() || t.Rule != rReservedWord)
      continue;
    const bool afterEnd = k > first && toks[k - 1].Rule == rReservedWord && toks[k - 1].Analyzer == Id() && WordIs(text, toks[k - 1], "end");
    const bool afterExit = k > first && toks[k - 1].Rule == rReservedWord && toks[k - 1].Analyzer == Id() && WordIs(text, toks[k - 1], "exit");
    // The while of "Do While" or "Loop While" belongs to the loop and opens nothing.
    const bool afterDoLoop = k > first && toks[k - 1].Analyzer == Id() && (WordIs(text, toks[k - 1], "do") || WordIs(text, toks[k - 1], "loop"));
    if (WordIs(text, t, "end")) {
      // A bare "End" statement closes nothing; only "End" followed by a block keyword does.
      if (k + 1 < last && toks[k + 1].Rule == rReservedWord) {
        const TSynToken &n = toks[k + 1];
        if (WordIs(text, n, "sub") || WordIs(text, n, "function") || WordIs(text, n, "property") ||
            WordIs(text, n, "class") || WordIs(text, n, "with") || WordIs(text, n, "select") || WordIs(text, n, "if"))
          t.Fold = -1;
      }
    } else if (WordIs(text, t, "next") || WordIs(text, t, "loop") || WordIs(text, t, "wend")) {
      t.Fold = -1;
    } else if (afterEnd || afterExit) {
      // The second word of "End Sub" or "Exit For" must not open a block.
      continue;
    } else if (WordIs(text, t, "sub") || WordIs(text, t, "function") || WordIs(text, t, "class") ||
               WordIs(text, t, "with") || WordIs(text, t, "select") || WordIs(text, t, "for") || WordIs(text, t, "do")) {
      t.Fold = 1;
    } else if (WordIs(text, t, "property")) {
      // Property Get/Let/Set opens; the word alone (e.g. "Default Property") does not matter here
      t.Fold = 1;
    } else if (WordIs(text, t, "while") && !afterDoLoop) {
      t.Fold = 1;
    } else if (WordIs(text, t, "if")) {
      // A single-line If ("If a Then b") does not end in Then, so it gets no fold.
      if (last > first && WordIs(text, toks[last - 1], "then"))
        t.Fold = 1;
    }
  }
}
