#include "engine/KyParser.h"

#include <gtest/gtest.h>

TEST(LineMap, CrLfTextOfTwoLines)
{
    TOrvalParser map;
    map.Prepare({QStringLiteral("ab"), QStringLiteral("c")}, true);
    EXPECT_EQ(map.LineEnds(), (QList<int>{3, 6}));
    EXPECT_EQ(map.LineOfPosition(3), 0);  // the line feed of line 0
    EXPECT_EQ(map.LineOfPosition(4), 1);
    EXPECT_EQ(map.LineOfPosition(6), 1);
    EXPECT_EQ(map.LineOfPosition(7), -1);
    EXPECT_EQ(map.LineStart(0), 0);
    EXPECT_EQ(map.LineStart(1), 4);
    // Lengths include the break: 2 characters plus CRLF is 4.
    EXPECT_EQ(map.LineLength(0), 4);
    EXPECT_EQ(map.LineLength(1), 3);
}

TEST(LineMap, LineFeedOnlyText)
{
    TOrvalParser map;
    map.Prepare({QStringLiteral("ab"), QStringLiteral("c")}, false);
    // With one-character breaks: ends 0+2+1-1=2 and 3+1+1-1=4.
    EXPECT_EQ(map.LineEnds(), (QList<int>{2, 4}));
    EXPECT_EQ(map.LineOfPosition(2), 0);
    EXPECT_EQ(map.LineOfPosition(3), 1);
    EXPECT_EQ(map.LineStart(1), 3);
    EXPECT_EQ(map.LineLength(1), 2);
}

TEST(LineMap, LinesOutsideTheMap)
{
    TOrvalParser map;
    map.Prepare({QStringLiteral("ab"), QStringLiteral("c")}, false);
    EXPECT_EQ(map.LineStart(2), -1);  // last line index plus one
    EXPECT_EQ(map.LineStart(-1), -1);
    EXPECT_EQ(map.LineLength(2), -1);
    EXPECT_EQ(map.LineLength(-1), -1);
}

TEST(LineMap, EmptyLinesCountTheirBreak)
{
    TOrvalParser map;
    map.Prepare({QString(), QString(), QStringLiteral("x")}, false);
    // An empty line still spans its break: ends 0, 1, then 2+1+1-1=3.
    EXPECT_EQ(map.LineEnds(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(map.LineOfPosition(0), 0);
    EXPECT_EQ(map.LineOfPosition(1), 1);
    EXPECT_EQ(map.LineOfPosition(2), 2);
}

TEST(LineMap, EmptyListKeepsThePreviousTable)
{
    TOrvalParser map;
    map.Prepare({QStringLiteral("ab"), QStringLiteral("c")}, false);
    map.Prepare({}, true);
    EXPECT_EQ(map.LineEnds(), (QList<int>{2, 4}));
    EXPECT_EQ(map.LineStart(1), 3);
    EXPECT_EQ(map.LineOfPosition(3), 1);
    // The kept list is the empty one: no line has a length.
    EXPECT_EQ(map.LineLength(0), -1);
}

TEST(LineMap, LargeDocumentAgreesWithALinearScan)
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines.append(QString(i % 7, QLatin1Char('x')));
    TOrvalParser map;
    map.Prepare(lines, true);
    const QList<int>& ends = map.LineEnds();
    auto linear = [&](int position) {
        for (int i = 0; i < ends.size(); ++i)
            if (ends[i] >= position)
                return i;
        return -1;
    };
    // The linear scan defines the expected answer; the positions cover both ends, the last end
    // itself and one past it, which gives -1.
    for (int position : {0, 1, 2, 5, 12345, 200000, ends.last() - 1, ends.last(), ends.last() + 1})
        EXPECT_EQ(map.LineOfPosition(position), linear(position)) << position;
    // Mapping a line's start back must land on the same line, including the last of the 100000.
    for (int line : {0, 1, 4711, 99999})
        EXPECT_EQ(map.LineOfPosition(map.LineStart(line)), line);
}
