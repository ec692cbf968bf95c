// A hint evaluates while the script's host ends: the source closes inside the evaluation,
// and the editor that asked for the hint must neither be used after it went nor show a hint.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

using Sci = QsciScintillaBase;

const char* const kSlow =
    "Function Slow()\n"      // 0
    "    WScript.Sleep 3000\n"  // 1
    "    Slow = 1\n"         // 2
    "End Function\n"         // 3
    "Dim x\n"                // 4
    "x = 1\n"                // 5
    "Do\n"                   // 6
    "    WScript.Sleep 20\n" // 7
    "Loop\n";                // 8

class HintCloseTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [](const QString&) {};
        window->FormCreate();
        window->show();
        ASSERT_NE(DebugManager, nullptr);
    }
    void TearDown() override
    {
        QToolTip::hideText();
        closeWindowAndHosts();
    }
};

} // namespace

TEST_F(HintCloseTest, HostEndingDuringTheHintsEvaluationClosesTheSourceSafely)
{
    QProcess* host = startHost(writeScript(QStringLiteral("slow.vbs"), QString::fromLatin1(kSlow)), QStringLiteral("//X"));
    openDocument(QStringLiteral("slow.vbs"));
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
    toggleBreakpoint(5);
    if (!stoppedAt(5))
        QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(5); }));

    QPointer<TECSyntaxMemoFrame> frame(activeFrame());
    TSyntaxMemo* e = frame->ScriptText;
    QToolTip::hideText();
    // "Slow" in "Slow = 1" is the function: its evaluation takes seconds, and the host is
    // killed meanwhile
    const int pos = int(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2)) + 4;
    bool evaluating = false;
    QTimer::singleShot(300, [&] {
        evaluating = SourceManager->Evaluating();
        host->kill();
    });
    emit e->SCN_DWELLSTART(pos, int(e->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, pos)),
                           int(e->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, pos)));
    EXPECT_TRUE(evaluating) << "the host was killed after the evaluation, not during it";
    EXPECT_FALSE(QToolTip::isVisible()) << "a hint for a source that is closed";
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_TRUE(waitFor([&] { return frame.isNull(); })) << "the closed source's editor stays";
}
