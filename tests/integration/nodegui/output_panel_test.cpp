// The Output panel as the console of a process whose starter reads its streams: text split
// anywhere arrives whole, the error stream is set apart, and a flood stays bounded.

#include "ui/windows/frmOutput.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

TEST(OutputPanel, PiecesOfAStreamAreJoinedAndTheErrorStreamIsSetApart)
{
    TfrmOutput panel;
    const int run = panel.Adopt(nullptr, QStringLiteral("/tmp/x/piece.mjs"));
    // "héllo\n" with the two bytes of é in different reads, then an error line.
    panel.Feed(run, "h\xC3", false);
    panel.Feed(run, "\xA9llo\n", false);
    panel.Feed(run, "oops\n", true);
    panel.Ended(run, 3, false);
    const QString text = panel.OutputMemo->toPlainText();
    EXPECT_EQ(text, QStringLiteral("[Started /tmp/x/piece.mjs]\nh\u00e9llo\noops\n[piece.mjs ended with exit code 3]\n"));
    EXPECT_TRUE(panel.IsErrorText(int(text.indexOf(QStringLiteral("oops")))));
    EXPECT_FALSE(panel.IsErrorText(int(text.indexOf(QStringLiteral("llo")))));
    EXPECT_FALSE(panel.IsErrorText(int(text.indexOf(QStringLiteral("ended")))));
    // After its end nothing more is taken for it.
    panel.Feed(run, "late\n", false);
    panel.FlushOutput();
    EXPECT_FALSE(panel.OutputMemo->toPlainText().contains(QStringLiteral("late")));
}

TEST(OutputPanel, AFloodKeepsItsNewestPartAndSaysHowMuchWasLeftOut)
{
    TfrmOutput panel;
    const int run = panel.Adopt(nullptr, QStringLiteral("flood.mjs"));
    // Three times what the panel holds back, written before it gets a turn to show any.
    QByteArray line(199, 'x');
    line.append('\n');
    const qsizetype lines = 3 * TfrmOutput::kMaxPendingChars / line.size();
    QByteArray burst;
    for (qsizetype i = 0; i < lines; ++i) {
        burst += QByteArray::number(i) + ' ' + line;
        if (burst.size() > 60000)
            panel.Feed(run, std::exchange(burst, {}), false);
    }
    panel.Feed(run, burst, false);
    panel.FlushOutput();
    const QTextDocument* doc = panel.OutputMemo->document();
    EXPECT_LE(doc->blockCount(), 10000);
    const QString text = panel.OutputMemo->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("characters of output were left out]"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1 xxx").arg(lines - 1)));
    EXPECT_FALSE(text.contains(QStringLiteral("\n0 xxx")));
}

} // namespace
