// The console debugger cuts long values for reading, and prints all of one when asked.

#include "firsthour_fixture.h"

// The script stops at its Stop statement with big holding 5000 "y" characters, and the batch
// prints big twice there, once cut and once with --full.
TEST(ConsoleValues, LongValuesAreCutAndReachableInFull)
{
    const QString script = writeScript(QStringLiteral("longvalue.vbs"),
                                       QStringLiteral("Dim big\nbig = String(5000, \"y\")\nStop\nWScript.Echo Len(big)\n"));
    const QString batch = writeScript(QStringLiteral("longvalue.txt"),
                                      QStringLiteral("launch %1\ncontinue\nprint big\nprint --full big\nquit\n").arg(script));
    QProcess orvaldbg;
    orvaldbg.setProcessChannelMode(QProcess::MergedChannels);
    orvaldbg.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvaldbg"),
                   {QStringLiteral("--batch"), batch, QStringLiteral("--timeout"), QStringLiteral("20")});
    ASSERT_TRUE(orvaldbg.waitForFinished(90000));
    // Output is merged with stderr, so only lines starting with "big = " count, and each print
    // must produce exactly one of them.
    const QStringList lines = QString::fromUtf8(orvaldbg.readAll()).split(u'\n');
    QStringList printed;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("big = ")))
            printed << l.trimmed();
    ASSERT_EQ(printed.size(), 2) << lines.join(u'\n').toStdString();
    // The cut print shows 200 characters, the opening quote and 199 y's, and its mark counts the
    // whole printed value: 5000 y's plus two quotes make 5002.
    EXPECT_EQ(printed[0], QStringLiteral("big = \"") + QString(199, u'y') + QStringLiteral("... (5002 characters)"));
    EXPECT_EQ(printed[1], QStringLiteral("big = \"") + QString(5000, u'y') + QStringLiteral("\""));
}
