#pragma once
// VBScript tokens. The whole text is tokenized up front: the statement parser needs to look
// ahead and sometimes back (is `Foo (a), b` a call with a parenthesized first argument?).

#include "script/runtime/variant.h"

#include <QString>
#include <vector>

namespace orval::script::vbs {

enum class Tok : uint8_t {
    End,        // end of text
    Newline,    // end of line
    Colon,      // ':' statement separator
    Ident,      // a name, keyword or not (see Token::kw)
    Literal,    // number, string or date; value in Token::value
    LParen, RParen, Comma, Dot, Eq, Ne, Lt, Gt, Le, Ge,
    Plus, Minus, Star, Slash, Backslash, Caret, Amp,
};

// Reserved words the parser looks at; everything else is a plain name.
enum class Kw : uint8_t {
    None,
    And, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf, Empty,
    End, Eqv, Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In, Is,
    Let, Loop, Me, Mod, New, Next, Not, Nothing, Null, On, Option, Or, Preserve, Private,
    Property, Public, ReDim, Rem, Resume, Select, Set, Step, Stop, Sub, Then, To, True, Until,
    Wend, While, With, Xor,
};

struct Token {
    Tok type = Tok::End;
    Kw kw = Kw::None;
    bool bracketed = false;  // [name]: never a keyword
    bool spaceBefore = false;
    uint32_t pos = 0;        // character offset in the text
    uint32_t end = 0;
    QString text;            // names as written
    QString lower;           // names in lower case, for lookups
    Variant value;           // literals
};

struct LexError {
    int number;
    uint32_t pos;
};

// Throws LexError on an unterminated string, a bad number or a stray character.
std::vector<Token> tokenize(const QString& text);

} // namespace orval::script::vbs
