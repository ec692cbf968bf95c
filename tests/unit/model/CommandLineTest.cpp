/*
 * Checks the console's text parsing. Break specifications are file:line with an optional "if"
 * condition and "pass" count in either order, and each bad one must give an error message.
 * Assignments are split into target and value, paths and URLs are cut to their last part,
 * multi-line messages are joined, and a command line is split into a lowercased name and trimmed
 * arguments.
 */
#include "model/orvaldbg/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(OrvaldbgCommandLine, BreakSpecs)
{
    // One expected parse; an empty condition and a pass count of 0 stand for "none given".
    struct Case {
        const char* text;
        const char* file;
        int line;
        const char* condition;
        int pass;
    };
    // A quoted file name may hold spaces, the keyword matches in any case ("IF"), and "C:/x.vbs:3"
    // keeps the drive colon in the file name.
    const Case good[] = {
        {"loop.vbs:12", "loop.vbs", 12, "", 0},
        {"loop.vbs:12 if i = 3", "loop.vbs", 12, "i = 3", 0},
        {"loop.vbs:12 pass 4", "loop.vbs", 12, "", 4},
        {"loop.vbs:12 if i > 2 pass 3", "loop.vbs", 12, "i > 2", 3},
        {"loop.vbs:12 pass 3 if i > 2", "loop.vbs", 12, "i > 2", 3},
        {"\"my dir/a b.js\":7 IF x == 1", "my dir/a b.js", 7, "x == 1", 0},
        {"C:/x.vbs:3", "C:/x.vbs", 3, "", 0},
    };
    for (const Case& c : good) {
        TBreakRequest request;
        // An empty returned string means success; the streamed text names the failing case in the
        // test output.
        EXPECT_EQ(ParseBreakRequest(QString::fromUtf8(c.text), request), QString()) << c.text;
        EXPECT_EQ(request.File, QString::fromUtf8(c.file)) << c.text;
        EXPECT_EQ(request.Line, c.line) << c.text;
        EXPECT_EQ(request.Condition, QString::fromUtf8(c.condition)) << c.text;
        EXPECT_EQ(request.PassCount, c.pass) << c.text;
    }
    const char* bad[] = {"", "loop.vbs", "loop.vbs:0", "loop.vbs:x", "loop.vbs:3 when x", "a.vbs:3 pass -1",
                         "\"open:3"};
    for (const char* text : bad) {
        TBreakRequest request;
        EXPECT_NE(ParseBreakRequest(QString::fromUtf8(text), request), QString()) << text;
    }
}

TEST(OrvaldbgCommandLine, AssignmentsAndNames)
{
    QString target, value;
    // The value keeps "==" whole ("a(i) = b == c" gives target "a(i)", value "b == c"), while "<="
    // is not an assignment and an empty value is rejected.
    ASSERT_TRUE(ParseAssignment("total = total + 1", target, value));
    EXPECT_EQ(target, "total");
    EXPECT_EQ(value, "total + 1");
    ASSERT_TRUE(ParseAssignment("a(i) = b == c", target, value));
    EXPECT_EQ(target, "a(i)");
    EXPECT_EQ(value, "b == c");
    EXPECT_FALSE(ParseAssignment("a <= b", target, value));
    EXPECT_FALSE(ParseAssignment("x =", target, value));

    // Both slash kinds split the path, a URL's "?x=1" is dropped, and text with no separator comes
    // back unchanged.
    EXPECT_EQ(LastPathPart("/home/u/loop.vbs"), "loop.vbs");
    EXPECT_EQ(LastPathPart("C:\\s\\x.js"), "x.js");
    EXPECT_EQ(LastPathPart("http://h/p/page.htm?x=1"), "page.htm");
    EXPECT_EQ(LastPathPart("VBScript block 1"), "VBScript block 1");
    // Lines split at CRLF are joined with ": ".
    EXPECT_EQ(OneLine("VBScript runtime error\r\nDivision by zero"),
              "VBScript runtime error: Division by zero");

    // Leading and trailing blanks go, the name is lowercased and a "#" line yields no name.
    const TConsoleCommand c = ParseCommandLine("  PRINT  a + b ");
    EXPECT_EQ(c.Name, "print");
    EXPECT_EQ(c.Arguments, "a + b");
    EXPECT_TRUE(ParseCommandLine("# comment").Name.isEmpty());
}

}  // namespace
