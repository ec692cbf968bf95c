/*
 * Compiles a JScript regular expression into a small backtracking instruction program and runs it
 * over UTF-16 text. Parser reads the pattern by recursive descent into a tree of Node objects and
 * appends each character class to the Program's class list, which nodes refer to by index.
 * Program::gen then flattens the tree into Inst instructions ending in Match. Matcher interprets
 * those instructions with one explicit stack that holds both pending alternatives and undo records
 * for captures and loop registers, and counts every step against a budget. Regex::compile turns
 * any ParseFailure into a null result; search and matchAt turn an exhausted budget into
 * Status::StepLimit.
 */
#include "script/regex/regex.h"

#include <QChar>
#include <algorithm>

namespace orval::script::regex {

namespace {

// Instructions of the compiled pattern.
enum class Op : uint8_t {
    Char,      // a: code unit (canonical when ignoring case)
    Any,       // any but a line terminator
    Class,     // a: class index
    Bol,
    Eol,
    WordB,
    NotWordB,
    Backref,   // a: group
    Split,     // try a first, on failure b
    Jmp,       // a
    Save,      // a: span slot
    Mark,      // a: register; remembers the position where a loop iteration began
    Progress,  // a: register; fails when the iteration consumed nothing
    Clear,     // captures a..b-1 forgotten (each iteration starts without them)
    Look,      // a: body, b: continuation, c: negative
    LookEnd,
    Match,
};

// The meaning of a, b and c depends on op; for Split, a is the path taken now and b is pushed as
// the alternative.
struct Inst {
    Op op;
    int a = 0, b = 0, c = 0;
};

// Ranges are put in sorted, merged form by classNode, which inRanges needs for its binary search;
// negate flips the result in classMatch.
struct CharClass {
    std::vector<std::pair<char16_t, char16_t>> ranges; // sorted, merged
    bool negate = false;
};

using Ranges = std::vector<std::pair<char16_t, char16_t>>;

bool isLineTerminator(char16_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }
// ASCII only, so \b and \B treat every non-ASCII letter as a non-word character.
bool isWordChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// ASCII is uppercased by subtracting 32, so 'a' (0x61) becomes 'A' (0x41); other characters use
// QChar's uppercase, but a result outside the BMP or inside ASCII keeps the character as it is, so
// no non-ASCII character ever canonicalizes to an ASCII one.
char16_t canonicalize(char16_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    char32_t u = QChar::toUpper(char32_t(c));
    if (u > 0xFFFF || u < 128)
        return c;
    return char16_t(u);
}

// Sorts by start, then merges ranges that overlap or touch: {'a','c'} and {'d','f'} become
// {'a','f'} because 'd' is at most 'c' + 1. The int arithmetic keeps 0xFFFF + 1 from wrapping.
Ranges normalize(Ranges r)
{
    std::sort(r.begin(), r.end());
    Ranges out;
    for (auto& p : r) {
        if (!out.empty() && int(p.first) <= int(out.back().second) + 1)
            out.back().second = std::max(out.back().second, p.second);
        else
            out.push_back(p);
    }
    return out;
}

// Emits the gaps between the normalized ranges across the whole BMP. For {'0','9'} (0x30 to 0x39)
// this gives {0, 0x2F} and {0x3A, 0xFFFF}; an empty input gives {0, 0xFFFF}. next is an int, so
// after a range ending at 0xFFFF it is 0x10000 and no final range is added.
Ranges complement(const Ranges& in)
{
    Ranges n = normalize(in), out;
    int next = 0;
    for (auto& p : n) {
        if (p.first > next)
            out.push_back({char16_t(next), char16_t(p.first - 1)});
        next = p.second + 1;
    }
    if (next <= 0xFFFF)
        out.push_back({char16_t(next), char16_t(0xFFFF)});
    return out;
}

Ranges digitRanges() { return {{'0', '9'}}; }
Ranges wordRanges() { return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}; }
Ranges spaceRanges()
{
    return normalize({{9, 13}, {32, 32}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                      {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
                      {0xFEFF, 0xFEFF}});
}

// Binary search over sorted, non-overlapping ranges; gives a wrong answer on unnormalized input.
bool inRanges(const Ranges& r, char16_t c)
{
    size_t lo = 0, hi = r.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c < r[mid].first)
            hi = mid;
        else if (c > r[mid].second)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

// ---- parse tree ---------------------------------------------------------------------

struct Node {
    // Empty is handled by gen but never created by the parser shown here; Concat with no kids is
    // what an empty alternative becomes.
    enum Kind { Empty, Char, Any, Class, Bol, Eol, WordB, NotWordB, Backref, Group, Look, Alt, Concat, Repeat } kind;
    char16_t ch = 0;
    int index = -1;       // class index, group number (-1: not capturing), backref group
    bool negative = false; // lookahead
    int min = 0, max = -1; // repeat; max -1 is unbounded
    bool greedy = true;
    // Capture numbers in [firstGroup, groupEnd) lie inside a repeated atom and are cleared at the
    // start of each iteration; equal values mean none.
    int firstGroup = 0, groupEnd = 0; // captures inside a repeated atom
    std::vector<std::unique_ptr<Node>> kids;
};

using NodePtr = std::unique_ptr<Node>;

// Thrown by Parser::fail and by Program's size checks and caught only in Regex::compile, which
// copies number and message into CompileError.
struct ParseFailure {
    int number;
    const char* message;
};

// Limits the recursion of disjunction, which nests once per parenthesized group.
constexpr int MaxNesting = 200;
// Cap on the instruction count, since quantifiers copy their atom's code once per required or
// optional iteration.
constexpr size_t MaxProgram = 200000;

// Holds references to the pattern and to the class list owned by the Program being built. The
// constructor pre-counts groups so an escape like \3 is known to be a back reference even when
// group 3 opens later in the pattern.
class Parser {
public:
    Parser(const QString& p, bool ignoreCase, std::vector<CharClass>& classes)
        : s_(p), ignoreCase_(ignoreCase), classes_(classes) { totalGroups_ = countGroups(); }

    NodePtr parse()
    {
        NodePtr n = disjunction();
        // disjunction stops only at the end or at a ')' that no group consumed, so leftover text
        // here is an unmatched close parenthesis.
        if (pos_ < s_.size()) {
            if (s_[pos_] == ')')
                fail(5017, "Syntax error in regular expression");
            fail(5017, "Syntax error in regular expression");
        }
        return n;
    }
    int groups() const { return groupCount_; }

private:
    [[noreturn]] void fail(int n, const char* m) { throw ParseFailure{n, m}; }
    bool more() const { return pos_ < s_.size(); }
    char16_t peek() const { return more() ? s_[pos_].unicode() : 0; }

    // Counts '(' not followed by '?', skipping escaped characters and the contents of classes:
    // "(a)(?:b)[(]\(" counts 1.
    int countGroups() const
    {
        int n = 0;
        bool inClass = false;
        for (qsizetype i = 0; i < s_.size(); ++i) {
            QChar c = s_[i];
            if (c == '\\') { ++i; continue; }
            if (inClass) { if (c == ']') inClass = false; continue; }
            if (c == '[') inClass = true;
            else if (c == '(' && !(i + 1 < s_.size() && s_[i + 1] == '?')) ++n;
        }
        return n;
    }

    NodePtr make(Node::Kind k)
    {
        auto n = std::make_unique<Node>();
        n->kind = k;
        return n;
    }

    // Without a '|' the single alternative is returned unwrapped; each nesting level is counted so
    // deep groups fail with 5017 instead of overflowing the stack.
    NodePtr disjunction()
    {
        if (++depth_ > MaxNesting)
            fail(5017, "Regular expression too complex");
        NodePtr first = alternative();
        if (peek() != '|' || !more()) {
            --depth_;
            return first;
        }
        NodePtr alt = make(Node::Alt);
        alt->kids.push_back(std::move(first));
        while (more() && peek() == '|') {
            ++pos_;
            alt->kids.push_back(alternative());
        }
        --depth_;
        return alt;
    }

    // Always returns a Concat, empty when the alternative has no terms, so "a|" has a second
    // branch that matches the empty string.
    NodePtr alternative()
    {
        NodePtr seq = make(Node::Concat);
        while (more() && peek() != '|' && peek() != ')')
            seq->kids.push_back(term());
        return seq;
    }

    // Saturates at 1,000,000,000 so the int never overflows; returns false with out set to 0 when
    // no digit was read.
    bool readInt(int& out)
    {
        qsizetype start = pos_;
        long long v = 0;
        while (more() && peek() >= '0' && peek() <= '9') {
            v = std::min<long long>(v * 10 + (peek() - '0'), 1'000'000'000);
            ++pos_;
        }
        out = int(v);
        return pos_ > start;
    }

    // Tries to read {n}, {n,}, {n,m} at a '{'; restores the position if it is not one.
    bool braceQuantifier(int& min, int& max)
    {
        qsizetype save = pos_;
        ++pos_;
        if (!readInt(min)) { pos_ = save; return false; }
        max = min;
        if (peek() == ',') {
            ++pos_;
            // "{2,}" has no digits after the comma and so becomes min 2 with max -1, unbounded.
            if (!readInt(max))
                max = -1;
        }
        // For "{2" or "{2,x" the '{' is left for atom to read as a literal.
        if (peek() != '}') { pos_ = save; return false; }
        ++pos_;
        return true;
    }

    // ^, $, \b and \B are returned before any quantifier is looked at, so "^*" reaches atom on the
    // '*' and fails with 5018. groupsBefore lets the Repeat know which captures its atom holds: in
    // "(a)(b)*" it is 1 and the atom opens group 2, giving firstGroup 2 and groupEnd 3.
    NodePtr term()
    {
        char16_t c = peek();
        if (c == '^') { ++pos_; return make(Node::Bol); }
        if (c == '$') { ++pos_; return make(Node::Eol); }
        if (c == '\\' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'b' || s_[pos_ + 1] == 'B')) {
            pos_ += 2;
            return make(s_[pos_ - 1] == 'b' ? Node::WordB : Node::NotWordB);
        }
        int groupsBefore = groupCount_;
        NodePtr atom = this->atom();
        int min, max;
        c = peek();
        if (c == '*') { min = 0; max = -1; ++pos_; }
        else if (c == '+') { min = 1; max = -1; ++pos_; }
        else if (c == '?') { min = 0; max = 1; ++pos_; }
        else if (c == '{' && braceQuantifier(min, max)) {
            // "{3,2}" is rejected; an unbounded max of -1 is exempt.
            if (max >= 0 && max < min)
                fail(5017, "Syntax error in regular expression");
        } else
            return atom;
        NodePtr rep = make(Node::Repeat);
        rep->min = min;
        rep->max = max;
        // A '?' after any quantifier makes it lazy, which setSplit turns into trying the exit
        // before the body.
        if (peek() == '?') { rep->greedy = false; ++pos_; }
        rep->firstGroup = groupsBefore + 1;
        rep->groupEnd = groupCount_ + 1;
        rep->kids.push_back(std::move(atom));
        return rep;
    }

    // Under ignoreCase the stored character is canonical, matching the canonicalized input that
    // Op::Char compares it with.
    NodePtr charNode(char16_t c)
    {
        NodePtr n = make(Node::Char);
        n->ch = ignoreCase_ ? canonicalize(c) : c;
        return n;
    }

    // The new class goes at the end of the shared list, so its index stays valid for the Op::Class
    // instruction that gen emits.
    NodePtr classNode(Ranges r, bool negate)
    {
        CharClass cc;
        cc.ranges = normalize(std::move(r));
        cc.negate = negate;
        classes_.push_back(std::move(cc));
        NodePtr n = make(Node::Class);
        n->index = int(classes_.size() - 1);
        return n;
    }

    NodePtr atom()
    {
        char16_t c = peek();
        switch (c) {
        case '.': ++pos_; return make(Node::Any);
        case '(': {
            ++pos_;
            NodePtr g;
            if (peek() == '?') {
                ++pos_;
                char16_t k = peek();
                if (k != ':' && k != '=' && k != '!')
                    fail(5017, "Syntax error in regular expression");
                ++pos_;
                g = make(k == ':' ? Node::Group : Node::Look);
                g->negative = k == '!';
            } else {
                g = make(Node::Group);
                g->index = ++groupCount_;
            }
            // Lookaheads and (?: ) groups keep index -1, so gen emits no Save for them.
            g->kids.push_back(disjunction());
            if (peek() != ')' || !more())
                fail(5020, "Expected ')' in regular expression");
            ++pos_;
            return g;
        }
        case ')':
            fail(5017, "Syntax error in regular expression");
        case '*': case '+': case '?':
            fail(5018, "Unexpected quantifier");
        case '{': {
            int a, b;
            // A valid quantifier with nothing to repeat is an error; otherwise braceQuantifier has
            // restored the position and the '{' is consumed as a literal, as in "a{" or "{x}".
            if (braceQuantifier(a, b))
                fail(5018, "Unexpected quantifier");
            ++pos_;
            return charNode('{');
        }
        case '[': return charClass();
        case '\\': return atomEscape();
        default:
            ++pos_;
            return charNode(c);
        }
    }

    int hexValue(char16_t c) const
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // \xHH and \uHHHH; when the digits are not there, the letter stands for itself.
    char16_t hexEscape(int digits, char16_t letter)
    {
        // Too few characters or a non-hex digit leaves the position unchanged and yields the
        // letter, so "\x4g" matches "x4g".
        if (pos_ + digits > s_.size())
            return letter;
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            int h = hexValue(s_[pos_ + i].unicode());
            if (h < 0)
                return letter;
            v = v * 16 + h;
        }
        pos_ += digits;
        return char16_t(v);
    }

    // Character escapes shared by atoms and classes; false for class escapes (\d ...).
    bool characterEscape(char16_t e, char16_t& out)
    {
        switch (e) {
        case 'f': out = '\f'; return true;
        case 'n': out = '\n'; return true;
        case 'r': out = '\r'; return true;
        case 't': out = '\t'; return true;
        case 'v': out = '\v'; return true;
        // A control escape takes the letter modulo 32: "\cJ" gives 'J' (74) % 32 = 10, a line
        // feed. Without a letter the backslash matches itself and the 'c' is read again, so "\c1"
        // matches the text \c1.
        case 'c':
            if (more() && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z'))) {
                out = char16_t(peek() % 32);
                ++pos_;
            } else {
                out = '\\';
                --pos_; // the 'c' is read again as a literal
            }
            return true;
        case 'x': out = hexEscape(2, 'x'); return true;
        case 'u': out = hexEscape(4, 'u'); return true;
        // Any other character stands for itself, so "\." matches a dot and "\q" matches 'q'.
        default: out = e; return true;
        }
    }

    // \D, \W and \S are built as complements over the whole BMP, so they hold non-ASCII characters
    // too.
    bool classEscape(char16_t e, Ranges& r)
    {
        switch (e) {
        case 'd': r = digitRanges(); return true;
        case 'D': r = complement(digitRanges()); return true;
        case 'w': r = wordRanges(); return true;
        case 'W': r = complement(wordRanges()); return true;
        case 's': r = spaceRanges(); return true;
        case 'S': r = complement(spaceRanges()); return true;
        default: return false;
        }
    }

    // Reads up to three octal digits while the value stays at most 0xFF: "\377" gives 255, while
    // "\400" reads "40" as 32 and leaves the '0' for the next atom. "\0" gives 0.
    char16_t octal()
    {
        int v = 0, n = 0;
        while (more() && n < 3 && peek() >= '0' && peek() <= '7' && v * 8 + (peek() - '0') <= 0xFF) {
            v = v * 8 + (peek() - '0');
            ++pos_;
            ++n;
        }
        return char16_t(v);
    }

    // A decimal escape reads all its digits; if that number is at most the pattern's group count
    // it is a back reference, otherwise it is reread as a literal '8' or '9' or as octal. With two
    // groups, "\2" refers to group 2 while "\12" is octal 012, a line feed.
    NodePtr atomEscape()
    {
        ++pos_;
        if (!more())
            fail(5017, "Syntax error in regular expression");
        char16_t e = peek();
        if (e >= '1' && e <= '9') {
            qsizetype save = pos_;
            int n;
            readInt(n);
            if (n <= totalGroups_) {
                NodePtr b = make(Node::Backref);
                b->index = n;
                return b;
            }
            pos_ = save;
            if (e >= '8')
                { ++pos_; return charNode(e); }
            return charNode(octal());
        }
        if (e == '0') {
            return charNode(octal());
        }
        // The escape letter is consumed here; characterEscape moves back one step only for a \c
        // without a control letter.
        ++pos_;
        Ranges r;
        if (classEscape(e, r))
            return classNode(std::move(r), false);
        char16_t out;
        characterEscape(e, out);
        return charNode(out);
    }

    // One class atom; returns false (with `r` set) for a class escape like \d.
    bool classAtom(char16_t& c, Ranges& r)
    {
        char16_t x = peek();
        ++pos_;
        if (x != '\\')
            { c = x; return true; }
        if (!more())
            fail(5019, "Expected ']' in regular expression");
        char16_t e = peek();
        ++pos_;
        if (e == 'b') { c = '\b'; return true; }
        // Steps back so octal reads the first digit itself.
        if (e >= '0' && e <= '7') { --pos_; c = octal(); return true; }
        if (classEscape(e, r))
            return false;
        characterEscape(e, c);
        return true;
    }

    NodePtr charClass()
    {
        ++pos_;
        bool negate = false;
        // A leading '^' negates the whole class; a '^' later in the class is an ordinary
        // character.
        if (peek() == '^' && more()) { negate = true; ++pos_; }
        Ranges all;
        while (true) {
            if (!more())
                fail(5019, "Expected ']' in regular expression");
            if (peek() == ']') { ++pos_; break; }
            char16_t a;
            Ranges ra;
            bool single = classAtom(a, ra);
            if (!single) {
                all.insert(all.end(), ra.begin(), ra.end());
                continue;
            }
            // A '-' just before ']' is literal: in "[a-]" the 'a' is added alone and the '-' is
            // read as the next atom.
            if (peek() == '-' && pos_ + 1 < s_.size() && s_[pos_ + 1] != ']') {
                ++pos_;
                char16_t b;
                Ranges rb;
                if (!classAtom(b, rb)) {
                    // [a-\d]: the dash is literal, as browsers read it
                    all.push_back({a, a});
                    all.push_back({'-', '-'});
                    all.insert(all.end(), rb.begin(), rb.end());
                    continue;
                }
                // "[z-a]" fails with 5021.
                if (b < a)
                    fail(5021, "Invalid range in character set");
                all.push_back({a, b});
            } else
                all.push_back({a, a});
        }
        if (ignoreCase_) {
            // Add the other case of every letter so the match can test the code unit as is.
            Ranges extra;
            for (auto& p : all) {
                // Ranges wider than 2000 characters are skipped to bound the work; classMatch
                // tests the input's upper and lower case at match time for those.
                if (int(p.second) - int(p.first) > 2000)
                    continue; // wide ranges: the per-character case test handles them
                for (int ch = p.first; ch <= p.second; ++ch) {
                    char32_t u = QChar::toUpper(char32_t(ch)), l = QChar::toLower(char32_t(ch));
                    if (u != char32_t(ch) && u <= 0xFFFF) extra.push_back({char16_t(u), char16_t(u)});
                    if (l != char32_t(ch) && l <= 0xFFFF) extra.push_back({char16_t(l), char16_t(l)});
                }
            }
            all.insert(all.end(), extra.begin(), extra.end());
        }
        return classNode(std::move(all), negate);
    }

    const QString& s_;
    qsizetype pos_ = 0;
    bool ignoreCase_;
    std::vector<CharClass>& classes_;
    int groupCount_ = 0;
    int totalGroups_ = 0;
    int depth_ = 0;
};

} // namespace

// ---- compiled program ---------------------------------------------------------------

class Program {
public:
    // Instruction addresses in Split, Jmp and Look are indices into this vector.
    std::vector<Inst> code;
    std::vector<CharClass> classes;
    int groups = 0;     // capturing groups, without group 0
    // One register per unbounded repeat, holding where its current iteration began.
    int registers = 0;
    bool ignoreCase = false;
    bool multiline = false;

    // Recursive emitter; the size check at entry stops runaway growth from nested quantifiers
    // before the code gets larger still.
    void gen(const Node& n)
    {
        if (code.size() > MaxProgram)
            throw ParseFailure{5017, "Regular expression too complex"};
        switch (n.kind) {
        case Node::Empty: break;
        case Node::Char: code.push_back({Op::Char, n.ch}); break;
        case Node::Any: code.push_back({Op::Any}); break;
        case Node::Class: code.push_back({Op::Class, n.index}); break;
        case Node::Bol: code.push_back({Op::Bol}); break;
        case Node::Eol: code.push_back({Op::Eol}); break;
        case Node::WordB: code.push_back({Op::WordB}); break;
        case Node::NotWordB: code.push_back({Op::NotWordB}); break;
        case Node::Backref: code.push_back({Op::Backref, n.index}); break;
        case Node::Concat:
            for (auto& k : n.kids)
                gen(*k);
            break;
        // Capture n writes spans slots 2n and 2n+1; slots 0 and 1 belong to the whole match and
        // are set by tryAt.
        case Node::Group:
            if (n.index >= 0)
                code.push_back({Op::Save, 2 * n.index});
            gen(*n.kids[0]);
            if (n.index >= 0)
                code.push_back({Op::Save, 2 * n.index + 1});
            break;
        // Layout is Look, body, LookEnd; the continuation address in b is patched once the body's
        // length is known, and Matcher::run returns at LookEnd.
        case Node::Look: {
            size_t look = code.size();
            code.push_back({Op::Look, int(look + 1), 0, n.negative ? 1 : 0});
            gen(*n.kids[0]);
            code.push_back({Op::LookEnd});
            code[look].b = int(code.size());
            break;
        }
        // "a|b|c" becomes Split(a, L2); a; Jmp end; L2: Split(b, L3); b; Jmp end; L3: c; end. The
        // last branch needs no Split or Jmp, and the Jmp targets are patched once the end is
        // known.
        case Node::Alt: {
            std::vector<size_t> jumps;
            for (size_t i = 0; i < n.kids.size(); ++i) {
                if (i + 1 < n.kids.size()) {
                    size_t split = code.size();
                    code.push_back({Op::Split, int(split + 1), 0});
                    gen(*n.kids[i]);
                    jumps.push_back(code.size());
                    code.push_back({Op::Jmp, 0});
                    code[split].b = int(code.size());
                } else
                    gen(*n.kids[i]);
            }
            for (size_t j : jumps)
                code[j].a = int(code.size());
            break;
        }
        case Node::Repeat: genRepeat(n); break;
        }
    }

    // Clearing the atom's captures first means "(a|(b))+" on "ba" ends with group 2 unset, since
    // the second iteration matched 'a' without entering it.
    void genIteration(const Node& n)
    {
        if (n.groupEnd > n.firstGroup)
            code.push_back({Op::Clear, 2 * n.firstGroup, 2 * n.groupEnd});
        gen(*n.kids[0]);
    }

    // Required iterations are unrolled; the 100000 cap limits the loop while MaxProgram still
    // rejects programs that grow too large. An unbounded tail is Split(body, exit); Mark r; body;
    // Progress r; Jmp back, where Progress fails an iteration that consumed nothing, so "(a*)*"
    // cannot loop forever and backtracks to the exit.
    void genRepeat(const Node& n)
    {
        const int minCount = std::min(n.min, 100000);
        for (int i = 0; i < minCount; ++i) {
            genIteration(n);
            if (code.size() > MaxProgram)
                throw ParseFailure{5017, "Regular expression too complex"};
        }
        if (n.max < 0) {
            int reg = registers++;
            size_t loop = code.size();
            code.push_back({Op::Split});
            code.push_back({Op::Mark, reg});
            genIteration(n);
            code.push_back({Op::Progress, reg});
            code.push_back({Op::Jmp, int(loop)});
            setSplit(loop, loop + 1, code.size(), n.greedy);
            return;
        }
        // Optional iterations nest: x{1,3} is x(x(x)?)?
        std::vector<size_t> splits;
        for (int i = minCount; i < n.max; ++i) {
            splits.push_back(code.size());
            code.push_back({Op::Split});
            genIteration(n);
            if (code.size() > MaxProgram)
                throw ParseFailure{5017, "Regular expression too complex"};
        }
        for (size_t s : splits)
            setSplit(s, s + 1, code.size(), n.greedy);
    }

    // Greedy tries the body first and keeps the exit as the alternative; lazy does the reverse.
    void setSplit(size_t at, size_t body, size_t exit, bool greedy)
    {
        code[at].a = int(greedy ? body : exit);
        code[at].b = int(greedy ? exit : body);
    }
};

namespace {

// Thrown from Matcher::run when the budget runs out and caught in search and matchAt.
struct StepLimitReached {};

// Branch resumes at pc a with position b; Restore puts value b back in span slot a; RestoreReg
// does the same for loop register a.
enum class Entry : uint8_t { Branch, Restore, RestoreReg };
struct Backtrack {
    Entry kind;
    int a, b;
};

// One Matcher serves a whole search, so the step budget is shared by all start positions tried;
// spans has two slots per group plus two for the whole match, with -1 meaning unset.
class Matcher {
public:
    Matcher(const Program& p, const QString& input, int64_t budget)
        : p_(p), s_(reinterpret_cast<const char16_t*>(input.utf16())), len_(int(input.size())), budget_(budget)
    {
        spans.assign(size_t(2 * (p.groups + 1)), -1);
        regs_.assign(size_t(p.registers), -1);
    }

    // Captures and the stack are reset for each start position; group 0 is filled in only after a
    // successful run.
    bool tryAt(int pos)
    {
        std::fill(spans.begin(), spans.end(), -1);
        stack_.clear();
        int end;
        if (!run(0, pos, 0, end))
            return false;
        spans[0] = pos;
        spans[1] = end;
        return true;
    }

    std::vector<int> spans;

private:
    // Positions outside the text count as non-word, so \b succeeds at the start of "a".
    bool wordAt(int i) const { return i >= 0 && i < len_ && isWordChar(s_[i]); }

    // Tests the character itself, then under ignoreCase both its upper and lower case, and applies
    // negation last so "[^a]" with i rejects 'A'.
    bool classMatch(const CharClass& cc, char16_t c) const
    {
        bool in = inRanges(cc.ranges, c);
        if (!in && p_.ignoreCase) {
            char32_t u = QChar::toUpper(char32_t(c)), l = QChar::toLower(char32_t(c));
            in = (u <= 0xFFFF && inRanges(cc.ranges, char16_t(u))) ||
                 (l <= 0xFFFF && inRanges(cc.ranges, char16_t(l)));
        }
        return in != cc.negate;
    }

    // The old value is pushed first so backtracking past this point restores it.
    void setSpan(int slot, int value)
    {
        stack_.push_back({Entry::Restore, slot, spans[size_t(slot)]});
        spans[size_t(slot)] = value;
    }

    // Pops back to `base`, undoing capture changes on the way.
    void unwindTo(size_t base)
    {
        // Used when a negative lookahead succeeds, to throw away everything it did, captures
        // included.
        while (stack_.size() > base) {
            Backtrack e = stack_.back();
            stack_.pop_back();
            if (e.kind == Entry::Restore)
                spans[size_t(e.a)] = e.b;
            else if (e.kind == Entry::RestoreReg)
                regs_[size_t(e.a)] = e.b;
        }
    }

    // base is the stack depth this call may not pop below, so a failing lookahead returns false
    // instead of resuming the outer pattern's alternatives. Returns true at Match or LookEnd with
    // endPos set.
    bool run(int pc, int pos, size_t base, int& endPos)
    {
        const Inst* code = p_.code.data();
        for (;;) {
            // Every executed instruction costs one step, including those reached by backtracking.
            if (--budget_ < 0)
                throw StepLimitReached{};
            const Inst& in = code[pc];
            switch (in.op) {
            case Op::Char:
                if (pos < len_ && (p_.ignoreCase ? canonicalize(s_[pos]) : s_[pos]) == char16_t(in.a)) {
                    ++pos, ++pc;
                    continue;
                }
                break;
            case Op::Any:
                if (pos < len_ && !isLineTerminator(s_[pos])) { ++pos, ++pc; continue; }
                break;
            case Op::Class:
                if (pos < len_ && classMatch(p_.classes[size_t(in.a)], s_[pos])) { ++pos, ++pc; continue; }
                break;
            case Op::Bol:
                if (pos == 0 || (p_.multiline && isLineTerminator(s_[pos - 1]))) { ++pc; continue; }
                break;
            case Op::Eol:
                if (pos == len_ || (p_.multiline && isLineTerminator(s_[pos]))) { ++pc; continue; }
                break;
            case Op::WordB:
                if (wordAt(pos - 1) != wordAt(pos)) { ++pc; continue; }
                break;
            case Op::NotWordB:
                if (wordAt(pos - 1) == wordAt(pos)) { ++pc; continue; }
                break;
            case Op::Backref: {
                int st = spans[size_t(2 * in.a)], en = spans[size_t(2 * in.a + 1)];
                // A reference to a group that is not set matches the empty string.
                if (st < 0 || en < st) { ++pc; continue; }
                int n = en - st;
                if (pos + n > len_)
                    break;
                bool ok = true;
                for (int i = 0; i < n && ok; ++i) {
                    char16_t x = s_[st + i], y = s_[pos + i];
                    ok = x == y || (p_.ignoreCase && canonicalize(x) == canonicalize(y));
                }
                if (!ok)
                    break;
                pos += n, ++pc;
                continue;
            }
            // Pushes b with the current position as the alternative and continues at a.
            case Op::Split:
                stack_.push_back({Entry::Branch, in.b, pos});
                pc = in.a;
                continue;
            case Op::Jmp:
                pc = in.a;
                continue;
            case Op::Save:
                setSpan(in.a, pos);
                ++pc;
                continue;
            // The old register value is recorded so backtracking into an earlier iteration sees
            // its own starting position again.
            case Op::Mark:
                stack_.push_back({Entry::RestoreReg, in.a, regs_[size_t(in.a)]});
                regs_[size_t(in.a)] = pos;
                ++pc;
                continue;
            case Op::Progress:
                if (regs_[size_t(in.a)] == pos)
                    break; // an empty iteration ends the loop by failing this path
                ++pc;
                continue;
            // Only slots that are set get an undo record, which keeps the stack small in long
            // loops.
            case Op::Clear:
                for (int i = in.a; i < in.b; ++i)
                    if (spans[size_t(i)] != -1)
                        setSpan(i, -1);
                ++pc;
                continue;
            // The body runs in a nested call starting at the current position, and the
            // continuation resumes at that same position, so a lookahead consumes nothing. On a
            // failed body the nested call has already undone its changes down to mark.
            case Op::Look: {
                size_t mark = stack_.size();
                int ignored;
                bool ok = run(in.a, pos, mark, ignored);
                if (in.c == 0) {
                    if (!ok)
                        break;
                    // Lookahead is atomic: drop its alternatives, keep the undo records
                    // of the captures it set.
                    size_t w = mark;
                    // Removing the body's Branch entries makes the lookahead atomic: a later
                    // failure cannot re-enter it to try other ways of matching.
                    for (size_t r = mark; r < stack_.size(); ++r)
                        if (stack_[r].kind != Entry::Branch)
                            stack_[w++] = stack_[r];
                    stack_.resize(w);
                } else {
                    if (ok) {
                        // A successful negative lookahead fails this path, and its captures are
                        // undone so none leak out.
                        unwindTo(mark);
                        break;
                    }
                }
                pc = in.b;
                continue;
            }
            case Op::LookEnd:
            case Op::Match:
                endPos = pos;
                return true;
            }
            // failure: resume at the latest alternative
            for (;;) {
                if (stack_.size() <= base)
                    return false;
                Backtrack e = stack_.back();
                stack_.pop_back();
                if (e.kind == Entry::Branch) {
                    pc = e.a;
                    pos = e.b;
                    break;
                }
                if (e.kind == Entry::Restore)
                    spans[size_t(e.a)] = e.b;
                else
                    regs_[size_t(e.a)] = e.b;
            }
        }
    }

    const Program& p_;
    // Points into the caller's string, which must outlive the Matcher; both search and matchAt
    // keep it alive for the call.
    const char16_t* s_;
    int len_;
    int64_t budget_;
    std::vector<int> regs_;
    std::vector<Backtrack> stack_;
};

} // namespace

Regex::~Regex() = default;

int Regex::captureCount() const noexcept { return program_->groups; }

// Accepts only g, i and m, each at most once, in any order; the empty string gives all flags off.
// flags is reset even when the text is rejected.
bool Regex::parseFlags(const QString& text, Flags& flags)
{
    flags = Flags{};
    bool g = false, i = false, m = false;
    for (QChar c : text) {
        bool* f = c == 'g' ? &g : c == 'i' ? &i : c == 'm' ? &m : nullptr;
        if (!f || *f)
            return false;
        *f = true;
    }
    flags.global = g;
    flags.ignoreCase = i;
    flags.multiline = m;
    return true;
}

// Parser fills program->classes directly through its reference, and the final Match is what lets
// run return at the end of the pattern. On any ParseFailure the result is null and error is filled
// only if given.
std::shared_ptr<Regex> Regex::compile(const QString& pattern, Flags flags, CompileError* error)
{
    auto program = std::make_unique<Program>();
    program->ignoreCase = flags.ignoreCase;
    program->multiline = flags.multiline;
    try {
        Parser parser(pattern, flags.ignoreCase, program->classes);
        NodePtr root = parser.parse();
        program->groups = parser.groups();
        program->gen(*root);
        program->code.push_back({Op::Match});
    } catch (const ParseFailure& f) {
        if (error) {
            error->number = f.number;
            error->message = QString::fromLatin1(f.message);
        }
        return nullptr;
    }
    std::shared_ptr<Regex> re(new Regex);
    re->source_ = pattern;
    re->flags_ = flags;
    re->program_ = std::move(program);
    return re;
}

// A negative start counts as 0, and the loop includes input.size() itself, so a pattern that can
// match empty text matches at the end. The first start position with a match wins.
Status Regex::search(const QString& input, int from, Match& match, int64_t stepBudget) const
{
    if (from < 0)
        from = 0;
    Matcher m(*program_, input, stepBudget);
    try {
        for (int at = from; at <= input.size(); ++at) {
            if (m.tryAt(at)) {
                match.spans = std::move(m.spans);
                return Status::Matched;
            }
        }
    } catch (const StepLimitReached&) {
        return Status::StepLimit;
    }
    return Status::NoMatch;
}

// Tries only the given position; a position outside 0 to input.size() is NoMatch without running
// the program.
Status Regex::matchAt(const QString& input, int at, Match& match, int64_t stepBudget) const
{
    if (at < 0 || at > input.size())
        return Status::NoMatch;
    Matcher m(*program_, input, stepBudget);
    try {
        if (m.tryAt(at)) {
            match.spans = std::move(m.spans);
            return Status::Matched;
        }
    } catch (const StepLimitReached&) {
        return Status::StepLimit;
    }
    return Status::NoMatch;
}

} // namespace orval::script::regex
