/*
 * Table-driven test of ParseFormatSuffix, which splits a trailing format suffix off an expression.
 * A ",h" or ",H" ends in hex; ",f" or ",F" ends in float with 11 digits unless digits follow. The
 * suffix is then cut from the text. Any other ending leaves the text unchanged, gives fsNone and
 * sets digits to 0.
 */
#include "engine/FormatSuffix.h"

#include <gtest/gtest.h>

struct SuffixCase {
    const char* text;
    const char* expression;  // text left for evaluation
    int kind;
    int digits;
};

// Lets gtest name a failing case by its input text instead of raw struct bytes.
void PrintTo(const SuffixCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class FormatSuffix : public ::testing::TestWithParam<SuffixCase> { };

TEST_P(FormatSuffix, SplitsTheSuffix)
{
    const SuffixCase& c = GetParam();
    QString text = QString::fromUtf8(c.text);
    // Starts away from every expected value, so each case proves the parser writes digits.
    int digits = -99;
    EXPECT_EQ(ParseFormatSuffix(text, digits), c.kind);
    EXPECT_EQ(text, QString::fromUtf8(c.expression));
    EXPECT_EQ(digits, c.digits);
}

// Only a final comma counts: "f(a, b)" has no suffix, while "f(a,b),h" loses only ",h". Digits are
// taken after F only, so "x,H2" stays whole, and a bare "x," is no suffix.
INSTANTIATE_TEST_SUITE_P(Table, FormatSuffix,
                         ::testing::Values(SuffixCase{"x,h", "x", fsHex, 0},
                                           SuffixCase{"x,H", "x", fsHex, 0},
                                           SuffixCase{"x,F", "x", fsFloat, 11},
                                           SuffixCase{"x,f", "x", fsFloat, 11},
                                           SuffixCase{"x,F4", "x", fsFloat, 4},
                                           SuffixCase{"a(1),F12", "a(1)", fsFloat, 12},
                                           SuffixCase{"x,Fz", "x,Fz", fsNone, 0},
                                           SuffixCase{"x,F4z", "x,F4z", fsNone, 0},
                                           SuffixCase{"x,H2", "x,H2", fsNone, 0},
                                           SuffixCase{"f(a, b)", "f(a, b)", fsNone, 0},
                                           SuffixCase{"x,", "x,", fsNone, 0},
                                           SuffixCase{"x", "x", fsNone, 0},
                                           SuffixCase{"", "", fsNone, 0},
                                           SuffixCase{"f(a,b),h", "f(a,b)", fsHex, 0}));
