// The finished shell driven as a user drives it: the images of the commands, Help and its
// manual, Check Update against a local HTTP server and file addresses, and the About box.

#include "GuiWait.h"
#include "shell/AboutBox.h"
#include "shell/HelpViewer.h"
#include "shell/Icons.h"
#include "shell/ProjectLinks.h"
#include "shell/UpdateCheck.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace {

// Stores a project link in the current user's registry key for project links, or deletes it. The
// tests pass QString() to remove a value so that the program sees the setting as absent; any other
// string is written as given.
void setLink(const char* name, const QString& value)
{
    // This tests isNull rather than isEmpty, so an empty but non-null string is written as a value
    // instead of deleting it.
    if (value.isNull())
        TRegistry::deleteValue(RegHive::CurrentUser, ProjectLinksKey(), QString::fromLatin1(name));
    else
        TRegistry::writeString(RegHive::CurrentUser, ProjectLinksKey(), QString::fromLatin1(name), value);
}

// Runs `drive` on the modal dialog that the next exec() opens.
void whenModalOpens(const std::function<void(QWidget*)>& drive)
{
    // The dialog's exec() blocks the caller, so this must be set up before the triggering call.
    // The timer has no parent and polls every 20 ms from inside the dialog's own event loop until
    // a modal widget is active.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // The timer is the context object, so the connection ends when deleteLater destroys it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, drive] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping comes before drive, so drive runs once even if closing the dialog lets more
            // events, and more timeouts, be processed.
            timer->stop();
            timer->deleteLater();
            drive(modal);
        }
    });
    timer->start();
}

// SetUp clears both links before the window is built, so the window starts from the defaults.
// TearDown destroys the window first and then clears the links again, so no setting carries over
// into the next test.
class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLink("ProjectAddress", QString());
        setLink("UpdateAddress", QString());
        window = std::make_unique<TfrmOrvaler>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        setLink("ProjectAddress", QString());
        setLink("UpdateAddress", QString());
    }
    // Collects the commands reachable from a widget and descends into submenus instead of keeping
    // the submenu's own action. Separators and actions without text are skipped. For example, a
    // File menu holding a Reopen submenu yields the submenu's items, not the Reopen entry.
    QList<QAction*> commandsOf(QWidget* container)
    {
        QList<QAction*> result;
        for (QAction* a : container->actions()) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            if (a->menu())
                result << commandsOf(a->menu());
            else
                result << a;
        }
        return result;
    }
    std::unique_ptr<TfrmOrvaler> window;
};

// Gathers plain, named toolbar actions and every item of the File, Debug and Help menus. It checks
// that each one resolves to a themed image that renders sharply at scale 2.
TEST_F(ShellWindowTest, EveryToolBarButtonAndDebugMenuItemHasASharpThemeImage)
{
    ASSERT_TRUE(UseCommandIconTheme()) << "the icon theme the build installs is missing";
    QList<QAction*> commands;
    // Widget actions and unnamed actions are left out, since only named command actions appear in
    // the image table.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a) && !a->objectName().isEmpty())
                commands << a;
    for (const char* menu : {"FileMenu", "DebugMenu", "HelpMenu"})
        commands << commandsOf(window->menuBar()->findChild<QMenu*>(QString::fromLatin1(menu)));
    // A floor of 41 commands makes sure the lookups found the toolbars and menus, rather than
    // passing on an empty list.
    ASSERT_GT(commands.size(), 40);
    for (QAction* a : commands) {
        // Actions named ReopenListItem are excluded from the image check.
        if (a->objectName() == QLatin1String("ReopenListItem"))
            continue;
        // The Debug menu's Step Into and Evaluate/Modify items stand for their commands.
        QAction* command = a;
        if (a->objectName() == QLatin1String("StepIntoMenuItem"))
            command = window->action(QStringLiteral("StepInto"));
        if (a->objectName() == QLatin1String("EvaluateMenuItem"))
            command = window->action(QStringLiteral("Evaluate"));
        // Each failure is reported with the object name of the item that failed.
        SCOPED_TRACE(a->objectName().toStdString());
        // ASSERT stops the test at the first command without an image, because the checks below
        // would have nothing to examine.
        ASSERT_FALSE(command->icon().isNull());
        // Drawn from the theme, not from a stand-in: the name is one the table asks for.
        EXPECT_TRUE(CommandIconNames(command->objectName()).contains(command->icon().name()))
            << command->icon().name().toStdString();
        // At twice the scale the image is drawn at twice the pixels, not stretched.
        const QPixmap sharp = command->icon().pixmap(QSize(22, 22), 2.0);
        EXPECT_EQ(sharp.size(), QSize(44, 44));
    }
}

// Each action whose name has entries in the image table must find at least one of those names in
// the installed theme. More than 50 such actions must exist.
TEST_F(ShellWindowTest, EveryNamedImageExistsInTheThemeAndAMissingThemeFallsBack)
{
    ASSERT_TRUE(UseCommandIconTheme());
    int named = 0;
    for (QAction* a : window->findChildren<QAction*>()) {
        const QStringList names = CommandIconNames(a->objectName());
        if (names.isEmpty())
            continue;
        ++named;
        // A command may list several candidate names, and one present in the theme is enough.
        const bool found = std::any_of(names.begin(), names.end(), [](const QString& n) { return QIcon::hasThemeIcon(n); });
        EXPECT_TRUE(found) << a->objectName().toStdString() << " has none of its images in the theme";
    }
    EXPECT_GT(named, 50);

    // A theme without the names: commands with a stand-in get the style's image, the others
    // none, and nothing is drawn empty.
    const QString theme = QIcon::themeName();
    const QString fallbackTheme = QIcon::fallbackThemeName();
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
    const QIcon run = CommandIcon(QStringLiteral("Run"), window->style());
    const QIcon copy = CommandIcon(QStringLiteral("ecCopy"), window->style());
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(fallbackTheme);
    EXPECT_FALSE(run.isNull());
    EXPECT_FALSE(run.pixmap(16, 16).isNull());
    // A name other than the theme's shows that the image of Run came from the widget style, not
    // from the theme.
    EXPECT_NE(run.name(), QStringLiteral("debug-run"));
    // ecCopy has no style image to fall back on, so it ends up with no icon. A command unknown to
    // the table gets no icon whatever the theme.
    EXPECT_TRUE(copy.isNull());
    EXPECT_TRUE(CommandIcon(QStringLiteral("NoSuchCommand"), window->style()).isNull());
}

TEST_F(ShellWindowTest, TheEditorsContextMenuShowsTheImagesOfItsCommands)
{
    ASSERT_TRUE(UseCommandIconTheme());
    // The editor frame owns its own context-menu actions, and ApplyEditorMenuIcons gives them
    // images. Each pair maps a frame action to the command name whose image list it is checked
    // against.
    TECSyntaxMemoFrame frame;
    ApplyEditorMenuIcons(&frame);
    const std::pair<QAction*, const char*> items[] = {
        {frame.ecCopy1, "ecCopy"}, {frame.ecPaste1, "ecPaste"}, {frame.ecUndo1, "ecUndo"},
        {frame.BreakpointPropertiesAction, "BreakpointPropertiesAction"}};
    for (auto [item, command] : items) {
        SCOPED_TRACE(command);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(CommandIconNames(QString::fromLatin1(command)).contains(item->icon().name()))
            << item->icon().name().toStdString();
    }
}

// The window icon must draw at 48x48. The About box, opened through the About action, must show a
// non-blank icon and the configured project address.
TEST_F(ShellWindowTest, WindowAndAboutBoxShowTheApplicationIcon)
{
    EXPECT_FALSE(window->windowIcon().pixmap(48, 48).isNull());
    setLink("ProjectAddress", QStringLiteral("https://projects.test/orvaler/"));
    bool seen = false;
    // The handler closes any modal, whether it is the About box or not, so an unexpected dialog
    // cannot stall the test. The seen flag tells whether the About box was the one that opened.
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<TAboutBox*>(modal);
        if (box) {
            seen = true;
            const QPixmap icon = box->AboutIcon->pixmap(Qt::ReturnByValue);
            EXPECT_FALSE(icon.isNull());
            // Not a blank square: the drawn icon has more than one colour.
            const QImage image = icon.toImage();
            // Compares the centre pixel with the one a fifth of the way across. For a 48x48 icon,
            // that is (24,24) against (9,24).
            EXPECT_NE(image.pixel(image.width() / 2, image.height() / 2), image.pixel(image.width() / 5, image.height() / 2));
            EXPECT_EQ(box->HomeURLLabel->text(), QStringLiteral("https://projects.test/orvaler/"));
            EXPECT_FALSE(box->MailtoLabel->text().isEmpty());
            EXPECT_FALSE(box->HomeURLLabel->text().contains(QStringLiteral("example")));
        }
        modal->close();
    });
    window->action(QStringLiteral("About"))->trigger();
    EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------------------------------
// Help

QStringList manualLinks(const QString& markdown)
{
    QStringList links;
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)#:]+\.md)\))"));
    for (auto it = link.globalMatch(markdown); it.hasNext();)
        links << it.next().captured(1);
    return links;
}

// Opens Help and checks its first page, the images on that page and the links across every manual
// page. It then follows a link by keyboard, uses Back, Forward and Contents, and checks that
// reopening reuses the window.
TEST_F(ShellWindowTest, HelpOpensTheManualAndItsLinksLeadToEveryPage)
{
    window->action(QStringLiteral("HelpAction"))->trigger();
    // The viewer is created by the action, so the test waits until the member is set and the
    // window is shown.
    ASSERT_TRUE(waitFor([&] { return window->HelpViewer && window->HelpViewer->isVisible(); }));
    THelpViewer* help = window->HelpViewer;
    EXPECT_FALSE(help->accessibleName().isEmpty());
    EXPECT_FALSE(help->HelpBrowser->accessibleName().isEmpty());
    EXPECT_EQ(help->HelpBrowser->source(), THelpViewer::HomePage());
    EXPECT_TRUE(help->HelpBrowser->toPlainText().contains(QStringLiteral("Orvaler")));
    // The picture of the main window on the first page is found beside it.
    const QVariant picture = help->HelpBrowser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("main-window.png")));
    EXPECT_FALSE(QImage::fromData(picture.toByteArray()).isNull());

    // Every page is reachable from the contents, and no page links to a missing one.
    QFile index(QStringLiteral(":/orvaler/help/index.md"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QStringList fromIndex = manualLinks(QString::fromUtf8(index.readAll()));
    // Lists the manual pages from the Qt resource folder. At least eight are expected.
    const QStringList pages = QDir(QStringLiteral(":/orvaler/help")).entryList({QStringLiteral("*.md")});
    EXPECT_GE(pages.size(), 8);
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        // The contents page is not expected to link to itself. Every page, including the contents,
        // must link only to existing pages.
        if (page != QLatin1String("index.md")) {
            EXPECT_TRUE(fromIndex.contains(page));
        }
        QFile file(QStringLiteral(":/orvaler/help/") + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_GT(text.size(), 400);
        for (const QString& link : manualLinks(text))
            EXPECT_TRUE(pages.contains(link)) << link.toStdString();
    }

    // Following a link with the keyboard, then Back and Contents.
    help->activateWindow();
    // Focus must be on the browser first. Tab then selects its first link, and Return follows it.
    help->HelpBrowser->setFocus();
    QTest::keyClick(help->HelpBrowser, Qt::Key_Tab);
    QTest::keyClick(help->HelpBrowser, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return help->HelpBrowser->source() != THelpViewer::HomePage(); }));
    EXPECT_TRUE(pages.contains(help->HelpBrowser->source().fileName()));
    EXPECT_TRUE(help->BackButton->isEnabled());
    // After Back the home page is shown again, so Forward must return to the linked page.
    QTest::mouseClick(help->BackButton, Qt::LeftButton);
    EXPECT_EQ(help->HelpBrowser->source(), THelpViewer::HomePage());
    QTest::mouseClick(help->ForwardButton, Qt::LeftButton);
    EXPECT_NE(help->HelpBrowser->source(), THelpViewer::HomePage());
    QTest::mouseClick(help->HomeButton, Qt::LeftButton);
    EXPECT_EQ(help->HelpBrowser->source(), THelpViewer::HomePage());

    // A second Help shows the same window again.
    help->close();
    window->action(QStringLiteral("HelpAction"))->trigger();
    EXPECT_EQ(window->HelpViewer.data(), help);
    EXPECT_TRUE(help->isVisible());
}

// ---------------------------------------------------------------------------------------
// Check Update

// A one-page HTTP server: answers every request with `response`, or keeps silent.
class UpdateServer : public QObject {
public:
    // The bytes written back for each request while neither silent nor drip is set.
    QByteArray response;
    bool silent = false;
    // The headers promise 1000 bytes, but a space arrives only every 200 ms. The body never
    // completes, and the line is never idle for long, so only an overall deadline can end the
    // wait. After 1.5 s about 8 of the 1000 bytes have arrived.
    bool drip = false; // headers, then a byte now and then, never the end
    // Counts connections that got a request, one per socket, whatever was sent back.
    int requests = 0;
    QTcpServer server;

    UpdateServer()
    {
        // With no port given, the system picks a free one, which url() reads back.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Parenting each socket to the server object deletes it, together with its drip
                // timer, when the server goes away.
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several chunks. The dynamic property makes only the
                    // first chunk count and get an answer, and readAll drains the buffer either
                    // way.
                    if (!socket->property("answered").toBool() && socket->readAll().size() > 0) {
                        socket->setProperty("answered", true);
                        ++requests;
                        if (drip) {
                            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{");
                            auto* timer = new QTimer(socket);
                            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                            timer->start(200);
                        } else if (!silent) {
                            socket->write(response);
                            // disconnectFromHost sends any pending data before closing. Together
                            // with Connection: close, this tells the client the reply is complete.
                            socket->disconnectFromHost();
                        }
                    }
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/update.json").arg(server.serverPort()); }

    // Builds a full HTTP reply whose status text is only ever OK or Not Found. For example,
    // http(404, "gone") gives the 404 Not Found status line, a JSON content type, Content-Length:
    // 4, Connection: close, a blank line and "gone".
    static QByteArray http(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
};

// Replaces the command's result display with a collector, so no message box blocks the tests. The
// original display is kept so that a test can restore it.
class CheckUpdateTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        command = window->CheckUpdateCommand;
        defaultShowResult = command->showResult;
        command->showResult = [this](const TUpdateResult& r) { results << r; };
    }
    // Runs the Help menu's command and waits for what it shows.
    TUpdateResult check(const QString& address)
    {
        setLink("UpdateAddress", address);
        results.clear();
        QMenu* help = window->menuBar()->findChild<QMenu*>(QStringLiteral("HelpMenu"));
        EXPECT_TRUE(help && help->actions().contains(command->CheckUpdateAction));
        command->CheckUpdateAction->trigger();
        EXPECT_TRUE(waitFor([&] { return !results.isEmpty(); }, 30000));
        EXPECT_EQ(results.size(), 1);
        EXPECT_TRUE(command->CheckUpdateAction->isEnabled());
        return results.value(0);
    }
    TCheckUpdateCommand* command = nullptr;
    std::function<void(const TUpdateResult&)> defaultShowResult;
    QList<TUpdateResult> results;
};

TEST_F(CheckUpdateTest, HttpAnswersSayNewerNoneOrWhyNot)
{
    const QString current = ProgramVersion();
    struct Case {
        const char* what;
        QByteArray response;
        TUpdateResult::Outcome outcome;
        const char* textPart;
    };
    // Every case goes to the same server with a new reply, so the request count at the end must
    // equal the seven cases. An empty textPart matches any text. "older" is Current, so versions
    // below the running one are not reported. The 300 KiB "too large" reply is expected to be
    // refused.
    const Case cases[] = {
        {"newer", UpdateServer::http(200, R"({"version": "9.1.0", "notes": "Faster stepping."})"), TUpdateResult::Newer, "9.1.0"},
        {"same", UpdateServer::http(200, "{\"version\": \"" + current.toUtf8() + "\"}"), TUpdateResult::Current, ""},
        {"older", UpdateServer::http(200, R"({"version": "0.9"})"), TUpdateResult::Current, ""},
        {"not found", UpdateServer::http(404, "gone"), TUpdateResult::Failed, "127.0.0.1"},
        {"not json", UpdateServer::http(200, "<html>hello</html>"), TUpdateResult::Failed, "127.0.0.1"},
        {"bad version", UpdateServer::http(200, R"({"version": "soon"})"), TUpdateResult::Failed, ""},
        {"too large", UpdateServer::http(200, "{\"version\": \"9.0\", \"notes\": \"" + QByteArray(300 * 1024, 'x') + "\"}"),
         TUpdateResult::Failed, ""},
    };
    UpdateServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.response = c.response;
        const TUpdateResult r = check(server.url());
        EXPECT_EQ(r.outcome, c.outcome) << r.error.toStdString();
        const QString text = TCheckUpdateCommand::ResultText(r);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.textPart))) << text.toStdString();
        // A failed result must carry a reason, and any other result's text must mention the
        // running version.
        if (c.outcome == TUpdateResult::Failed)
            EXPECT_FALSE(r.error.isEmpty());
        else
            EXPECT_TRUE(text.contains(current)) << text.toStdString();
    }
    EXPECT_EQ(server.requests, int(std::size(cases)));
}

TEST_F(CheckUpdateTest, SilentOrAbsentServerAndFileAddresses)
{
    // A server that takes the request and never answers: the wait ends by itself.
    UpdateServer silent;
    silent.silent = true;
    // The shortened timeout also stays set for the dripping server below. Requiring at least 1000
    // ms elapsed shows that each failure came from waiting, not from an immediate error.
    command->Checker->TimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    // While it waits, the status bar says so and the command cannot be started twice.
    setLink("UpdateAddress", silent.url());
    results.clear();
    command->CheckUpdateAction->trigger();
    // While the request is pending, the status bar names the server's port and the action is
    // disabled. After the result, both are undone.
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QString::number(silent.server.serverPort())))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(command->CheckUpdateAction->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !results.isEmpty(); }, 30000));
    TUpdateResult r = results.first();
    EXPECT_TRUE(command->CheckUpdateAction->isEnabled());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(r.outcome, TUpdateResult::Failed);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(silent.requests, 1);

    // A server that keeps the line busy with a byte now and then is cut off as well.
    UpdateServer drip;
    drip.drip = true;
    clock.restart();
    r = check(drip.url());
    EXPECT_EQ(r.outcome, TUpdateResult::Failed);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(drip.requests, 1);

    // Nobody listening.
    QTcpServer closed;
    // Listening and then closing yields a local port with no listener, so the connection is
    // refused at once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/update.json").arg(closed.serverPort());
    closed.close();
    EXPECT_EQ(check(refused).outcome, TUpdateResult::Failed);

    // A file: address and a plain path.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("update.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": "12.0.1"})");
    file.close();
    r = check(QUrl::fromLocalFile(file.fileName()).toString());
    EXPECT_EQ(r.outcome, TUpdateResult::Newer);
    EXPECT_EQ(r.latestVersion, QStringLiteral("12.0.1"));
    EXPECT_EQ(check(file.fileName()).outcome, TUpdateResult::Newer);
    r = check(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.json"))).toString());
    EXPECT_EQ(r.outcome, TUpdateResult::Failed);
    EXPECT_TRUE(TCheckUpdateCommand::ResultText(r).contains(QStringLiteral("missing.json")));
}

// With only the project address set, the update file defaults to update.json below it. The real
// box must show the notes as plain text, and Download must open the project address.
TEST_F(CheckUpdateTest, TheBoxOffersTheDownloadAtTheProjectAddress)
{
    setLink("ProjectAddress", QStringLiteral("https://projects.test/orvaler/"));
    // Without its own setting the update file sits below the project address.
    EXPECT_EQ(UpdateAddress(), QUrl(QStringLiteral("https://projects.test/orvaler/update.json")));

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("update.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": "7.0", "notes": "New <a href='http://elsewhere.test'>windows</a>."})");
    file.close();
    setLink("UpdateAddress", file.fileName());

    QList<QUrl> opened;
    // Records the address instead of starting a browser. Returning true reports success to the
    // command.
    command->openInBrowser = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    // The box the program shows: read it, press Download.
    command->showResult = defaultShowResult;
    QString shownText;
    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        shownText = box->text();
        // Plain text format means the markup in the server's notes is shown literally instead of
        // becoming a link.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QLatin1String("Download"))
                b->click();
    });
    command->CheckUpdateAction->trigger();
    // The check is asynchronous and the box appears only after the result arrives, so the test
    // waits for Download to be pressed.
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 30000));
    EXPECT_TRUE(shownText.contains(QStringLiteral("7.0"))) << shownText.toStdString();
    // The server's notes are shown as they are, not as a link.
    EXPECT_TRUE(shownText.contains(QStringLiteral("New <a href='http://elsewhere.test'>windows</a>."))) << shownText.toStdString();
    EXPECT_EQ(opened.value(0), QUrl(QStringLiteral("https://projects.test/orvaler/")));
}

} // namespace

namespace {

// The desktop entry names the program, its icon and its window class alike.
TEST(DesktopEntryTest, NamesTheProgramItsIconAndWindowClass)
{
    // The macro is a string literal joined to the path at compile time.
    QFile entry(QStringLiteral(ORVALER_SOURCE_DIR "/src/shell/orvaler.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QHash<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    // The group header must be the very first line.
    ASSERT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    for (const QString& line : lines)
        if (line.contains(u'='))
            fields.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    EXPECT_EQ(fields.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(fields.value(QStringLiteral("Exec")), QStringLiteral("orvaler"));
    EXPECT_EQ(fields.value(QStringLiteral("Icon")), QStringLiteral("orvaler"));
    EXPECT_EQ(fields.value(QStringLiteral("StartupWMClass")), QStringLiteral("orvaler"));
    EXPECT_FALSE(fields.value(QStringLiteral("Name")).isEmpty());

    // The icon installed under that name draws at every size the entry may be shown in.
    const QIcon icon(QStringLiteral(ORVALER_SOURCE_DIR "/src/shell/icons/orvaler.svg"));
    for (int size : {16, 48, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // The centre pixel must be nearly opaque, with alpha over 200 of 255, at 16, 48 and 256
        // pixels.
        EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200);
    }
    // Its rendered copies, for systems that cannot read SVG, are all there.
    InitShellResources();
    for (int size : {16, 32, 48, 256})
        EXPECT_EQ(QImage(QStringLiteral(":/orvaler/orvaler-%1.png").arg(size)).size(), QSize(size, size));
}

} // namespace
