// Pages opened from the main window as the user opens them: Open File on an .html file
// starts a real (headless) Chromium, the page stops at its first statement in the page's
// own text, and a breakpoint set with the keyboard in an inline <script> stops there.

#include "OpenRunFixture.h"
#include "platform/cdp/cdpbrowser.h"
#include "platform/cdp/cdpregistry.h"
#include "shell/HostSettings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStatusBar>
#include <QUrl>

namespace {

using orval::platform::cdp::BrowserLaunch;
using orval::platform::cdp::CdpRegistry;

const QString Page = QStringLiteral(
    "<html><head><title>Sum</title></head>\n"       // 0
    "<body>\n"                                      // 1
    "<script>\n"                                    // 2
    "var sum = 0;\n"                                // 3
    "for (var i = 1; i <= 4; i++) {\n"              // 4
    "  sum += i;\n"                                 // 5
    "}\n"                                           // 6
    "document.title = \"sum=\" + sum;\n"            // 7
    "</script>\n"                                   // 8
    "</body></html>\n");                            // 9

class PagesGui : public OpenRunFixture {
protected:
    void SetUp() override
    {
        // Every test here needs a real browser, so the fixture stops at once when no browser
        // program is found.
        ASSERT_FALSE(CdpRegistry::browserProgram().isEmpty()) << "chromium is not installed";
        // Set before the base SetUp and removed in TearDown, so every launch made during a test
        // runs headless.
        qputenv("ORVAL_BROWSER_HEADLESS", "1");
        OpenRunFixture::SetUp();
        // The real browser, with the launch kept so that the test can end it.
        run->openInBrowser = [this](const QUrl& url, bool debugging) {
            browsed << url;
            debugged << debugging;
            QString error;
            std::shared_ptr<BrowserLaunch> launch;
            const bool ok = run->StartPage(url, debugging, error, &launch);
            // A launch is kept whenever one was made, even if the start reported failure, so that
            // TearDown can still end it.
            if (launch)
                launches << launch;
            return ok;
        };
    }
    void TearDown() override
    {
        // The base teardown runs first. Then each kept browser is terminated and awaited for up to
        // 15 s, so no process outlives the test.
        OpenRunFixture::TearDown();
        for (const auto& launch : launches) {
            launch->terminate();
            waitFor([&] { return !launch->running(); }, 15000);
        }
        qunsetenv("ORVAL_BROWSER_HEADLESS");
    }

    // The titles of the browser's pages, from its own list.
    QStringList pageTitles(quint16 port)
    {
        // Chromium's DevTools HTTP endpoint on the launch's port returns a JSON array with one
        // object per page, each with a "title".
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // A reply unfinished after 10 s gives an empty list, and callers poll again inside their
        // own waitFor. A reply that is not a JSON array also yields an empty list.
        if (!waitFor([&] { return reply->isFinished(); }, 10000))
            return {};
        QStringList titles;
        for (const QJsonValue& p : QJsonDocument::fromJson(reply->readAll()).array())
            titles << p.toObject().value(QStringLiteral("title")).toString();
        return titles;
    }

    QNetworkAccessManager network;
    QList<bool> debugged;
    QList<std::shared_ptr<BrowserLaunch>> launches;
};

TEST_F(PagesGui, APageStopsAtItsFirstStatementInItsOwnTextAndAtABreakpoint)
{
    const QString page = writeScript(QStringLiteral("sum.html"), Page);
    openFile(page);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // Exactly one browser opening was requested, and it was with debugging.
    ASSERT_EQ(debugged, QList<bool>{true});
    ASSERT_TRUE(waitFor([&] { return stopped(); }, 60000)) << "the page never stopped";
    // The stop is reported in the HTML file's numbering, not counted from the <script> tag.
    EXPECT_EQ(SourceManager->ExecLine(), 3);
    EXPECT_FALSE(SourceManager->LaunchPending);
    ASSERT_NE(SourceManager->ActiveSource(), nullptr);
    EXPECT_EQ(SourceManager->ActiveSource()->UnitHandle()->FileName(), page);
    ASSERT_NE(activeFrame(), nullptr);
    EXPECT_EQ(activeFrame()->ScriptText->text(), Page);

    // F5 on a line of the inline script, Run: the loop's body stops there.
    toggleBreakpoint(5);
    window->action("Run")->trigger();
    ASSERT_TRUE(waitFor([&] { return stoppedAt(5); }, 30000));

    // Stop Debugging leaves the page running to its end; the browser stays.
    window->action("StopDebug")->trigger();
    ASSERT_EQ(launches.size(), 1);
    // The title appears only after the loop has finished, so this polls the page list until the
    // page has run to its end.
    EXPECT_TRUE(waitFor([&] { return pageTitles(launches.first()->port()).contains(QStringLiteral("sum=10")); }, 30000));
    EXPECT_TRUE(launches.first()->running());
}

TEST_F(PagesGui, WithTheBrowserDebuggerDisabledThePageRunsWithoutADebuggingPort)
{
    // With this value set and the question answered No, the page is opened without debugging
    // instead of being refused.
    TRegistry::writeString(RegHive::CurrentUser, QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main"),
                           QStringLiteral("DisableScriptDebuggerIE"), QStringLiteral("yes"));
    answer = QMessageBox::No;
    const QString page = writeScript(QStringLiteral("plain.html"), Page);
    openFile(page);
    // Exactly one message box was shown: the question that `answer` replied to.
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(debugged, QList<bool>{false});
    EXPECT_FALSE(SourceManager->LaunchPending);
    ASSERT_EQ(launches.size(), 1);
    const std::shared_ptr<BrowserLaunch> launch = launches.first();
    EXPECT_FALSE(launch->failed()) << launch->error().toStdString();
    // The browser ran far enough to write its profile, and opened no port.
    const QString profile = launch->profileDirectory();
    // Chromium writes "Local State" into its profile once it is running. Waiting for that file
    // shows the start got that far.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(profile + QStringLiteral("/Local State")); }, 60000));
    EXPECT_TRUE(launch->running());
    EXPECT_FALSE(QFileInfo::exists(profile + QStringLiteral("/DevToolsActivePort")));
    EXPECT_EQ(launch->port(), 0);
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("without the debugger")));
}

TEST_F(PagesGui, ABrowserThatCannotStartIsReported)
{
    const QString page = writeScript(QStringLiteral("never.html"), Page);
    // The browser program points at a path that does not exist, and the real OpenInBrowser
    // replaces the fixture hook, so nothing is added to `launches`.
    qputenv("ORVAL_CHROMIUM", (GuiTestDir() + QStringLiteral("/missing/chromium")).toUtf8());
    run->openInBrowser = [this](const QUrl& url, bool debugging) { return run->OpenInBrowser(url, debugging); };
    openFile(page);
    // Removed before any assertion, so a failing ASSERT cannot return early and leave the bad path
    // set for later tests.
    qunsetenv("ORVAL_CHROMIUM");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Can't open the page \"%1\".").arg(QUrl::fromLocalFile(page).toString())))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("is not installed"))) << boxes.first().toStdString();
    EXPECT_FALSE(SourceManager->LaunchPending) << "a later stranger would be attached";
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("No web browser could open")));
}

} // namespace
