/*
 * Checks the regex engine through its public calls. run parses flag letters, compiles, searches
 * from an offset and flattens the outcome into one string, so a table of patterns can be compared
 * with plain string equality. Further tests pin numbered compile errors, forward search against
 * anchored matching, a step budget that must stop exponential backtracking in bounded time, a long
 * input that must not exhaust the stack, and thousands of randomly edited patterns that must
 * compile and search or fail with a message.
 */
#include "script/regex/regex.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <random>

using namespace orval::script::regex;

namespace {

// Result of a search as "start:end" of the whole match and each group ("-" unmatched),
// or "none" / "limit" / "error <number>".
std::string run(const QString& pattern, const QString& flags, const QString& input, int from = 0)
{
    // parseFlags returns false for a repeated or unknown letter, as the error test shows, so such
    // flags end here before any compile.
    Flags f;
    if (!Regex::parseFlags(flags, f))
        return "bad flags";
    CompileError err;
    // On failure compile gives a null result and sets err.number, which comes back as "error N".
    auto re = Regex::compile(pattern, f, &err);
    if (!re)
        return "error " + std::to_string(err.number);
    Match m;
    Status s = re->search(input, from, m);
    if (s == Status::NoMatch)
        return "none";
    if (s == Status::StepLimit)
        return "limit";
    std::string out;
    // Group 0 is the whole match. Each group adds its matched text, or "-" if it took no part,
    // joined by single spaces: "(a)(b)?(c)" on "ac" yields "ac a - c", and an empty group leaves
    // an empty field.
    for (int g = 0; g < m.groupCount(); ++g) {
        if (g)
            out += ' ';
        out += m.matched(g) ? m.text(input, g).toStdString() : "-";
    }
    return out;
}

struct Case {
    const char* pattern;
    const char* flags;
    const char* input;
    const char* expected;
};

} // namespace

// Rows follow backtracking rules. "(a|ab)(c|bcd)(d*)" on "abcd" takes "a" then "bcd", leaving d*
// empty. Captures inside a repeated group clear on each pass, so in "(z)((a+)?(b+)?(c))*" the last
// pass "ac" leaves group 4 as "-". "\\1(a)" refers to a group not yet set and matches empty.
TEST(Regex, MatchesTableOfPatterns)
{
    const Case cases[] = {
        {"abc", "", "xxabcxx", "abc"},
        {"a.c", "", "a\nc abc", "abc"},
        {"^b", "", "a\nb", "none"},
        {"^b", "m", "a\nb", "b"},
        {"a$", "m", "a\nb", "a"},
        {"a$", "", "a\nb", "none"},
        {"ABC", "i", "xabcx", "abc"},
        {"[a-c]+", "i", "xxBCAd", "BCA"},
        {"[^a-c]+", "", "abcdefa", "def"},
        {"\\d+\\.\\d*", "", "pi 3.14!", "3.14"},
        {"\\w+@\\w+\\.com", "", "mail bob@example.com now", "bob@example.com"},
        {"\\s+", "", "a \t b", " \t "},
        {"\\bfoo\\b", "", "foobar foo", "foo"},
        {"\\Boo", "", "oo foo", "oo"},
        {"(a)(b)?(c)", "", "ac", "ac a - c"},
        {"(a|ab)(c|bcd)(d*)", "", "abcd", "abcd a bcd "},
        {"a*?b", "", "aaab", "aaab"},
        {"a+?", "", "aaa", "a"},
        {"a{2,3}", "", "aaaa", "aaa"},
        {"a{2,}", "", "aaaaa", "aaaaa"},
        {"a{2}", "", "a aa", "aa"},
        {"a{,2}", "", "a{,2}", "a{,2}"},
        {"(a*)*b", "", "aab", "aab aa"},
        {"(a*)+", "", "b", " "},
        {"(z)((a+)?(b+)?(c))*", "", "zaacbbbcac", "zaacbbbcac z ac a - c"},
        {"(.)\\1", "", "abccd", "cc c"},
        {"(a)\\1", "i", "aA", "aA a"},
        {"\\1(a)", "", "aa", "a a"},
        {"x(?=y)", "", "xz xy", "x"},
        {"x(?!y)", "", "xy xz", "x"},
        {"(?=(a+))a*b\\1", "", "baaabac", "aba a"},
        {"(?:ab)+", "", "ababa", "abab"},
        {"\\x41\\u0042", "", "zAB", "AB"},
        {"[\\d-z]+", "", "a1-z", "1-z"},
        {"[\\b]", "", "a\bb", "\b"},
        {"\\cJ", "", "a\nb", "\n"},
        {"a|b|c", "", "xxc", "c"},
        {"", "", "abc", ""},
        {"\\/", "", "a/b", "/"},
        {"[]a]", "", "a", "none"},
        {"a]", "", "a]", "a]"},
        {"\\101", "", "A", "A"},
        {"a\\0?", "", "a", "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.pattern), QString::fromUtf8(c.flags), QString::fromUtf8(c.input)), c.expected)
            << "pattern " << c.pattern << " on " << c.input;
}

// Each malformed pattern must fail with exactly the listed number; the input only completes the
// call.
TEST(Regex, ReportsSyntaxErrorsWithNumbers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"(abc", "error 5020"},
        {"abc)", "error 5017"},
        {"[abc", "error 5019"},
        {"*a", "error 5018"},
        {"a**", "error 5018"},
        {"a{3}{2}", "error 5018"},
        {"[z-a]", "error 5021"},
        {"a{3,1}", "error 5017"},
        {"(?<x>a)", "error 5017"},
        {"\\", "error 5017"},
    };
    for (auto& [p, e] : cases)
        EXPECT_EQ(run(QString::fromUtf8(p), "", "abc"), e) << p;
    Flags f;
    // A doubled letter and an unknown letter both fail; "gim" must set all three flags.
    EXPECT_FALSE(Regex::parseFlags("gg", f));
    EXPECT_FALSE(Regex::parseFlags("x", f));
    EXPECT_TRUE(Regex::parseFlags("gim", f));
    EXPECT_TRUE(f.global && f.ignoreCase && f.multiline);
}

TEST(Regex, SearchFromAndMatchAt)
{
    CompileError err;
    auto re = Regex::compile("o", {}, &err);
    ASSERT_TRUE(re);
    Match m;
    // search scans forward from the offset, so from 3 in "foo boo" it finds 5; matchAt tries only
    // the given position, and an offset past the end gives NoMatch.
    ASSERT_EQ(re->search("foo boo", 3, m), Status::Matched);
    EXPECT_EQ(m.start(0), 5);
    EXPECT_EQ(re->matchAt("foo", 0, m), Status::NoMatch);
    EXPECT_EQ(re->matchAt("foo", 1, m), Status::Matched);
    EXPECT_EQ(re->search("foo", 4, m), Status::NoMatch);
    EXPECT_EQ(re->captureCount(), 0);
}

TEST(Regex, CatastrophicPatternsStopAtTheStepBudget)
{
    const char* patterns[] = {"(a+)+b", "(a|aa)+c", "(a*)*b", "(.*a){12}x", "((a|b)*)*c"};
    QString input(40, 'a');
    for (const char* p : patterns) {
        CompileError err;
        auto re = Regex::compile(p, {}, &err);
        ASSERT_TRUE(re) << p;
        Match m;
        QElapsedTimer t;
        t.start();
        // Each pattern nests quantifiers so that 40 'a' characters with no final match would take
        // exponentially many splits; the fourth argument caps the work at 2,000,000 steps, and the
        // 5000 ms check ties that cap to wall time.
        Status s = re->search(input, 0, m, 2'000'000);
        EXPECT_EQ(s, Status::StepLimit) << p;
        EXPECT_LT(t.elapsed(), 5000) << p;
    }
}

TEST(Regex, LongInputsDoNotExhaustTheStack)
{
    QString input(300000, 'a');
    CompileError err;
    // The starred group repeats 300000 times; c? matches empty and $ then holds, so the match must
    // end at the input's length.
    auto re = Regex::compile("(a|b)*c?$", {}, &err);
    ASSERT_TRUE(re);
    Match m;
    ASSERT_EQ(re->search(input, 0, m), Status::Matched);
    EXPECT_EQ(m.end(0), input.size());
}

TEST(Regex, MutatedPatternsNeverCrash)
{
    const QString seeds[] = {"(a|b)*c[^x-z]{2,5}?\\d+(?=q)\\1", "^\\w+@(\\w+\\.)+[a-z]{2,}$",
                             "((?:x|y)+?)\\s*(?!\\2)[\\]\\\\-]"};
    const QString alphabet = "()[]{}|*+?\\^$.-,0123456789abxdDwWsSbBu=!:";
    std::mt19937 rng(1234);
    for (int i = 0; i < 3000; ++i) {
        QString p = seeds[i % 3];
        int edits = 1 + int(rng() % 4);
        // Editing stops once a truncation empties the pattern, since rng() % 0 would divide by
        // zero.
        for (int e = 0; e < edits && !p.isEmpty(); ++e) {
            int at = int(rng() % uint32_t(p.size()));
            switch (rng() % 3) {
            case 0: p.remove(at, 1); break;
            case 1: p.insert(at, alphabet[int(rng() % uint32_t(alphabet.size()))]); break;
            default: p.truncate(at); break;
            }
        }
        CompileError err;
        Flags f;
        f.ignoreCase = i % 2;
        auto re = Regex::compile(p, f, &err);
        if (!re) {
            EXPECT_FALSE(err.message.isEmpty());
            continue;
        }
        Match m;
        // The result is ignored: the search only has to return within its 200000-step budget.
        re->search("abxyq 123 foo@bar.com aab]]--", 0, m, 200000);
    }
}
