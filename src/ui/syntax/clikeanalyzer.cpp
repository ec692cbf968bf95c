/*
 * Splits one line of JavaScript or PHP into coloured tokens, passing each to Emit with its rule.
 * An integer state carries over between lines: it records whether a block comment or template
 * string is still open, and whether a '/' would start a regular expression. Each call first
 * finishes a construct carried over from the previous line, then scans tokens until the line ends
 * or a construct stays open, and returns the new state for the next line.
 */
#include "ui/syntax/clikeanalyzer.h"

#include <cstring>

namespace {

// Keywords that are literals (true, false, null, undefined) and this also decide below whether a
// '/' that follows starts a regular expression.
const TSynKeywordSet JsKeywords({
    "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do",
    "else", "export", "extends", "false", "finally", "for", "function", "if", "import", "in",
    "instanceof", "let", "new", "null", "return", "super", "switch", "this", "throw", "true", "try",
    "typeof", "undefined", "var", "void", "while", "with", "yield"}, false);

const TSynKeywordSet PhpKeywords({
    "abstract", "and", "array", "as", "break", "case", "catch", "class", "clone", "const",
    "continue", "declare", "default", "do", "echo", "else", "elseif", "empty", "endfor",
    "endforeach", "endif", "endswitch", "endwhile", "extends", "false", "final", "for", "foreach",
    "function", "global", "if", "implements", "include", "include_once", "instanceof", "interface",
    "isset", "list", "new", "null", "or", "print", "private", "protected", "public", "require",
    "require_once", "return", "static", "switch", "throw", "true", "try", "unset", "use", "var",
    "while", "xor"}, true);

// The low two bits hold the open construct and the value 4 holds the regex flag; for example,
// state 5 means a block comment is open and a regex is allowed.
enum { stNormal = 0, stBlockComment = 1, stTemplate = 2, stModeMask = 3, stRegexAllowed = 4 };


} // namespace

// The base gets its language from the flavour, plus the table of token names, each paired with a
// token type and a style.
TCLikeAnalyzer::TCLikeAnalyzer(Flavour flavour)
    : TSyntAnalyzer(flavour == JavaScript ? saJavaScript : saPhp,
                    {
                        {"Line comment", ttComment, ssComment},
                        {"Block comment", ttComment, ssComment},
                        {"Reserved word", ttIdentifier, ssReservedWord},
                        {"Identifier", ttIdentifier, ssIdentifier},
                        {"Variable", ttIdentifier, ssVariable},
                        {"Symbol", ttSymbol, ssSymbol},
                        {"String", ttString, ssString},
                        {"Single-quoted string", ttString, ssString},
                        {"Template string", ttString, ssString},
                        {"Integer", ttIntegerConst, ssNumber},
                        {"Float", ttFloatConst, ssNumber},
                        {"Hex number", ttHexConst, ssNumber},
                        {"Regular expression", ttRegExp, ssRegExp},
                        {"Unknown", ttUnknown, ssDefault},
                    }),
      FFlavour(flavour) {}

QString TCLikeAnalyzer::LexerName() const {
  return FFlavour == JavaScript ? QStringLiteral("Java Script") : QStringLiteral("PHP");
}

QString TCLikeAnalyzer::Extensions() const {
  return FFlavour == JavaScript ? QStringLiteral("js") : QStringLiteral("php");
}

bool TCLikeAnalyzer::IsKeyword(const char *text, int start, int end) const {
  return (FFlavour == JavaScript ? JsKeywords : PhpKeywords).Contains(text, start, end);
}

int TCLikeAnalyzer::Tokenize(const char *text, int pos, int end, int state, TSynTokenSink &out) const {
  int mode = state & stModeMask;
  bool regexAllowed = (state & stRegexAllowed) != 0;
  int i = pos;
  // Bytes are read as unsigned, so characters above 127 reach the class helpers as non-negative
  // values.
  auto u = [&](int k) { return static_cast<unsigned char>(text[k]); };

  // finish a construct carried over from the previous line
  if (mode == stBlockComment && i < end) {
    const int start = i;
    while (i < end && !(text[i] == '*' && i + 1 < end && text[i + 1] == '/'))
      ++i;
    if (i < end) {
      i += 2;
      mode = stNormal;
    }
    Emit(out, start, i, rBlockComment);
  } else if (mode == stTemplate && i < end) {
    const int start = i;
    // A backslash skips the next character, so \` does not end the template.
    while (i < end && text[i] != '`') {
      if (text[i] == '\\' && i + 1 < end)
        ++i;
      ++i;
    }
    if (i < end) {
      ++i;
      mode = stNormal;
    }
    Emit(out, start, i, rTemplate);
    // After a template string, a '/' is a division.
    regexAllowed = false;
  }

  // The loop stops once a construct stays open; the rest of the line has already been emitted as
  // that token.
  while (i < end && mode == stNormal) {
    const unsigned char c = u(i);
    if (SynIsBlank(c)) {
      ++i;
      continue;
    }
    const int start = i;
    if (c == '/' && i + 1 < end && text[i + 1] == '/') {
      while (i < end && text[i] != '\n' && text[i] != '\r')
        ++i;
      Emit(out, start, i, rLineComment);
      continue;
    }
    if (FFlavour == Php && c == '#') {
      while (i < end && text[i] != '\n' && text[i] != '\r')
        ++i;
      Emit(out, start, i, rLineComment);
      continue;
    }
    if (c == '/' && i + 1 < end && text[i + 1] == '*') {
      i += 2;
      while (i < end && !(text[i] == '*' && i + 1 < end && text[i + 1] == '/'))
        ++i;
      // An unclosed comment sets the block-comment mode, which the returned state carries to the
      // next line.
      if (i < end)
        i += 2;
      else
        mode = stBlockComment;
      Emit(out, start, i, rBlockComment);
      continue;
    }
    // In PHP, '$' followed by an identifier start is a variable and a lone '$' falls through to
    // Unknown; in JavaScript, '$' starts and continues identifiers.
    if ((c == '$' && FFlavour == Php && i + 1 < end && SynIsIdentStart(u(i + 1))) || SynIsIdentStart(c) || (c == '$' && FFlavour == JavaScript)) {
      ++i;
      while (i < end && (SynIsIdentChar(u(i)) || (FFlavour == JavaScript && text[i] == '$')))
        ++i;
      // Variables skip the keyword check, so "$this" is a variable.
      if (c == '$' && FFlavour == Php) {
        Emit(out, start, i, rVariable);
        regexAllowed = false;
      } else if (IsKeyword(text, start, i)) {
        Emit(out, start, i, rReservedWord);
        // after "this" or a literal keyword an operator follows; after the others an expression
        regexAllowed = !(SynMatchesAt(text, start, i, "this") || SynMatchesAt(text, start, i, "true") ||
                         SynMatchesAt(text, start, i, "false") || SynMatchesAt(text, start, i, "null") ||
                         SynMatchesAt(text, start, i, "undefined"));
      } else {
        Emit(out, start, i, rIdentifier);
        regexAllowed = false;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      ++i;
      // Strings end at the line end even if unclosed; a backslash skips the next character unless
      // that character is a newline.
      while (i < end && text[i] != '\n' && text[i] != '\r') {
        if (text[i] == '\\' && i + 1 < end && text[i + 1] != '\n') {
          i += 2;
          continue;
        }
        if (u(i) == c) {
          ++i;
          break;
        }
        ++i;
      }
      Emit(out, start, i, c == '"' ? rString : rCharString);
      regexAllowed = false;
      continue;
    }
    // Templates exist only in JavaScript; in PHP a backquote becomes an Unknown token.
    if (c == '`' && FFlavour == JavaScript) {
      ++i;
      while (i < end && text[i] != '`') {
        if (text[i] == '\\' && i + 1 < end)
          ++i;
        ++i;
      }
      if (i < end)
        ++i;
      else
        mode = stTemplate;
      Emit(out, start, i, rTemplate);
      regexAllowed = false;
      continue;
    }
    // "1.5e-3" and ".5" are floats. For "1e", no digit follows the e, so "1" is an integer and "e"
    // then starts an identifier. "0x" with no digits is still emitted as hex.
    if (SynIsDigit(c) || (c == '.' && i + 1 < end && SynIsDigit(u(i + 1)))) {
      if (c == '0' && i + 1 < end && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        while (i < end && SynIsHexDigit(u(i)))
          ++i;
        Emit(out, start, i, rHex);
      } else {
        bool isFloat = false;
        while (i < end && SynIsDigit(u(i)))
          ++i;
        if (i < end && text[i] == '.') {
          isFloat = true;
          ++i;
          while (i < end && SynIsDigit(u(i)))
            ++i;
        }
        if (i < end && (text[i] == 'e' || text[i] == 'E')) {
          int j = i + 1;
          if (j < end && (text[j] == '+' || text[j] == '-'))
            ++j;
          if (j < end && SynIsDigit(u(j))) {
            isFloat = true;
            i = j;
            while (i < end && SynIsDigit(u(i)))
              ++i;
          }
        }
        Emit(out, start, i, isFloat ? rFloat : rInteger);
      }
      regexAllowed = false;
      continue;
    }
    // PHP never takes this path, so a '/' there is always an operator.
    if (c == '/' && regexAllowed && FFlavour == JavaScript) {
      // a regular expression literal; it ends on the same line or it was a division after all
      int j = i + 1;
      bool inClass = false;
      // The scan stops at the line end. A '/' inside [...] does not close the literal, so /[/]/ is
      // one regex.
      while (j < end && text[j] != '\n' && text[j] != '\r') {
        if (text[j] == '\\' && j + 1 < end) {
          j += 2;
          continue;
        }
        if (text[j] == '[')
          inClass = true;
        else if (text[j] == ']')
          inClass = false;
        else if (text[j] == '/' && !inClass)
          break;
        ++j;
      }
      // An unclosed literal falls through, and the '/' is taken as an operator below.
      if (j < end && text[j] == '/') {
        i = j + 1;
        // Trailing letters are the regex flags, such as g or i.
        while (i < end && SynIsIdentChar(u(i)))
          ++i;
        Emit(out, start, i, rRegExp);
        regexAllowed = false;
        continue;
      }
    }
    if (std::strchr("()[]{}.,;:?~", c) != nullptr) {
      ++i;
      // '{' passes 1 and '}' passes -1; every other symbol passes 0.
      Emit(out, start, i, rSymbol, c == '{' ? 1 : (c == '}' ? -1 : 0));
      // After ')' or ']' an operand has ended, so a '/' divides; after the other symbols a regex
      // may start.
      regexAllowed = !(c == ')' || c == ']');
      continue;
    }
    if (std::strchr("+-*/%=&|^!<>", c) != nullptr) {
      ++i;
      // The continuation set omits '/', so in "x=/a/" or "x=// c" the '/' is left for the regex or
      // comment checks.
      while (i < end && std::strchr("+-*%=&|^!<>", text[i]) != nullptr && text[i] != 0)
        ++i;
      Emit(out, start, i, rSymbol);
      regexAllowed = true;
      continue;
    }
    // Any other character, such as '@', becomes a one-character Unknown token.
    ++i;
    Emit(out, start, i, rUnknown);
  }
  // The state is returned for the next line.
  return mode | (regexAllowed ? stRegexAllowed : 0);
}
