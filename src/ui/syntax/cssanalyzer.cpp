/*
 * Splits style sheet text between pos and end into comment, string, colour, at-rule, number,
 * identifier, symbol and unknown tokens, passing each to the sink through Emit. Only one state
 * crosses calls: 1 means a block comment is still open. Tokenize returns 1 when the range ends
 * inside a comment and 0 otherwise, so a caller feeding lines in order passes each result into the
 * next call. Brace symbols carry a fold delta of +1 for '{' and -1 for '}'.
 */
#include "ui/syntax/cssanalyzer.h"

#include <cstring>

TCssAnalyzer::TCssAnalyzer()
    : TSyntAnalyzer(saCss, {
                               {"Comment", ttComment, ssComment},
                               {"Identifier", ttIdentifier, ssIdentifier},
                               {"Symbol", ttSymbol, ssSymbol},
                               {"String", ttString, ssString},
                               {"Number", ttIntegerConst, ssNumber},
                               {"Colour", ttHexConst, ssNumber},
                               {"At rule", ttIdentifier, ssReservedWord},
                               {"Unknown", ttUnknown, ssDefault},
                           }) {}

int TCssAnalyzer::Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const {
  int i = pos;
  auto u = [&](int k) { return static_cast<unsigned char>(text[k]); };
  auto identChar = [&](int k) { return SynIsIdentChar(u(k)) || text[k] == '-'; };
  if (state == 1) {
    const int start = i;
    while (i < end && !(text[i] == '*' && i + 1 < end && text[i + 1] == '/'))
      ++i;
    if (i >= end) {
      Emit(out, start, i, rComment);
      return 1;
    }
    i += 2;
    Emit(out, start, i, rComment);
  }
  while (i < end) {
    const unsigned char c = u(i);
    if (SynIsBlank(c)) {
      ++i;
      continue;
    }
    const int start = i;
    if (c == '/' && i + 1 < end && text[i + 1] == '*') {
      i += 2;
      while (i < end && !(text[i] == '*' && i + 1 < end && text[i + 1] == '/'))
        ++i;
      if (i >= end) {
        Emit(out, start, i, rComment);
        return 1;
      }
      i += 2;
      Emit(out, start, i, rComment);
    } else if (c == '"' || c == '\'') {
      ++i;
      while (i < end && u(i) != c && text[i] != '\n') {
        if (text[i] == '\\' && i + 1 < end)
          ++i;
        ++i;
      }
      if (i < end && u(i) == c)
        ++i;
      Emit(out, start, i, rString);
    } else if (c == '#' && i + 1 < end && SynIsHexDigit(u(i + 1))) {
      ++i;
      while (i < end && identChar(i))
        ++i;
      Emit(out, start, i, rHexColour);
    } else if (c == '@' && i + 1 < end && SynIsIdentStart(u(i + 1))) {
      ++i;
      while (i < end && identChar(i))
        ++i;
      Emit(out, start, i, rAtRule);
    } else if (SynIsDigit(c) || (c == '.' && i + 1 < end && SynIsDigit(u(i + 1)))) {
      while (i < end && (SynIsDigit(u(i)) || text[i] == '.'))
        ++i;
      while (i < end && (SynIsIdentStart(u(i)) || text[i] == '%'))
        ++i;
      Emit(out, start, i, rNumber);
    } else if (SynIsIdentStart(c) || (c == '-' && i + 1 < end && SynIsIdentStart(u(i + 1)))) {
      while (i < end && identChar(i))
        ++i;
      Emit(out, start, i, rIdentifier);
    } else if (std::strchr("{}()[]:;,.>+~*=!#%/", c) != nullptr) {
      ++i;
      Emit(out, start, i, rSymbol, c == '{' ? 1 : (c == '}' ? -1 : 0));
    } else {
      ++i;
      Emit(out, start, i, rUnknown);
    }
  }
  return 0;
}
