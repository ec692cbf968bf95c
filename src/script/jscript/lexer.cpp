#include "script/jscript/lexer.h"

#include <cmath>

namespace orval::script::js {

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == '$' || c == '_';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == '$' || c == '_' || c.category() == QChar::Mark_NonSpacing ||
           c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Punctuation_Connector;
}

static bool isLineTerminator(QChar c)
{
    return c == '\n' || c == '\r' || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

// Line terminators are left out so skipSpaceAndComments can record them in newline separately.
static bool isSpace(QChar c)
{
    ushort u = c.unicode();
    return u == 9 || u == 11 || u == 12 || u == 32 || u == 0xA0 || u == 0xFEFF ||
           c.category() == QChar::Separator_Space;
}

// Predefined conditional-compilation variables. Numbers are stored as {value, not boolean}, so
// @_jscript_version lexes as the Number token 5.8.
Lexer::Lexer(const QString& src) : src_(src)
{
    ccVars_.insert(QStringLiteral("_jscript"), CcValue::boolean(true));
    ccVars_.insert(QStringLiteral("_jscript_version"), {5.8, false});
    ccVars_.insert(QStringLiteral("_jscript_build"), {18702, false});
    ccVars_.insert(QStringLiteral("_win32"), CcValue::boolean(true));
    ccVars_.insert(QStringLiteral("_x86"), CcValue::boolean(true));
}

// Always throws. Callers rely on this, e.g. next() and ccUnary end with fail and no return.
void Lexer::fail(int number, const char* message, uint32_t pos)
{
    throw SyntaxError{number, QString::fromLatin1(message), pos};
}

void Lexer::skipSpaceAndComments(bool& newline)
{
    const qsizetype n = src_.size();
    // Stops at the first character that is neither space nor comment, or at the end of the source.
    // newline is only ever set, never cleared, so it reports any break since the caller's last
    // token.
    while (pos_ < n) {
        QChar c = src_.at(pos_);
        if (isLineTerminator(c)) {
            newline = true;
            ++pos_;
        } else if (isSpace(c)) {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_.at(pos_ + 1) == '/') {
            // //@cc_on and //@if ... lines are conditional code when compilation is on
            if (pos_ + 2 < n && src_.at(pos_ + 2) == '@' &&
                (ccOn_ || src_.mid(pos_ + 3, 5) == QLatin1String("cc_on"))) {
                // Only the "//" is consumed, leaving pos_ on '@' so next() passes the directive or
                // variable to conditional(). Since the line comment itself is gone, the rest of
                // the line is lexed as code.
                pos_ += 2;
                // A bare "//@" followed by a space or punctuation also drops the '@' and keeps
                // lexing. The check is not tied to what follows, e.g. "//@ x = 1" runs x = 1.
                if (pos_ + 1 >= n || !isIdentifierPart(src_.at(pos_ + 1))) {
                    ++pos_; // a bare "//@": the rest of the line is code
                    continue;
                }
                return;
            }
            while (pos_ < n && !isLineTerminator(src_.at(pos_)))
                ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_.at(pos_ + 1) == '*') {
            if (pos_ + 2 < n && src_.at(pos_ + 2) == '@' &&
                (ccOn_ || src_.mid(pos_ + 3, 5) == QLatin1String("cc_on"))) {
                // the comment's body is code
                pos_ += 2;
                ++ccCommentDepth_;
                if (pos_ + 1 >= n || !isIdentifierPart(src_.at(pos_ + 1))) {
                    ++pos_; // a bare "/*@"
                    continue;
                }
                return;
            }
            qsizetype endAt = src_.indexOf(QLatin1String("*/"), pos_ + 2);
            if (endAt < 0)
                fail(1016, "Unterminated comment", uint32_t(pos_));
            for (qsizetype i = pos_; i < endAt; ++i)
                if (isLineTerminator(src_.at(i)))
                    newline = true;
            pos_ = endAt + 2;
        } else if (c == '@' && (ccCommentDepth_ > 0 || ccOn_) && pos_ + 2 < n && src_.at(pos_ + 1) == '*' &&
                   src_.at(pos_ + 2) == '/') {
            // The end of a conditional comment; a stray one (`//@cc_on @*/`) is ignored.
            pos_ += 3;
            if (ccCommentDepth_ > 0)
                --ccCommentDepth_;
        } else {
            return;
        }
    }
}

Token Lexer::next()
{
    Token t;
    bool newline = false;
    // Loops because a directive handled by conditional() produces no token and lexing resumes
    // after it, while a variable returns its value token at once.
    for (;;) {
        skipSpaceAndComments(newline);
        if (pos_ < src_.size() && src_.at(pos_) == '@') {
            if (conditional(uint32_t(pos_), t, newline)) {
                t.newlineBefore = newline;
                return t;
            }
            continue;
        }
        break;
    }
    t.newlineBefore = newline;
    const qsizetype n = src_.size();
    uint32_t start = uint32_t(pos_);
    t.start = start;
    // End of input gives an Eof token of zero length; repeated calls keep returning it.
    if (pos_ >= n) {
        t.type = T::Eof;
        t.end = start;
        return t;
    }
    QChar c = src_.at(pos_);
    if (isIdentifierStart(c) || c == '\\') {
        Token id = lexIdentifier(start);
        id.newlineBefore = newline;
        return id;
    }
    // Only ASCII digits start a number; other Unicode digits fall through to the punctuator table
    // and fail.
    if (c.isDigit() && c.unicode() < 128) {
        Token num = lexNumber(start);
        num.newlineBefore = newline;
        return num;
    }
    // A leading point followed by a digit, as in ".5", is a number rather than Dot.
    if (c == '.' && pos_ + 1 < n && src_.at(pos_ + 1).isDigit()) {
        Token num = lexNumber(start);
        num.newlineBefore = newline;
        return num;
    }
    if (c == '"' || c == '\'') {
        Token s = lexString(start, c);
        s.newlineBefore = newline;
        return s;
    }
    // Reads 0 past the end, so a punctuator that would run off the source never matches.
    auto at = [&](qsizetype k) { return pos_ + k < n ? src_.at(pos_ + k).unicode() : ushort(0); };
    struct P { const char* text; T type; };
    // Longer punctuators precede their prefixes, so the first match is the longest, e.g. ">>>="
    // before ">>>", ">>=", ">=" and ">".
    static const P puncts[] = {
        {">>>=", T::UShrAssign}, {"===", T::StrictEq}, {"!==", T::StrictNe}, {">>>", T::UShr},
        {"<<=", T::ShlAssign}, {">>=", T::ShrAssign}, {"<=", T::Le}, {">=", T::Ge}, {"==", T::Eq},
        {"!=", T::Ne}, {"++", T::Inc}, {"--", T::Dec}, {"<<", T::Shl}, {">>", T::Shr},
        {"&&", T::AndAnd}, {"||", T::OrOr}, {"+=", T::PlusAssign}, {"-=", T::MinusAssign},
        {"*=", T::StarAssign}, {"%=", T::PercentAssign}, {"&=", T::AmpAssign}, {"|=", T::PipeAssign},
        {"^=", T::CaretAssign}, {"/=", T::SlashAssign}, {"{", T::LBrace}, {"}", T::RBrace},
        {"(", T::LParen}, {")", T::RParen}, {"[", T::LBracket}, {"]", T::RBracket}, {".", T::Dot},
        {";", T::Semi}, {",", T::Comma}, {"<", T::Lt}, {">", T::Gt}, {"+", T::Plus}, {"-", T::Minus},
        {"*", T::Star}, {"%", T::Percent}, {"&", T::Amp}, {"|", T::Pipe}, {"^", T::Caret},
        {"!", T::Bang}, {"~", T::Tilde}, {"?", T::Question}, {":", T::Colon}, {"=", T::Assign},
        {"/", T::Slash},
    };
    for (const P& p : puncts) {
        qsizetype len = qsizetype(strlen(p.text));
        bool ok = true;
        for (qsizetype k = 0; k < len && ok; ++k)
            ok = at(k) == ushort(p.text[k]);
        if (ok) {
            pos_ += len;
            t.type = p.type;
            t.end = uint32_t(pos_);
            return t;
        }
    }
    // No punctuator matched, e.g. '#' or '`', gives error 1014 at the character.
    fail(1014, "Invalid character", start);
}

Token Lexer::lexIdentifier(uint32_t start)
{
    QString name;
    const qsizetype n = src_.size();
    while (pos_ < n) {
        QChar c = src_.at(pos_);
        if (c == '\\') {
            // \uXXXX inside an identifier
            if (pos_ + 5 < n + 0 && src_.at(pos_ + 1) == 'u') {
                bool ok = false;
                uint v = src_.mid(pos_ + 2, 4).toUInt(&ok, 16);
                if (!ok || src_.mid(pos_ + 2, 4).size() != 4)
                    fail(1014, "Invalid character", uint32_t(pos_));
                name += QChar(ushort(v));
                pos_ += 6;
                continue;
            }
            fail(1014, "Invalid character", uint32_t(pos_));
        }
        // The first character must satisfy isIdentifierStart and later ones isIdentifierPart.
        // Reaching any other character ends the name without consuming it.
        if (!(name.isEmpty() ? isIdentifierStart(c) : isIdentifierPart(c)))
            break;
        name += c;
        ++pos_;
    }
    Token t;
    t.start = start;
    t.end = uint32_t(pos_);
    static const QHash<QString, T> keywords = {
        {"break", T::Break}, {"case", T::Case}, {"catch", T::Catch}, {"continue", T::Continue},
        {"debugger", T::Debugger}, {"default", T::Default}, {"delete", T::Delete}, {"do", T::Do},
        {"else", T::Else}, {"false", T::False}, {"finally", T::Finally}, {"for", T::For},
        {"function", T::Function}, {"if", T::If}, {"in", T::In}, {"instanceof", T::Instanceof},
        {"new", T::New}, {"null", T::Null}, {"return", T::Return}, {"switch", T::Switch},
        {"this", T::This}, {"throw", T::Throw}, {"true", T::True}, {"try", T::Try},
        {"typeof", T::Typeof}, {"var", T::Var}, {"void", T::Void}, {"while", T::While},
        {"with", T::With},
    };
    auto it = keywords.constFind(name);
    t.type = it == keywords.cend() ? T::Ident : *it;
    t.text = std::move(name);
    return t;
}

Token Lexer::lexNumber(uint32_t start)
{
    const qsizetype n = src_.size();
    Token t;
    t.type = T::Number;
    t.start = start;
    // Hex literal: "0x" with no hex digit after it is error 1002.
    if (src_.at(pos_) == '0' && pos_ + 1 < n && (src_.at(pos_ + 1) == 'x' || src_.at(pos_ + 1) == 'X')) {
        pos_ += 2;
        double v = 0;
        qsizetype digitsStart = pos_;
        while (pos_ < n) {
            ushort c = src_.at(pos_).unicode();
            int h = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (h < 0)
                break;
            v = v * 16 + h;
            ++pos_;
        }
        if (pos_ == digitsStart)
            fail(1002, "Syntax error", start);
        t.number = v;
    } else if (src_.at(pos_) == '0' && pos_ + 1 < n && src_.at(pos_ + 1).isDigit()) {
        // Octal literal when all digits are octal, as JScript reads 010.
        qsizetype j = pos_ + 1;
        // A run of digits after a leading 0 is octal only when no digit exceeds 7. For example,
        // "010" gives 8, while "019" is read in decimal as 19.
        bool octal = true;
        while (j < n && src_.at(j).isDigit()) {
            if (src_.at(j) > '7')
                octal = false;
            ++j;
        }
        if (octal) {
            double v = 0;
            for (qsizetype k = pos_ + 1; k < j; ++k)
                v = v * 8 + (src_.at(k).unicode() - '0');
            pos_ = j;
            t.number = v;
        } else {
            pos_ = j;
            t.number = src_.mid(start, j - start).toDouble();
        }
    } else {
        while (pos_ < n && src_.at(pos_).isDigit() && src_.at(pos_).unicode() < 128)
            ++pos_;
        if (pos_ < n && src_.at(pos_) == '.') {
            ++pos_;
            while (pos_ < n && src_.at(pos_).isDigit() && src_.at(pos_).unicode() < 128)
                ++pos_;
        }
        if (pos_ < n && (src_.at(pos_) == 'e' || src_.at(pos_) == 'E')) {
            // An 'e' with no digits after its optional sign, as in "1e" or "1e+", is not part of
            // the number. pos_ returns to the 'e', which then starts the next token.
            qsizetype save = pos_;
            ++pos_;
            if (pos_ < n && (src_.at(pos_) == '+' || src_.at(pos_) == '-'))
                ++pos_;
            if (pos_ < n && src_.at(pos_).isDigit()) {
                while (pos_ < n && src_.at(pos_).isDigit())
                    ++pos_;
            } else {
                pos_ = save;
            }
        }
        // The scanned slice is always a plain decimal literal here, e.g. "1.5e3" gives 1500.
        t.number = stringToNumber(src_.mid(start, pos_ - start));
    }
    // A name straight after a number ends it (`0a`): the parser then reports what it expected.
    t.end = uint32_t(pos_);
    return t;
}

Token Lexer::lexString(uint32_t start, QChar quote)
{
    const qsizetype n = src_.size();
    ++pos_;
    QString out;
    for (;;) {
        // A raw line break or the end of input before the closing quote is error 1015, reported at
        // the opening quote.
        if (pos_ >= n || isLineTerminator(src_.at(pos_)))
            fail(1015, "Unterminated string constant", start);
        QChar c = src_.at(pos_++);
        if (c == quote)
            break;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos_ >= n)
            fail(1015, "Unterminated string constant", start);
        QChar e = src_.at(pos_++);
        switch (e.unicode()) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        // Backslash before CR LF is a line continuation that consumes both characters and adds
        // nothing.
        case '\r':
            if (pos_ < n && src_.at(pos_) == '\n')
                ++pos_;
            break;
        case '\n': case 0x2028: case 0x2029: break; // line continuation
        case 'x': case 'u': {
            int len = e == 'x' ? 2 : 4;
            bool ok = pos_ + len <= n;
            uint v = ok ? src_.mid(pos_, len).toUInt(&ok, 16) : 0;
            if (ok) {
                // toUInt alone would accept a sign or prefix, so each character is tested with
                // isxdigit. Non-ASCII characters map to 'g', which fails.
                for (int k = 0; k < len; ++k)
                    if (!isxdigit(src_.at(pos_ + k).unicode() < 128 ? src_.at(pos_ + k).unicode() : 'g'))
                        ok = false;
            }
            if (ok) {
                out += QChar(ushort(v));
                pos_ += len;
            } else {
                out += e;
            }
            break;
        }
        default:
            // Octal escape: a first digit 0-3 allows two more digits, 4-7 one more. For example,
            // "\101" gives code 65 and "\477" gives code 39 followed by "7".
            if (e >= '0' && e <= '7') {
                int v = e.unicode() - '0';
                int maxDigits = e <= '3' ? 2 : 1;
                for (int k = 0; k < maxDigits && pos_ < n && src_.at(pos_) >= '0' && src_.at(pos_) <= '7'; ++k)
                    v = v * 8 + (src_.at(pos_++).unicode() - '0');
                out += QChar(ushort(v));
            } else {
                // Any other escaped character stands for itself, e.g. "\q" gives "q" and "\""
                // gives a quote.
                out += e;
            }
        }
    }
    Token t;
    t.type = T::String;
    t.start = start;
    t.end = uint32_t(pos_);
    t.text = std::move(out);
    return t;
}

Token Lexer::rescanRegExp(const Token& slash)
{
    const qsizetype n = src_.size();
    // Restarts just after the slash, discarding whatever next() made of "/=" or the division.
    pos_ = slash.start + 1;
    bool inClass = false;
    QString body;
    for (;;) {
        // A regular expression may not span lines; the error points at the opening slash.
        if (pos_ >= n || isLineTerminator(src_.at(pos_)))
            fail(5017, "Syntax error in regular expression", slash.start);
        QChar c = src_.at(pos_++);
        // Escapes are copied with their backslash, so "\/" stays in the body without ending it.
        if (c == '\\') {
            if (pos_ >= n || isLineTerminator(src_.at(pos_)))
                fail(5017, "Syntax error in regular expression", slash.start);
            body += c;
            body += src_.at(pos_++);
            continue;
        }
        // A slash inside a [...] class does not end the literal, e.g. /[/]/ has body "[/]".
        if (c == '[')
            inClass = true;
        else if (c == ']')
            inClass = false;
        else if (c == '/' && !inClass)
            break;
        body += c;
    }
    QString flags;
    // Flags are any identifier characters; they are not checked for meaning here.
    while (pos_ < n && isIdentifierPart(src_.at(pos_)))
        flags += src_.at(pos_++);
    Token t;
    t.type = T::RegExp;
    t.start = slash.start;
    t.end = uint32_t(pos_);
    t.text = std::move(body);
    t.flags = std::move(flags);
    t.newlineBefore = slash.newlineBefore;
    return t;
}

// ---- conditional compilation --------------------------------------------------------

void Lexer::ccSpaces()
{
    // Unlike skipSpaceAndComments, this also crosses line breaks and does not track them, and it
    // treats comments as text.
    while (pos_ < src_.size() && (isSpace(src_.at(pos_)) || isLineTerminator(src_.at(pos_))))
        ++pos_;
}

// Returns an empty string when pos_ is not on an identifier character.
QString Lexer::ccWord()
{
    QString w;
    while (pos_ < src_.size() && isIdentifierPart(src_.at(pos_)))
        w += src_.at(pos_++);
    return w;
}

// At an '@': a directive (handled here, returns false) or a variable in an expression
// (returns its value as a token).
bool Lexer::conditional(uint32_t at, Token& out, bool& newline)
{
    Q_UNUSED(newline);
    // Steps over the '@'; newline is already recorded by next().
    ++pos_;
    QString word = ccWord();
    // Enables conditional compilation for the rest of the source and yields no token, so next()
    // carries on lexing.
    if (word == QLatin1String("cc_on")) {
        ccOn_ = true;
        return false;
    }
    // Every '@' word other than cc_on before compilation is on is error 1030.
    if (!ccOn_)
        fail(1030, "Conditional compilation is turned off", at);
    if (word == QLatin1String("if") || word == QLatin1String("elif") || word == QLatin1String("else") ||
        word == QLatin1String("end") || word == QLatin1String("set")) {
        ccDirective(word, at);
        return false;
    }
    if (word.isEmpty())
        fail(1032, "Expected '@'", at);
    // An unknown variable becomes NaN, e.g. "@foo" lexes as a Number token holding NaN.
    const CcValue v = ccVars_.value(word, CcValue{NAN, false});
    out.start = at;
    out.end = uint32_t(pos_);
    // Boolean variables lex as the true and false keywords, so the parser sees ordinary literals.
    if (v.isBool) {
        out.type = v.truth() ? T::True : T::False;
    } else {
        out.type = T::Number;
        out.number = v.number;
    }
    return true;
}

void Lexer::ccDirective(const QString& word, uint32_t at)
{
    // "@set @name = expression"; redefining a name overwrites its value.
    if (word == QLatin1String("set")) {
        ccSpaces();
        if (pos_ >= src_.size() || src_.at(pos_) != '@')
            fail(1032, "Expected '@'", uint32_t(pos_));
        ++pos_;
        QString name = ccWord();
        if (name.isEmpty())
            fail(1010, "Expected identifier", uint32_t(pos_));
        ccSpaces();
        if (pos_ >= src_.size() || src_.at(pos_) != '=')
            fail(1011, "Expected '='", uint32_t(pos_));
        ++pos_;
        ccVars_.insert(name, ccExpression());
        return;
    }
    if (word == QLatin1String("if")) {
        ccSpaces();
        if (pos_ >= src_.size() || src_.at(pos_) != '(')
            fail(1005, "Expected '('", uint32_t(pos_));
        // ccUnary's parenthesis case consumes the whole "(...)" condition; a binary operator right
        // after the ')' continues the expression.
        bool taken = ccExpression().truth();
        // One entry per open @if, recording whether any branch has run. Nested @if blocks stack on
        // it.
        ccIfTaken_.push_back(taken);
        if (!taken)
            ccSkipInactive(at);
        return;
    }
    // @elif, @else or @end with no open @if is error 1002.
    if (ccIfTaken_.empty())
        fail(1002, "Syntax error", at);
    if (word == QLatin1String("end")) {
        ccIfTaken_.pop_back();
        return;
    }
    // @elif / @else reached from an active branch: skip to @end.
    ccIfTaken_.back() = true;
    // ccIfTaken_.back() was just set to true because the branch that ran counts as taken.
    // ccSkipInactive therefore passes over every later @elif/@else and stops only at the matching
    // @end.
    ccSkipInactive(at);
}

// Skips text until the branch that runs (@elif whose condition holds, @else) or @end.
void Lexer::ccSkipInactive(uint32_t at)
{
    // Counts @if blocks nested inside the skipped text, so their @end does not close this one.
    int depth = 0;
    const qsizetype n = src_.size();
    while (pos_ < n) {
        QChar c = src_.at(pos_);
        // Quoted text is skipped whole, backslash escapes included, so an '@' inside a string is
        // not taken as a directive.
        if (c == '"' || c == '\'') {
            ++pos_;
            while (pos_ < n && src_.at(pos_) != c && !isLineTerminator(src_.at(pos_)))
                pos_ += src_.at(pos_) == '\\' ? 2 : 1;
            // Steps over the closing quote, or over the line break that ended an unterminated
            // string.
            ++pos_;
            continue;
        }
        if (c != '@') {
            ++pos_;
            continue;
        }
        ++pos_;
        QString w = ccWord();
        if (w == QLatin1String("if")) {
            ++depth;
        } else if (w == QLatin1String("end")) {
            if (depth == 0) {
                ccIfTaken_.pop_back();
                return;
            }
            --depth;
        } else if (depth == 0 && w == QLatin1String("else")) {
            // @else opens only when no earlier branch of this @if ran.
            if (!ccIfTaken_.back()) {
                ccIfTaken_.back() = true;
                return;
            }
        } else if (depth == 0 && w == QLatin1String("elif")) {
            ccSpaces();
            // The condition is parsed even when a branch already ran, since pos_ must pass over
            // it.
            const bool holds = ccExpression().truth();
            if (!ccIfTaken_.back() && holds) {
                ccIfTaken_.back() = true;
                return;
            }
        }
    }
    // Reaching the end of the source inside an inactive branch is error 1029, reported at the
    // directive that started skipping.
    fail(1029, "Expected '@end'", at);
}

Lexer::CcValue Lexer::ccExpression() { return ccBinary(0); }

Lexer::CcValue Lexer::ccUnary()
{
    ccSpaces();
    if (pos_ >= src_.size())
        fail(1031, "Expected constant", uint32_t(pos_));
    QChar c = src_.at(pos_);
    // Prefix operators apply recursively to the following operand, so "!!@x" and "-(1+2)" work.
    // '!' yields a boolean and the others a number.
    if (c == '!') { ++pos_; return CcValue::boolean(!ccUnary().truth()); }
    if (c == '-') { ++pos_; return {-ccUnary().number, false}; }
    if (c == '+') { ++pos_; return {ccUnary().number, false}; }
    if (c == '~') { ++pos_; return {double(~toInt32(ccUnary().number)), false}; }
    if (c == '(') {
        ++pos_;
        CcValue v = ccBinary(0);
        ccSpaces();
        if (pos_ >= src_.size() || src_.at(pos_) != ')')
            fail(1006, "Expected ')'", uint32_t(pos_));
        ++pos_;
        return v;
    }
    if (c == '@') {
        ++pos_;
        // Unknown names yield NaN, as in conditional().
        return ccVars_.value(ccWord(), CcValue{NAN, false});
    }
    // Letters, digits and points are taken together, so "0x1F" gives 31 and "12abc" gives NaN
    // through stringToNumber.
    if (c.isDigit() || c == '.') {
        qsizetype s = pos_;
        while (pos_ < src_.size() && (src_.at(pos_).isLetterOrNumber() || src_.at(pos_) == '.'))
            ++pos_;
        return {stringToNumber(src_.mid(s, pos_ - s)), false};
    }
    // Only true or false may remain; any other word, or no word, is error 1031.
    QString w = ccWord();
    if (w == QLatin1String("true"))
        return CcValue::boolean(true);
    if (w == QLatin1String("false"))
        return CcValue::boolean(false);
    fail(1031, "Expected constant", uint32_t(pos_));
}

Lexer::CcValue Lexer::ccBinary(int minPrec)
{
    CcValue left = ccUnary();
    struct Op { const char* text; int prec; };
    // Longer operators precede their prefixes where one could match first, e.g. "===" before "==",
    // "||" before "|", "<=" before "<".
    static const Op ops[] = {
        {"||", 1}, {"&&", 2}, {"===", 6}, {"!==", 6}, {"==", 6}, {"!=", 6}, {"<=", 7}, {">=", 7},
        {">>>", 8}, {"<<", 8}, {">>", 8}, {"|", 3}, {"^", 4}, {"&", 5}, {"<", 7}, {">", 7},
        {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10},
    };
    for (;;) {
        ccSpaces();
        const Op* found = nullptr;
        for (const Op& o : ops) {
            if (src_.mid(pos_, qsizetype(strlen(o.text))) == QLatin1String(o.text)) {
                found = &o;
                break;
            }
        }
        // Precedence climbing: an operator binds here only if its precedence is at least minPrec.
        // The right operand is parsed with precedence + 1, making each level left-associative. For
        // example, 1 + 2 * 3: '+' (9) parses its right side at 10, where '*' binds, giving 6 and
        // then 7.
        if (!found || found->prec < minPrec)
            return left;
        pos_ += qsizetype(strlen(found->text));
        const CcValue right = ccBinary(found->prec + 1);
        const double l = left.number, r = right.number;
        const std::string t = found->text;
        // Equality compares only the number fields, so == and === agree. Shift counts use their
        // low five bits, e.g. 1 << 33 gives 2.
        auto num = [](double v) { return CcValue{v, false}; };
        // && and || give one of their operands, as in the language.
        if (t == "||") left = left.truth() ? left : right;
        else if (t == "&&") left = left.truth() ? right : left;
        else if (t == "==" || t == "===") left = CcValue::boolean(l == r);
        else if (t == "!=" || t == "!==") left = CcValue::boolean(l != r);
        else if (t == "<") left = CcValue::boolean(l < r);
        else if (t == ">") left = CcValue::boolean(l > r);
        else if (t == "<=") left = CcValue::boolean(l <= r);
        else if (t == ">=") left = CcValue::boolean(l >= r);
        else if (t == "|") left = num(toInt32(l) | toInt32(r));
        else if (t == "^") left = num(toInt32(l) ^ toInt32(r));
        else if (t == "&") left = num(toInt32(l) & toInt32(r));
        else if (t == "<<") left = num(toInt32(l) << (toUint32(r) & 31));
        else if (t == ">>") left = num(toInt32(l) >> (toUint32(r) & 31));
        else if (t == ">>>") left = num(toUint32(l) >> (toUint32(r) & 31));
        else if (t == "+") left = num(l + r);
        else if (t == "-") left = num(l - r);
        else if (t == "*") left = num(l * r);
        else if (t == "/") left = num(l / r);
        else left = num(std::fmod(l, r));
    }
}

} // namespace orval::script::js
