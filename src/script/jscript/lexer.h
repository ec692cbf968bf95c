#pragma once
// Tokens of JScript source, including conditional compilation (/*@cc_on ... @*/, @if,
// @set, @_jscript ...), which the lexer resolves so the parser never sees it.

#include "script/jscript/jsvalue.h"

#include <QHash>
#include <QString>
#include <cmath>
#include <vector>

namespace orval::script::js {

enum class T : uint8_t {
    Eof, Ident, Number, String, RegExp,
    // keywords
    Break, Case, Catch, Continue, Debugger, Default, Delete, Do, Else, False, Finally, For,
    Function, If, In, Instanceof, New, Null, Return, Switch, This, Throw, True, Try, Typeof,
    Var, Void, While, With,
    // punctuators
    LBrace, RBrace, LParen, RParen, LBracket, RBracket, Dot, Semi, Comma, Lt, Gt, Le, Ge,
    Eq, Ne, StrictEq, StrictNe, Plus, Minus, Star, Percent, Inc, Dec, Shl, Shr, UShr,
    Amp, Pipe, Caret, Bang, Tilde, AndAnd, OrOr, Question, Colon, Assign, PlusAssign,
    MinusAssign, StarAssign, PercentAssign, ShlAssign, ShrAssign, UShrAssign, AmpAssign,
    PipeAssign, CaretAssign, Slash, SlashAssign,
};

struct Token {
    T type = T::Eof;
    uint32_t start = 0, end = 0;
    bool newlineBefore = false;
    double number = 0;
    QString text; // identifier name, string value, regexp pattern
    QString flags; // regexp flags
};

struct SyntaxError {
    int number;
    QString message;
    uint32_t pos;
};

class Lexer {
public:
    explicit Lexer(const QString& src);

    Token next();
    // The parser saw '/' or '/=' where an expression starts: read a regular expression
    // literal beginning at that token.
    Token rescanRegExp(const Token& slash);
    const QString& source() const { return src_; }
    // Conditional compilation stays on once a script turned it on; eval'd code inherits it.
    bool conditionalCompilation() const { return ccOn_; }
    void setConditionalCompilation(bool on) { ccOn_ = on; }
    [[noreturn]] void fail(int number, const char* message, uint32_t pos);

private:
    void skipSpaceAndComments(bool& newline);
    Token lexNumber(uint32_t start);
    Token lexString(uint32_t start, QChar quote);
    Token lexIdentifier(uint32_t start);
    bool conditional(uint32_t at, Token& out, bool& newline);
    void ccDirective(const QString& word, uint32_t at);
    void ccSkipInactive(uint32_t at);
    // A conditional compilation value: a number or a Boolean (true - 2 is -1, !@x is a Boolean).
    struct CcValue {
        double number = 0;
        bool isBool = false;
        bool truth() const { return number != 0 && !std::isnan(number); }
        static CcValue boolean(bool b) { return {b ? 1.0 : 0.0, true}; }
    };
    CcValue ccExpression();
    CcValue ccUnary();
    CcValue ccBinary(int minPrec);
    void ccSpaces();
    QString ccWord();

    QString src_;
    qsizetype pos_ = 0;
    bool ccOn_ = false;
    int ccCommentDepth_ = 0; // inside /*@ ... @*/ with conditional compilation on
    std::vector<bool> ccIfTaken_; // per open @if: whether some branch has run
    QHash<QString, CcValue> ccVars_;
};

bool isIdentifierStart(QChar c);
bool isIdentifierPart(QChar c);

} // namespace orval::script::js
