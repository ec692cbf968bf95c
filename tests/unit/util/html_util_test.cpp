/*
 * Table-driven tests of HTTPDecode and of the two URL-to-file-name mappings that decode with it.
 * Each suite is a gtest parameterised fixture: a struct holds input and expected output, and
 * INSTANTIATE_TEST_SUITE_P lists the cases. Bad input must be thrown as EznValidation with an
 * exact message.
 */
#include "util/html_util.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* input;
    // char16_t so that non-ASCII results are written as Unicode escapes, whatever the source
    // encoding.
    const char16_t* expected;
};

class HttpDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(HttpDecodeTest, Decodes)
{
    EXPECT_EQ(HTTPDecode(QString::fromUtf8(GetParam().input)),
              QString::fromUtf16(GetParam().expected));
}

// '+' becomes a space, '%%' a literal percent, and hex digits of either case are accepted; %2B
// gives a '+' that is not turned into a space again.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpDecodeTest,
    ::testing::Values(DecodeCase{"", u""}, DecodeCase{"plain", u"plain"},
                      DecodeCase{"a+b", u"a b"}, DecodeCase{"100%%", u"100%"},
                      DecodeCase{"%%41", u"%41"}, DecodeCase{"%41%62", u"Ab"},
                      DecodeCase{"%2f%2F", u"//"}, DecodeCase{"My%20Scripts", u"My Scripts"},
                      DecodeCase{"%2B+", u"+ "},
                      // escaped UTF-8 becomes one character
                      DecodeCase{"caf%C3%A9", u"caf\u00e9"},
                      // bytes that are not UTF-8 stand for their Latin-1 characters
                      DecodeCase{"caf%E9", u"caf\u00e9"},
                      // characters outside the escapes are kept as they are
                      DecodeCase{"\xc3\xa9%20\xf0\x9f\x98\x80", u"\u00e9 \U0001F600"}));

struct FailCase {
    const char* input;
    const char* message;
};

class HttpDecodeFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(HttpDecodeFailTest, FailsWithValidationMessage)
{
    try {
        HTTPDecode(QString::fromUtf8(GetParam().input));
        // Reached only if HTTPDecode returned; any other exception type escapes the catch and
        // fails the test.
        FAIL() << "no exception for " << GetParam().input;
    } catch (const EznValidation& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(GetParam().message));
        EXPECT_STREQ(e.className(), "EznValidation");
    }
}

// The message quotes the bad text only when two non-hex characters follow '%'; a '%' with fewer
// than two characters left gets the short form. In "%%%1", "%%" is a literal and the remaining
// "%1" is too short.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpDecodeFailTest,
    ::testing::Values(
        FailCase{"a%2", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character"},
        FailCase{"a%", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character"},
        FailCase{"%", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character"},
        FailCase{"a%zz", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character: '%zz'"},
        FailCase{"%4g!", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character: '%4g'"},
        FailCase{"%%%1", "znHtmlUtil.HTTPDecode: incomplete URL-encoded character"}));

struct UrlCase {
    const char* url;
    const char* windows;
    const char* native;
};

class UrlToFileNameTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlToFileNameTest, MapsAddress)
{
    const QString url = QString::fromUtf8(GetParam().url);
    EXPECT_EQ(UrlToFileName(url), QString::fromUtf8(GetParam().windows));
#ifndef Q_OS_WIN
    EXPECT_EQ(UrlToNativeFileName(url), QString::fromUtf8(GetParam().native));
#endif
}

// For file URLs the prefix is cut: with three slashes the leading slash is dropped in the Windows
// form but kept in the native one, and slashes become backslashes only in the Windows form. Other
// schemes are only decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlToFileNameTest,
    ::testing::Values(
        UrlCase{"file:///C:/My%20Scripts/a.vbs", "C:\\My Scripts\\a.vbs", "/C:/My Scripts/a.vbs"},
        UrlCase{"file://server/share/b.js", "server\\share\\b.js", "//server/share/b.js"},
        UrlCase{"file:///home/me/x+y.vbs", "home\\me\\x y.vbs", "/home/me/x y.vbs"},
        UrlCase{"http://example.org/a%20b/c.html", "http://example.org/a b/c.html",
                "http://example.org/a b/c.html"},
        // the prefix test is case-sensitive
        UrlCase{"FILE:///C:/a.vbs", "FILE:///C:/a.vbs", "FILE:///C:/a.vbs"},
        UrlCase{"Unnamed", "Unnamed", "Unnamed"}));

TEST(UrlToFileName, MalformedEscapeFails)
{
    // Escapes in a file URL go through the same check as HTTPDecode, so a cut-off escape throws.
    EXPECT_THROW(UrlToFileName(QStringLiteral("file:///C:/a%2")), EznValidation);
}

} // namespace
