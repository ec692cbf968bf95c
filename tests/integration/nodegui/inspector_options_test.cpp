// The inspector endpoints on the options dialog's "Inspectors" page: what a user may type,
// what is stored, and that Running Scripts asks a new address at once.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "platform/cdp/cdpregistry.h"
#include "shell/InspectorOptForm.h"
#include "shell/OptionsDialog.h"
#include "shell/frmOrvaler.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using orval::platform::cdp::CdpRegistry;

// Registry key under the product root that holds the page's stored list, in its value "Endpoints".
// SetUp and TearDown delete it so each test starts with nothing stored, which is why the page
// first lists only the two default ports.
QString endpointsKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\Inspectors");
}

class InspectorOptionsTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        // Cleared before the window is built because, as the first test shows, a set
        // ORVAL_CDP_ENDPOINTS takes precedence over the stored list; a value left in the
        // environment would change what the page and CdpRegistry report.
        qunsetenv("ORVAL_CDP_ENDPOINTS");
        TRegistry::deleteKey(RegHive::CurrentUser, endpointsKey());
        window = std::make_unique<TfrmOrvaler>();
        // Replaced with a handler that does nothing, so no error box is shown while the window is
        // created or the tests run.
        window->showErrorBox = [](const QString&) {};
        window->FormCreate();
        window->show();
    }
    void TearDown() override
    {
        closeWindowAndHosts();
        // Nothing after this test may go looking at the addresses it listed.
        CdpRegistry::instance().setEndpoints({});
        TRegistry::deleteKey(RegHive::CurrentUser, endpointsKey());
    }

    // Returns the entries as shown, from top to bottom. The tests compare against this inside the
    // dialog because the list is stored only when the dialog is closed with OK.
    QStringList listed(TInspectorOptForm* page) const
    {
        QStringList items;
        for (int i = 0; i < page->EndpointList->count(); ++i)
            items << page->EndpointList->item(i)->text();
        return items;
    }
    // Opens Debugger Options, turns to the Inspectors tab, lets `use` work on the page, then
    // presses the button `finish` ("OkButton" or "CancelButton").
    void withOptionsDialog(const std::function<void(TInspectorOptForm*)>& use, const char* finish = "OkButton")
    {
        // Set just before `use` runs. An ASSERT or FAIL inside the queued lambda only returns from
        // that lambda, so the EXPECT after the trigger is what reports that the page was never
        // reached.
        bool reached = false;
        // The zero-delay timer queues the work before the trigger opens the dialog. The work then
        // runs inside the dialog's event loop, while the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TEnvForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "the options dialog is not shown";
            int tab = -1;
            for (int i = 0; i < form->pages()->count(); ++i)
                if (form->pages()->tabText(i) == QLatin1String("Inspectors"))
                    tab = i;
            // Each exit path presses the finishing button before returning, because FAIL only
            // leaves the lambda; the dialog would otherwise stay open and the trigger would not
            // return.
            auto close = [&] { QTest::mouseClick(form->findChild<QPushButton*>(QString::fromLatin1(finish)), Qt::LeftButton); };
            if (tab < 0) {
                close();
                FAIL() << "no Inspectors page";
            }
            form->pages()->setCurrentIndex(tab);
            auto* page = qobject_cast<TInspectorOptForm*>(form->page(tab));
            if (!page) {
                close();
                FAIL() << "the page was not created";
            }
            reached = true;
            use(page);
            close();
        });
        window->action("EnvironmentOptions")->trigger();
        EXPECT_TRUE(reached);
    }
    // Clears the box before typing, because a refused entry is left there for correcting and new
    // text would otherwise be appended to it; then clicks Add.
    static void type(TInspectorOptForm* page, const QString& text)
    {
        page->EndpointEdit->clear();
        QTest::keyClicks(page->EndpointEdit, text);
        QTest::mouseClick(page->AddEndpointBtn, Qt::LeftButton);
    }
};

TEST_F(InspectorOptionsTest, EntriesAreCheckedStoredAndUsedAtOnce)
{
    struct Case {
        QString typed;
        QString added;  // empty: refused with an error
        QString error;
    };
    const QList<Case> cases = {
        {QStringLiteral("localhost"), {}, QStringLiteral("is not HOST:PORT")},
        {QStringLiteral("127.0.0.1:"), {}, QStringLiteral("is not HOST:PORT")},
        {QStringLiteral("my host:9229"), {}, QStringLiteral("is not HOST:PORT")},
        {QStringLiteral("127.0.0.1:0"), {}, QStringLiteral("not between 1 and 65535")},
        {QStringLiteral("127.0.0.1:70000"), {}, QStringLiteral("not between 1 and 65535")},
        {QStringLiteral("[12.x]:9229"), {}, QStringLiteral("is not HOST:PORT")},
        {QStringLiteral("127.0.0.1:9229"), {}, QStringLiteral("listed already")},
        {QStringLiteral(" LocalHost:9230 "), QStringLiteral("localhost:9230"), {}},
        {QStringLiteral("[::1]:9231"), QStringLiteral("[::1]:9231"), {}},
        {QStringLiteral("10.1.2.3:9232"), QStringLiteral("10.1.2.3:9232"), {}},
    };
    withOptionsDialog([&](TInspectorOptForm* page) {
        // Nothing stored yet: the Node.js and Chromium ports on this machine.
        EXPECT_EQ(listed(page), (QStringList{QStringLiteral("127.0.0.1:9229"), QStringLiteral("127.0.0.1:9222")}));
        EXPECT_TRUE(page->LoopbackNoteLbl->text().contains(QStringLiteral("Only this computer")));
        for (const Case& c : cases) {
            const int before = page->EndpointList->count();
            type(page, c.typed);
            if (c.added.isEmpty()) {
                EXPECT_EQ(page->EndpointList->count(), before) << c.typed.toStdString();
                EXPECT_TRUE(page->EndpointErrorLbl->isVisibleTo(page)) << c.typed.toStdString();
                EXPECT_TRUE(page->EndpointErrorLbl->text().contains(c.error))
                    << c.typed.toStdString() << ": " << page->EndpointErrorLbl->text().toStdString();
                EXPECT_EQ(page->EndpointEdit->text(), c.typed) << "the bad entry is kept for correcting";
            } else {
                EXPECT_EQ(listed(page).last(), c.added) << c.typed.toStdString();
                EXPECT_FALSE(page->EndpointErrorLbl->isVisibleTo(page)) << c.typed.toStdString();
                EXPECT_TRUE(page->EndpointEdit->text().isEmpty());
            }
        }
        // The address beyond this machine is pointed out.
        EXPECT_TRUE(page->LoopbackNoteLbl->text().contains(QStringLiteral("10.1.2.3:9232")))
            << page->LoopbackNoteLbl->text().toStdString();
        EXPECT_FALSE(page->LoopbackNoteLbl->text().contains(QStringLiteral("[::1]")));
        // Enter in the box adds the entry, or says what is wrong with it; the dialog stays.
        page->EndpointEdit->setFocus();
        // The box is empty here because the last case was accepted. Port 99999 is out of range, so
        // Enter must show the error and leave the dialog open.
        QTest::keyClicks(page->EndpointEdit, QStringLiteral("127.0.0.1:99999"));
        QTest::keyClick(page->EndpointEdit, Qt::Key_Return);
        EXPECT_TRUE(page->EndpointErrorLbl->isVisibleTo(page));
        EXPECT_TRUE(page->window()->isVisible()) << "Enter closed the dialog";
        page->EndpointEdit->clear();
        QTest::keyClicks(page->EndpointEdit, QStringLiteral("127.0.0.1:9233"));
        QTest::keyClick(page->EndpointEdit, Qt::Key_Return);
        EXPECT_EQ(listed(page).last(), QStringLiteral("127.0.0.1:9233"));
        EXPECT_TRUE(page->window()->isVisible()) << "Enter closed the dialog";
        // Removes the entry added by Enter directly from the widget rather than through Remove.
        // takeItem hands over the item, so it is deleted here. This keeps the list stored on OK
        // equal to `expected`.
        delete page->EndpointList->takeItem(page->EndpointList->count() - 1);
        // The Chromium port goes.
        page->EndpointList->setCurrentRow(1);
        QTest::mouseClick(page->RemoveEndpointBtn, Qt::LeftButton);
    });
    const QStringList expected = {QStringLiteral("127.0.0.1:9229"), QStringLiteral("localhost:9230"),
                                  QStringLiteral("[::1]:9231"), QStringLiteral("10.1.2.3:9232")};
    // OK is expected to update three places with the same list: the in-memory registry, the
    // comma-joined registry value, and InspectorEndpoints().
    EXPECT_EQ(CdpRegistry::instance().endpoints(), expected);
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, endpointsKey(), QStringLiteral("Endpoints")),
              expected.join(u','));
    EXPECT_EQ(InspectorEndpoints(), expected);

    // Cancel keeps what was stored; Defaults brings back the two ports.
    withOptionsDialog([&](TInspectorOptForm* page) {
        EXPECT_EQ(listed(page), expected);
        QTest::mouseClick(page->DefaultEndpointsBtn, Qt::LeftButton);
    }, "CancelButton");
    EXPECT_EQ(CdpRegistry::instance().endpoints(), expected);
    // An empty list is a choice of its own: nothing is asked.
    withOptionsDialog([&](TInspectorOptForm* page) {
        // Removes the first row until the list is empty. Remove is expected to be disabled once
        // nothing is left. The empty list is then stored as empty rather than falling back to the
        // defaults.
        while (page->EndpointList->count() > 0) {
            page->EndpointList->setCurrentRow(0);
            QTest::mouseClick(page->RemoveEndpointBtn, Qt::LeftButton);
        }
        EXPECT_FALSE(page->RemoveEndpointBtn->isEnabled());
    });
    EXPECT_TRUE(CdpRegistry::instance().endpoints().isEmpty());
    EXPECT_TRUE(InspectorEndpoints().isEmpty());

    // The environment's list wins, and the page says so.
    qputenv("ORVAL_CDP_ENDPOINTS", "127.0.0.1:9300");
    withOptionsDialog([&](TInspectorOptForm* page) {
        EXPECT_TRUE(page->LoopbackNoteLbl->text().contains(QStringLiteral("ORVAL_CDP_ENDPOINTS is set")))
            << page->LoopbackNoteLbl->text().toStdString();
        EXPECT_TRUE(page->LoopbackNoteLbl->text().contains(QStringLiteral("127.0.0.1:9300")));
    }, "CancelButton");
    qunsetenv("ORVAL_CDP_ENDPOINTS");
}

TEST_F(InspectorOptionsTest, ANewEndpointShowsItsScriptInRunningScripts)
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        GTEST_SKIP() << "node is not installed";
    // A free port on the loopback for the inspector.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString script = writeScript(QStringLiteral("waiting.js"),
                                       QStringLiteral("let n = 0;\nsetInterval(() => { n++; }, 50);\n"));
    QProcess node;
    node.setProgram(QStandardPaths::findExecutable(QStringLiteral("node")));
    // Binds node's inspector to the probed port. The script's setInterval keeps the process alive,
    // so it is still running when the endpoint is added.
    node.setArguments({QStringLiteral("--inspect=127.0.0.1:%1").arg(port), script});
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start();
    ASSERT_TRUE(node.waitForStarted(10000));
    // Waits until node prints its "Debugger listening" notice or stops running. The following
    // assert distinguishes a started inspector from a process that exited.
    ASSERT_TRUE(waitFor([&] { return node.readAll().contains("Debugger listening") || node.state() != QProcess::Running; }))
        << "node did not open its inspector";
    ASSERT_EQ(node.state(), QProcess::Running);

    // Nobody looks at that port yet.
    ASSERT_FALSE(CdpRegistry::instance().endpoints().join(u',').contains(QString::number(port)));

    // The default OK button stores the new address. The script must then appear without a restart,
    // which confirms the registry is asked at once.
    withOptionsDialog([&](TInspectorOptForm* page) { type(page, QStringLiteral("127.0.0.1:%1").arg(port)); });
    EXPECT_TRUE(waitFor([&] { return documentNode(QStringLiteral("waiting.js")) != nullptr; }))
        << "the script at the new endpoint is not listed";

    // The window and its hosts are closed before node is killed.
    closeWindowAndHosts();
    node.kill();
    node.waitForFinished(5000);
}

} // namespace
