/*
 * Turns VBScript source text into a flat vector of tokens in one left-to-right pass, so the
 * statement parser can look both ahead and back. Blanks set a flag that the next token records as
 * spaceBefore. Comments, Rem and line continuations produce no tokens, and literals carry their
 * parsed Variant in Token::value. The vector always ends with a Newline token and then an End
 * token. Malformed input stops the scan with a LexError that holds an error number and the
 * character offset where the bad token starts.
 */
#include "script/vbscript/vbslexer.h"

#include "script/runtime/variantformat.h"

#include <QHash>
#include <cmath>

namespace orval::script::vbs {

namespace {

// The table is a function-local static, so it is built on the first call and then shared. Its keys
// are lower case, which is why tokenize looks names up by their lowered spelling and keywords
// match in any case.
const QHash<QString, Kw>& keywords()
{
    static const QHash<QString, Kw> map = {
        {"and", Kw::And}, {"byref", Kw::ByRef}, {"byval", Kw::ByVal}, {"call", Kw::Call},
        {"case", Kw::Case}, {"class", Kw::Class}, {"const", Kw::Const}, {"default", Kw::Default},
        {"dim", Kw::Dim}, {"do", Kw::Do}, {"each", Kw::Each}, {"else", Kw::Else},
        {"elseif", Kw::ElseIf}, {"empty", Kw::Empty}, {"end", Kw::End}, {"eqv", Kw::Eqv},
        {"erase", Kw::Erase}, {"error", Kw::Error}, {"exit", Kw::Exit}, {"explicit", Kw::Explicit},
        {"false", Kw::False}, {"for", Kw::For}, {"function", Kw::Function}, {"get", Kw::Get},
        {"goto", Kw::GoTo}, {"if", Kw::If}, {"imp", Kw::Imp}, {"in", Kw::In}, {"is", Kw::Is},
        {"let", Kw::Let}, {"loop", Kw::Loop}, {"me", Kw::Me}, {"mod", Kw::Mod}, {"new", Kw::New},
        {"next", Kw::Next}, {"not", Kw::Not}, {"nothing", Kw::Nothing}, {"null", Kw::Null},
        {"on", Kw::On}, {"option", Kw::Option}, {"or", Kw::Or}, {"preserve", Kw::Preserve},
        {"private", Kw::Private}, {"property", Kw::Property}, {"public", Kw::Public},
        {"redim", Kw::ReDim}, {"rem", Kw::Rem}, {"resume", Kw::Resume}, {"select", Kw::Select},
        {"set", Kw::Set}, {"step", Kw::Step}, {"stop", Kw::Stop}, {"sub", Kw::Sub},
        {"then", Kw::Then}, {"to", Kw::To}, {"true", Kw::True}, {"until", Kw::Until},
        {"wend", Kw::Wend}, {"while", Kw::While}, {"with", Kw::With}, {"xor", Kw::Xor},
    };
    return map;
}

// A name must start with a letter, so a leading `_` is either a line continuation or a stray
// character.
bool isNameStart(QChar c) { return c.isLetter(); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Picks the narrowest integer type that holds the value: 100 becomes Integer, 40000 becomes Long,
// and 3000000000 falls back to Double.
Variant integerLiteral(double v)
{
    if (v >= -32768 && v <= 32767)
        return Variant(int16_t(v));
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return Variant(int32_t(v));
    return Variant(v);
}

} // namespace

std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> out;
    const int n = int(text.size());
    const QChar* s = text.constData();
    int i = 0;
    // Set by blanks and line continuations. push copies it into the next token and then clears it.
    bool space = false;
    // Returns a reference to the new token so the caller can fill in text or value at once. The
    // reference is only good until the next push, because emplace_back may reallocate.
    auto push = [&](Tok t, int from, int to) -> Token& {
        Token& k = out.emplace_back();
        k.type = t;
        k.pos = uint32_t(from);
        k.end = uint32_t(to);
        k.spaceBefore = space;
        space = false;
        return k;
    };
    // True when only spaces or tabs remain before a CR, an LF or the end of the text.
    auto atLineEnd = [&](int j) {
        while (j < n && (s[j] == u' ' || s[j] == u'\t'))
            ++j;
        return j >= n || s[j] == u'\r' || s[j] == u'\n';
    };

    while (i < n) {
        const QChar c = s[i];
        // A no-break space and a byte-order mark count as blanks, just like a space or a tab.
        if (c == u' ' || c == u'\t' || c == QChar(0xA0) || c == QChar(0xFEFF)) {
            ++i;
            space = true;
            continue;
        }
        // CRLF gives one Newline token that spans both characters. A lone CR or a lone LF gives
        // one as well.
        if (c == u'\r' || c == u'\n') {
            int from = i;
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            ++i;
            push(Tok::Newline, from, i);
            continue;
        }
        // The scan stops at the line break, so the next iteration still emits the Newline that
        // ends the statement.
        if (c == u'\'') {
            while (i < n && s[i] != u'\r' && s[i] != u'\n')
                ++i;
            continue;
        }
        // `_` at the end of a line continues the statement on the next one.
        if (c == u'_' && (i + 1 >= n || !isNameChar(s[i + 1])) && atLineEnd(i + 1)) {
            // The rest of the line and its CR, LF or CRLF are swallowed, so no Newline token is
            // made. For example, `x = 1 _` followed by `+ 2` on the next line lexes as `x = 1 +
            // 2`.
            ++i;
            while (i < n && s[i] != u'\r' && s[i] != u'\n')
                ++i;
            if (i < n && s[i] == u'\r')
                ++i;
            if (i < n && s[i] == u'\n')
                ++i;
            space = true;
            continue;
        }
        if (isNameStart(c)) {
            int from = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            Token& t = push(Tok::Ident, from, i);
            t.text = text.mid(from, i - from);
            t.lower = t.text.toLower();
            t.kw = keywords().value(t.lower, Kw::None);
            // Rem works like `'`: its token is dropped and the rest of the line is skipped,
            // leaving the line break.
            if (t.kw == Kw::Rem) {
                out.pop_back();
                while (i < n && s[i] != u'\r' && s[i] != u'\n')
                    ++i;
            }
            continue;
        }
        // In `[my name]` anything up to `]` on the same line is the name. text excludes the
        // brackets, but pos and end include them. kw stays None, so `[end]` is a plain name.
        if (c == u'[') {
            int from = i++;
            while (i < n && s[i] != u']' && s[i] != u'\r' && s[i] != u'\n')
                ++i;
            if (i >= n || s[i] != u']')
                throw LexError{1032, uint32_t(from)};
            Token& t = push(Tok::Ident, from, i + 1);
            t.text = text.mid(from + 1, i - from - 1);
            t.lower = t.text.toLower();
            t.bracketed = true;
            ++i;
            continue;
        }
        // A doubled quote stands for one quote, so `"a""b"` gives a"b. Reaching a line break or
        // the end of the text first raises 1033.
        if (c == u'"') {
            int from = i++;
            QString v;
            for (;;) {
                if (i >= n || s[i] == u'\r' || s[i] == u'\n')
                    throw LexError{1033, uint32_t(from)};
                if (s[i] == u'"') {
                    if (i + 1 < n && s[i + 1] == u'"') {
                        v += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            push(Tok::Literal, from, i).value = Variant(std::move(v));
            continue;
        }
        // The text between the `#` marks goes to parseDate. A missing closing `#` raises 1032, and
        // a date that does not parse raises 1031.
        if (c == u'#') {
            int from = i++;
            while (i < n && s[i] != u'#' && s[i] != u'\r' && s[i] != u'\n')
                ++i;
            if (i >= n || s[i] != u'#')
                throw LexError{1032, uint32_t(from)};
            auto d = parseDate(text.mid(from + 1, i - from - 1));
            if (!d)
                throw LexError{1031, uint32_t(from)};
            ++i;
            push(Tok::Literal, from, i).value = Variant::date(*d);
            continue;
        }
        // A number may start with a dot, as in `.5`. The exponent is taken only when a digit
        // follows `e`, the sign being optional.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int from = i;
            while (i < n && s[i].isDigit())
                ++i;
            bool isFloat = false;
            if (i < n && s[i] == u'.') {
                isFloat = true;
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            // A letter right after the digits is an error, as in `12abc`. So is `1e`, whose `e`
            // was not taken into the number.
            if (i < n && isNameStart(s[i]))
                throw LexError{1031, uint32_t(from)};
            // Digits too large for a double convert to infinity and are rejected. A fraction or an
            // exponent makes the literal a Double (`1e3` is Double 1000), while `10` is Integer.
            const double v = text.mid(from, i - from).toDouble();
            if (std::isinf(v))
                throw LexError{1031, uint32_t(from)};
            push(Tok::Literal, from, i).value = isFloat ? Variant(v) : integerLiteral(v);
            continue;
        }
        // Handles `&H` hex and `&O` octal literals. The letter may be in either case.
        if (c == u'&' && i + 1 < n && (s[i + 1] == u'h' || s[i + 1] == u'H' || s[i + 1] == u'o' || s[i + 1] == u'O')) {
            const bool hex = s[i + 1].toLower() == u'h';
            int from = i;
            i += 2;
            int digitsFrom = i;
            // Non-ASCII characters are mapped to 'z' before isxdigit sees them, so they end the
            // digit run.
            while (i < n && (hex ? isxdigit(s[i].unicode() < 128 ? s[i].unicode() : 'z') : (s[i] >= u'0' && s[i] <= u'7')))
                ++i;
            if (i == digitsFrom)
                throw LexError{1031, uint32_t(from)};
            bool ok = false;
            const qulonglong v = text.mid(digitsFrom, i - digitsFrom).toULongLong(&ok, hex ? 16 : 8);
            // A value above 32 bits, such as `&H100000000`, raises 1031.
            if (!ok || v > 0xFFFFFFFFull)
                throw LexError{1031, uint32_t(from)};
            bool forceLong = false;
            if (i < n && s[i] == u'&') {
                forceLong = true;
                ++i;
            }
            // Without `&` the digits are 16 bits when they fit (&hFFFF is -1); with it they are
            // 32 bits, and a small value is still an Integer (&h10& is 16, &hFFFF& is 65535).
            Variant val;
            // For example, `&H8000` becomes Integer -32768, `&H8000&` becomes Long 32768, and
            // `&H10000` becomes Long 65536 even without the `&`.
            if (v <= 0x7FFF || (!forceLong && v <= 0xFFFF))
                val = Variant(int16_t(uint16_t(v)));
            else
                val = Variant(int32_t(uint32_t(v)));
            push(Tok::Literal, from, i).value = val;
            continue;
        }
        // Single-character operators and separators, some of which can pair with the next
        // character to form a two-character operator.
        int from = i;
        Tok t;
        switch (c.unicode()) {
        case ':': t = Tok::Colon; break;
        case '(': t = Tok::LParen; break;
        case ')': t = Tok::RParen; break;
        case ',': t = Tok::Comma; break;
        case '.': t = Tok::Dot; break;
        case '=':
            // `=>` and `=<` are accepted spellings of `>=` and `<=`.
            if (i + 1 < n && s[i + 1] == u'>') { t = Tok::Ge; ++i; }
            else if (i + 1 < n && s[i + 1] == u'<') { t = Tok::Le; ++i; }
            else t = Tok::Eq;
            break;
        case '+': t = Tok::Plus; break;
        case '-': t = Tok::Minus; break;
        case '*': t = Tok::Star; break;
        case '/': t = Tok::Slash; break;
        case '\\': t = Tok::Backslash; break;
        case '^': t = Tok::Caret; break;
        case '&': t = Tok::Amp; break;
        // `<>` is Ne and `<=` is Le.
        case '<':
            if (i + 1 < n && s[i + 1] == u'>') { t = Tok::Ne; ++i; }
            else if (i + 1 < n && s[i + 1] == u'=') { t = Tok::Le; ++i; }
            else t = Tok::Lt;
            break;
        // `>=` is Ge, and `><` is another spelling of Ne.
        case '>':
            if (i + 1 < n && s[i + 1] == u'=') { t = Tok::Ge; ++i; }
            else if (i + 1 < n && s[i + 1] == u'<') { t = Tok::Ne; ++i; }
            else t = Tok::Gt;
            break;
        // Any other character raises 1032, for example `$`, or a `_` that starts a word such as
        // `_x`.
        default:
            throw LexError{1032, uint32_t(from)};
        }
        ++i;
        push(t, from, i);
    }
    // This pair comes after any text, even empty text, so the last statement always ends with a
    // Newline and the parser always meets End.
    push(Tok::Newline, n, n);
    push(Tok::End, n, n);
    return out;
}

} // namespace orval::script::vbs
