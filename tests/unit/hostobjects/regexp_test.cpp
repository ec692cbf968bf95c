/*
 * Tests the VBScript.RegExp host object: property round trips, Test under each flag, the Matches
 * and SubMatches collections from Execute, how empty matches advance, Replace substitutions and
 * the error from a bad pattern. The regexp helper creates an object and sets all four properties
 * through property puts, as a script would, so every case starts from known flags.
 */
#include "invoke_helpers.h"

using namespace hosttest;

namespace {

Ref<Dispatch> regexp(const char16_t* pattern, bool global = false, bool ignoreCase = false, bool multiline = false)
{
    Ref<Dispatch> re = create("VBScript.RegExp");
    put(re, "Pattern", {}, pattern);
    put(re, "Global", {}, global);
    put(re, "IgnoreCase", {}, ignoreCase);
    put(re, "Multiline", {}, multiline);
    return re;
}

TEST(RegExp, PropertiesRoundTrip)
{
    Ref<Dispatch> re = regexp(u"a+", true, true, false);
    // The lower-case "pattern" still reaches Pattern, so member names are matched without regard
    // to case.
    EXPECT_EQ(call(re, "pattern").toString(), QStringLiteral("a+"));
    EXPECT_TRUE(call(re, "Global").toBool());
    EXPECT_TRUE(call(re, "IgnoreCase").toBool());
    EXPECT_FALSE(call(re, "Multiline").toBool());
    EXPECT_EQ(re->typeName(), QStringLiteral("IRegExp2"));
}

struct TestCase {
    const char16_t* pattern;
    bool ignoreCase;
    bool multiline;
    const char16_t* input;
    bool expected;
};

TEST(RegExp, TestHonoursFlags)
{
    // "^b$" matches the middle line only with Multiline on; "\\d{3}" needs three digits in a row
    // and "ab12c" has two; an empty pattern matches empty input.
    const TestCase cases[] = {
        {u"^abc$", false, false, u"abc", true},
        {u"^ABC$", false, false, u"abc", false},
        {u"^ABC$", true, false, u"abc", true},
        {u"^b$", false, false, u"a\nb\nc", false},
        {u"^b$", false, true, u"a\nb\nc", true},
        {u"\\d{3}", false, false, u"ab12c", false},
        {u"", false, false, u"", true},
    };
    for (const TestCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString());
        EXPECT_EQ(call(regexp(c.pattern, false, c.ignoreCase, c.multiline), "Test", {c.input}).toBool(), c.expected);
    }
}

TEST(RegExp, ExecuteGivesMatchesWithSubMatches)
{
    // Each match is one word character optionally followed by a digit; Global is on, so every
    // match is returned.
    Ref<Dispatch> re = regexp(u"(\\w)(\\d)?", true);
    Variant matches = call(re, "Execute", {u"a1 b c3"});
    ASSERT_EQ(call(matches, "Count").toLong(), 3);
    QStringList values;
    QList<int> positions;
    for (const Variant& m : forEach(matches)) {
        values << call(m, "Value").toString();
        positions << call(m, "FirstIndex").toLong();
    }
    EXPECT_EQ(values, (QStringList{"a1", "b", "c3"}));
    // FirstIndex counts from 0: in "a1 b c3", "a1" starts at 0, "b" at 3 and "c3" at 5.
    EXPECT_EQ(positions, (QList<int>{0, 3, 5}));
    Variant second = call(matches, "Item", {1});
    EXPECT_EQ(call(second, "").toString(), QStringLiteral("b")); // Value is the default
    EXPECT_EQ(call(second, "Length").toLong(), 1);
    Variant subs = call(second, "SubMatches");
    ASSERT_EQ(call(subs, "Count").toLong(), 2);
    EXPECT_EQ(call(subs, "Item", {0}).toString(), QStringLiteral("b"));
    // SubMatches with an argument gives that submatch straight away.
    EXPECT_EQ(call(second, "SubMatches", {0}).toString(), QStringLiteral("b"));
    // An unmatched group gives Empty, not an empty string.
    EXPECT_TRUE(call(subs, "Item", {1}).isEmpty()); // the group did not take part
    // Item 3 is one past the last match and raises 9.
    EXPECT_EQ(errorOf([&] { call(matches, "Item", {3}); }), 9);

    // without Global only the first match
    put(re, "Global", {}, false);
    EXPECT_EQ(call(call(re, "Execute", {u"a1 b c3"}), "Count").toLong(), 1);
}

TEST(RegExp, EmptyMatchesAdvance)
{
    // "x*" on "axxb" gives an empty match before 'a', "xx", an empty match before 'b' and one at
    // the end; after an empty match the search moves on one character, so the loop ends.
    Variant matches = call(regexp(u"x*", true), "Execute", {u"axxb"});
    QStringList values;
    for (const Variant& m : forEach(matches))
        values << call(m, "Value").toString();
    EXPECT_EQ(values, (QStringList{"", "xx", "", ""}));
}

struct ReplaceCase {
    const char16_t* pattern;
    bool global;
    const char16_t* input;
    const char16_t* replacement;
    const char16_t* expected;
};

TEST(RegExp, ReplaceWithSubstitutions)
{
    // "$n" inserts a group, "$&" the whole match, "$`" the text before it, "$'" the text after it
    // and "$$" one dollar sign; with no match the input comes back unchanged.
    const ReplaceCase cases[] = {
        {u"o", false, u"foo boo", u"0", u"f0o boo"},
        {u"o", true, u"foo boo", u"0", u"f00 b00"},
        {u"(\\w+)@(\\w+)", false, u"me@host", u"$2 at $1", u"host at me"},
        {u"b", false, u"abc", u"[$&|$`|$']", u"a[b|a|c]c"},
        {u"b", false, u"abc", u"$$", u"a$c"},
        {u"(b)", false, u"abc", u"$2$1", u"a$2bc"}, // a group that does not exist stays
        {u"z", true, u"abc", u"y", u"abc"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString());
        EXPECT_EQ(call(regexp(c.pattern, c.global), "Replace", {c.input, c.replacement}).toString(),
                  QString::fromUtf16(c.expected));
    }
}

TEST(RegExp, InvalidPatternRaisesWhenUsed)
{
    // Setting the pattern succeeds; the error comes only when the pattern is used.
    Ref<Dispatch> re = regexp(u"(unclosed");
    try {
        call(re, "Test", {u"x"});
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_GE(e.number, 5000);
        EXPECT_FALSE(e.description.isEmpty());
    }
}

} // namespace
