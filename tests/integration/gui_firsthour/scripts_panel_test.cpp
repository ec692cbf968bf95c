// The running scripts panel with several scripts: it survives Esc and comes back with its View
// command, tells scripts apart (name first, process id), marks the attached one, keeps them
// sorted and is not cut to a fixed width. Also: the editor shows the text the host runs.

#include "firsthour_fixture.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QScrollBar>

namespace {

// The host loops forever, sleeping between rounds, so it stays running and listed until something
// ends it.
const char* const kWaits = "Do\n    WScript.Sleep 50\nLoop\n";

class ScriptsPanelTest : public FirstHourTest {
protected:
    QDockWidget* panel() { return window->dockPanel(QStringLiteral("RunningScriptsDockPanel")); }
    QTreeWidget* tree() { return window->SelectScriptForm->tvApps; }
    // The captions are returned in tree order, so comparing them with a list checks the sort order
    // as well as the text.
    QStringList applicationCaptions()
    {
        QStringList captions;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            captions << tree()->topLevelItem(i)->text(0);
        return captions;
    }
};

} // namespace

TEST_F(ScriptsPanelTest, EscPutsThePanelAwayAndViewBringsItBackWorking)
{
    window->activateWindow();
    tree()->setFocus();
    // Esc on the panel's tree is expected to hide the dock only; the form behind it must survive
    // for the View command to show it again.
    QTest::keyClick(tree(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !panel()->isVisible(); })) << "Esc did not put the panel away";
    ASSERT_NE(window->SelectScriptForm.data(), nullptr) << "the window was destroyed";

    // The host starts while the panel is hidden, which checks that a hidden panel still picks up
    // new scripts.
    QProcess* host = startHost(writeScript(QStringLiteral("later.vbs"), QString::fromLatin1(kWaits)));
    window->action(QStringLiteral("RunningScripts"))->trigger();
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_TRUE(window->SelectScriptForm->isVisible());
    ASSERT_TRUE(waitFor([&] { return documentNode(QStringLiteral("later.vbs")) != nullptr; }))
        << "a script started after Esc never appeared; projects " << DebugManager->Projects().size() << ", nodes "
        << tree()->topLevelItemCount() << ", host " << int(host->state()) << " says "
        << host->readAllStandardError().toStdString();
    // Besides showing the panel, the View command must leave keyboard focus on the tree.
    EXPECT_EQ(QApplication::focusWidget(), tree()) << "the View command left the keyboard elsewhere";
    openDocument(QStringLiteral("later.vbs"));
    EXPECT_TRUE(window->action(QStringLiteral("StopDebug"))->isEnabled());
}

TEST_F(ScriptsPanelTest, SeveralScriptsAreToldApartSortedAndTheAttachedOneMarked)
{
    QMap<QString, qint64> pids;
    // Hosts start in the order charlie, alpha, bravo, so a list in alphabetical order cannot
    // simply be the start order.
    for (const char* name : {"charlie.vbs", "alpha.vbs", "bravo.vbs"}) {
        QProcess* p = startHost(writeScript(QString::fromLatin1(name), QString::fromLatin1(kWaits)));
        pids.insert(QString::fromLatin1(name), p->processId());
    }
    ASSERT_TRUE(waitFor([&] { return tree()->topLevelItemCount() == 3; }));
    auto caption = [&](const char* name) {
        // Each caption is the script name, then the host, then its process id, for example
        // "alpha.vbs - Orvaler Script Host (pid 4321)".
        return QStringLiteral("%1 - Orvaler Script Host (pid %2)").arg(QString::fromLatin1(name)).arg(pids.value(QString::fromLatin1(name)));
    };
    EXPECT_EQ(applicationCaptions(), QStringList({caption("alpha.vbs"), caption("bravo.vbs"), caption("charlie.vbs")}));

    openDocument(QStringLiteral("bravo.vbs"));
    // Attaching to bravo appends " - attached" to its caption and makes its row bold; it stays at
    // index 1 because sorting ignores the mark.
    EXPECT_EQ(applicationCaptions(), QStringList({caption("alpha.vbs"), caption("bravo.vbs") + QStringLiteral(" - attached"),
                                                  caption("charlie.vbs")}));
    EXPECT_TRUE(tree()->topLevelItem(1)->font(0).bold());
    EXPECT_FALSE(tree()->topLevelItem(0)->font(0).bold());

    window->action(QStringLiteral("StopDebug"))->trigger();
    EXPECT_EQ(applicationCaptions(), QStringList({caption("alpha.vbs"), caption("bravo.vbs"), caption("charlie.vbs")}));

    // A narrow panel scrolls instead of cutting the captions, and it can be made wider.
    window->resizeDocks({panel()}, {150}, Qt::Horizontal);
    QTest::qWait(50);
    const int needed = tree()->fontMetrics().horizontalAdvance(caption("charlie.vbs"));
    EXPECT_GE(tree()->header()->sectionSize(0), needed);
    // The window is widened first so the dock has room to reach 420 pixels.
    window->resize(1200, window->height());
    window->resizeDocks({panel()}, {420}, Qt::Horizontal);
    ASSERT_TRUE(waitFor([&] { return panel()->width() >= 400; })) << "panel stays " << panel()->width() << " wide";
}

TEST_F(ScriptsPanelTest, EditorShowsTheTextTheHostRuns)
{
    // Latin-1 bytes, not valid UTF-8: both sides read them as Windows-1252.
    QProcess* host = startHost(writeTestFile(QStringLiteral("greet.vbs"), QByteArray("s = \"Gr\xFC\xDF" "e\"\r\nWScript.Echo s\r\n")),
                               QStringLiteral("//X"));
    openDocument(QStringLiteral("greet.vbs"));
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); }));
    EXPECT_TRUE(activeFrame()->Text().contains(QStringLiteral("Grüße"))) << activeFrame()->Text().toStdString();
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(host->waitForFinished(20000));
    // The host's output must match the text the editor showed, which means both sides read the
    // file's bytes the same way.
    EXPECT_EQ(QString::fromUtf8(host->readAllStandardOutput()).trimmed(), QStringLiteral("Grüße"));
}
