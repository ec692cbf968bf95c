// The engine against pages in a real headless Chromium: the same calls the main window
// makes for a script host, through the DevTools protocol platform. Pages are files in a
// temporary folder, opened as file:// addresses; nothing goes to the network.

#include "FakeSourceManager.h"
#include "engine/CustomBreakPoint.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "engine/EvalResult.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "platform/cdp/cdpbrowser.h"
#include "platform/cdp/cdpregistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// gtest uses a PrintTo overload for a value's type when it prints a failed comparison; with this
// one, QString values appear as quoted UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using orval::platform::cdp::BrowserLaunch;
using orval::platform::cdp::CdpRegistry;

// Lines count from 0. The first <script> defines, the external script and the last
// <script> run the code.
const QString Page = QStringLiteral(
    "<!DOCTYPE html>\n"                                   // 0
    "<html><head><title>Page</title>\n"                   // 1
    "<script>\n"                                          // 2
    "var total = 0;\n"                                    // 3
    "function addUp(n) {\n"                               // 4
    "  var item = { n: n, sq: n * n };\n"                 // 5
    "  total += item.sq;\n"                               // 6
    "  return item;\n"                                    // 7
    "}\n"                                                 // 8
    "</script>\n"                                         // 9
    "<script src=\"lib.js\"></script>\n"                  // 10
    "</head><body>\n"                                     // 11
    "<script>\n"                                          // 12
    "for (var i = 1; i <= 10; i++) {\n"                   // 13
    "  addUp(twice(i) / 2);\n"                            // 14
    "}\n"                                                 // 15
    "document.title = \"total=\" + total;\n"              // 16
    "</script>\n"                                         // 17
    "</body></html>\n");                                  // 18

const QString Lib = QStringLiteral(
    "function twice(v) {\n"                               // 0
    "  var r = v * 2;\n"                                  // 1
    "  return r;\n"                                       // 2
    "}\n"                                                 // 3
    "var fromLib = twice(21);\n");                        // 4

const QString Ticker = QStringLiteral(
    "<!DOCTYPE html>\n"                                   // 0
    "<html><body>\n"                                      // 1
    "<script>\n"                                          // 2
    "var ticks = 0;\n"                                    // 3
    "setInterval(function () {\n"                         // 4
    "  ticks++;\n"                                        // 5
    "  document.title = \"ticks=\" + ticks;\n"            // 6
    "}, 20);\n"                                           // 7
    "</script>\n"                                         // 8
    "</body></html>\n");                                  // 9

// Same polling as in the session tests, but with 20 ms event-loop slices and a 30 s default bound;
// returns false when the bound passes with the condition still false.
bool WaitFor(const std::function<bool()>& condition, int boundMs = 30000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Serves the files of a folder over HTTP on the loopback, one request per connection.
class PageServer : public QTcpServer {
public:
    // Each pending connection gets answer() on every readyRead and is deleted once it disconnects.
    // Because the socket is the context of both connections, they go away with the socket.
    explicit PageServer(QString folder)
        : m_folder(std::move(folder))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // Bytes are collected until the blank line that ends the headers. The path is the second
    // space-separated word of the request line, so "GET /lib.js HTTP/1.1" opens folder +
    // "/lib.js". A path that contains ".." or a file that can't be opened gets a 404 with the body
    // "not found". A .js path is sent as JavaScript and anything else as HTML, and each connection
    // is closed after one response.
    void answer(QTcpSocket* socket)
    {
        m_request.append(socket->readAll());
        if (!m_request.contains("\r\n\r\n"))
            return;
        const QByteArray path = m_request.split(' ').value(1);
        m_request.clear();
        QFile file(m_folder + QString::fromLatin1(path));
        const bool found = !path.contains("..") && file.open(QIODevice::ReadOnly);
        const QByteArray body = found ? file.readAll() : QByteArray("not found");
        const QByteArray type = path.endsWith(".js") ? "text/javascript" : "text/html";
        socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Type: ") + type
                      + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QString m_folder;
    QByteArray m_request;
};

// One record per hub callback. Kind is "break" or "error"; Line uses the hub's numbering, which
// the page constants count from 0; Message is set only for errors.
struct Stop {
    QString Kind;
    TCustomUnit* Unit = nullptr;
    int Line = -1;
    QString Message;
};

class PageEngine : public ::testing::Test {
protected:
    // The environment variables point the debugger's directory and registry into this test's
    // folder, and they are set before any hub or manager is created. The callbacks fill Stops, and
    // Notify is registered here and unregistered in TearDown.
    void SetUp() override
    {
        // CI installs Chromium: its absence is a fault of the machine, not a reason to skip.
        ASSERT_FALSE(CdpRegistry::browserProgram().isEmpty()) << "chromium is not installed";
        ASSERT_TRUE(m_dir.isValid());
        const QString mdm = m_dir.filePath(QStringLiteral("mdm"));
        QDir().mkpath(mdm);
        QFile::setPermissions(mdm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(mdm));
        qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.json"))));

        CreateDebuggerHub();
        DebuggerHub->OnBreak = [this](TScriptProject* project, TCustomUnit* unit, int line) {
            // A break reported with line -1 is not a stop: it only opens the unit's source in the
            // fake source manager.
            if (line == -1) {
                Sources.OpenSource(project, unit);
                return;
            }
            Stops.append({QStringLiteral("break"), unit, line, QString()});
        };
        DebuggerHub->OnError = [this](TScriptProject*, const QString& message, int line, TCustomUnit* unit) {
            Stops.append({QStringLiteral("error"), unit, line, message});
        };
        DebuggerHub->OnDetach = [this] { ++Detached; };
        // When a project is to be activated, the hub switches to it, as it does for the main
        // window.
        ActivateProjectHook = [](TScriptProject* project, TCustomUnit*) { DebuggerHub->SetProject(project); };
        RegisterProjectNotifier(MakeProjectNotifyEvent<PageEngine, &PageEngine::Notify>(this));
    }

    // The browser is ended first, with up to 15 s to exit. The project list then gets up to 5 s to
    // empty before the manager is freed. After that the rest of SetUp is undone: notifier, hook,
    // hub and environment.
    void TearDown() override
    {
        if (m_launch && m_launch->running()) {
            m_launch->terminate();
            WaitFor([&] { return !m_launch->running(); }, 15000);
        }
        // DebugManager is still null when a test failed before creating it.
        WaitFor([] { return !DebugManager || DebugManager->Projects().isEmpty(); }, 5000);
        FreeDebugManager();
        UnregisterProjectNotifier(MakeProjectNotifyEvent<PageEngine, &PageEngine::Notify>(this));
        ActivateProjectHook = nullptr;
        FreeDebuggerHub();
        qunsetenv("ORVAL_MDM_DIR");
        qunsetenv("ORVAL_REGISTRY_FILE");
    }

    // A changed unit that is already shown is opened again and counted in TextChanges. A newly
    // added project, while BreakOnAdd is set, becomes the hub's project and is asked to break;
    // that gives the first-statement stop LaunchStopped waits for.
    void Notify(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
    {
        // As the source manager does: a shown text that changed is shown again.
        if (kind == pnUnitChanged && unit && Sources.Sources.contains(unit)) {
            Sources.OpenSource(project, unit);
            ++TextChanges;
        }
        if (kind == pnProjectAdded && BreakOnAdd) {
            DebuggerHub->SetProject(project);
            project->CauseBreak();
        }
    }

    // Writes the text as UTF-8 into the temporary folder and returns the full path; the file is
    // closed when `file` leaves scope.
    QString Write(const QString& name, const QString& text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Returns the first unit of Project with that name, or null when there is none; Project must
    // already be set.
    TKyUnit* UnitNamed(const QString& name)
    {
        for (TKyUnit* u : Project->Units())
            if (u->Name() == name)
                return u;
        return nullptr;
    }

    // Opens the page as open-and-run does and waits for the stop at its first statement.
    void LaunchStopped(const QString& page = Page, const QString& name = QStringLiteral("page.html"),
                       const QString& address = QString())
    {
        // lib.js is written for every launch because Page loads it by a relative address from the
        // same folder.
        Write(QStringLiteral("lib.js"), Lib);
        Path = Write(name, page);
        CreateDebugManager();
        ASSERT_NE(DebugManager, nullptr);
        // BreakOnAdd is set before the launch, so the project that the launch adds breaks as soon
        // as Notify hears of it.
        BreakOnAdd = true;
        m_launch = CdpRegistry::instance().launchPage(address.isEmpty() ? QUrl::fromLocalFile(Path).toString() : address,
                                                      true, true);
        // Either the first stop arrives or the launch fails, within 30 s; the browser's error
        // output goes into the failure message.
        ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty() || m_launch->failed(); }))
            << m_launch->errorOutput().toStdString();
        ASSERT_FALSE(m_launch->failed()) << m_launch->error().toStdString() << m_launch->errorOutput().toStdString();
        // The most recently added project is taken to be the one from this launch.
        Project = DebugManager->Projects().last();
        PageUnit = UnitNamed(name);
        ASSERT_NE(PageUnit, nullptr);
    }

    // Records how many stops there were, resumes with the given action, and returns true once one
    // more stop arrives within WaitFor's default bound.
    bool ResumeAndWait(int action)
    {
        const qsizetype before = Stops.size();
        Project->Resume(action);
        return WaitFor([&] { return Stops.size() > before; });
    }

    // Continues once, then takes stops as they come, at most 50 of them. A break stop that
    // CheckBreak rejects is not resumed here; the loop just waits for the next one. An error stop,
    // or a break that CheckBreak accepts, ends the loop with true.
    bool ContinueToShownBreak()
    {
        qsizetype seen = Stops.size();
        Project->Resume(raContinue);
        for (int i = 0; i < 50; ++i) {
            if (!WaitFor([&] { return Stops.size() > seen; }))
                return false;
            seen = Stops.size();
            const Stop& last = Stops.last();
            if (last.Kind != QLatin1String("break") || Project->CheckBreak(last.Unit, last.Line))
                return true;
        }
        return false;
    }

    // The fake source manager makes the breakpoint, enabled, with the given condition and pass
    // count (0 by default), and the project then receives it. It is returned so that tests can
    // remove it.
    TCustomBreakPoint* BreakAt(TCustomUnit* unit, int line, const QString& condition = {}, int passCount = 0)
    {
        TCustomBreakPoint* bp = Sources.AddUserBreakPoint(unit, line, true, condition, passCount);
        Project->AddBreakPoint(bp);
        return bp;
    }

    // Evaluates with a 5000 ms bound. Errors come back as value text, for example "ReferenceError:
    // …", and an empty string means no result at all.
    QString ValueOf(const QString& expression, bool sideEffects = false)
    {
        ComPtr<IkyEvalResult> result;
        Project->Evaluate(expression, 5000, result, sideEffects);
        return result ? result->GetValue() : QString();
    }

    // The ticker page's count as its title shows it, read from the browser's own list of
    // pages while the page runs; -1 when it cannot be read.
    int ValueOfRunning()
    {
        // The browser's DevTools port, taken from this launch.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(m_launch->port())));
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        if (!WaitFor([&] { return reply->isFinished(); }, 10000))
            return -1;
        const QJsonArray pages = QJsonDocument::fromJson(reply->readAll()).array();
        for (const QJsonValue& p : pages) {
            const QString title = p.toObject().value(QStringLiteral("title")).toString();
            // The number after "ticks=" is parsed, so "ticks=12" gives 12.
            if (title.startsWith(QLatin1String("ticks=")))
                return title.mid(6).toInt();
        }
        return -1;
    }

    QStringList Frames()
    {
        QStringList frames;
        bool first = true;
        // The first frame the project reports is dropped; the rest arrive outermost first, as the
        // expected lists show.
        Project->GetStackFrames([&](TCustomUnit* unit, int line, const QString& description, const QString&) {
            if (first) {
                first = false;
                return;
            }
            // The two-argument arg fills %1 and %2, and the chained arg(line) fills %3, for
            // example "page.html:addUp:6"; a frame with no unit shows "none".
            frames.append(QStringLiteral("%1:%2:%3").arg(unit ? unit->Name() : QStringLiteral("none"), description).arg(line));
        });
        return frames;
    }

    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    // The browser this fixture launched; TearDown ends it while it still runs.
    std::shared_ptr<BrowserLaunch> m_launch;
    fake::FakeSourceManager Sources;
    // Every stop the hub reported, in order; tests look at the last one or count them to notice a
    // new one.
    QList<Stop> Stops;
    int Detached = 0;
    int TextChanges = 0;
    bool BreakOnAdd = false;
    QString Path;
    TOrvalProject* Project = nullptr;
    TKyUnit* PageUnit = nullptr;
};

}  // namespace

TEST_F(PageEngine, OpeningStopsAtTheFirstStatementAndShowsThePageItsOwnText)
{
    LaunchStopped();
    ASSERT_EQ(Stops.size(), 1);
    EXPECT_EQ(Stops[0].Kind, QStringLiteral("break"));
    EXPECT_EQ(Stops[0].Unit, PageUnit);
    EXPECT_EQ(Stops[0].Line, 3);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_DEBUGGER_HALT);
    EXPECT_EQ(PageUnit->FileName(), Path);
    QString text;
    Project->GetUnitText(PageUnit, text);
    EXPECT_EQ(text, Page);
    // Statements of the inline script are breakable at the page's own lines; markup is not.
    EXPECT_TRUE(Project->CanSetBreakPoint(PageUnit, 6));
    EXPECT_FALSE(Project->CanSetBreakPoint(PageUnit, 1));
    EXPECT_FALSE(Project->CanSetBreakPoint(PageUnit, 9));

    // The profile is private while the browser runs.
    struct stat profile {};
    // The profile must be a directory with mode 0700, which means access for its owner only.
    ASSERT_EQ(::stat(QFile::encodeName(m_launch->profileDirectory()).constData(), &profile), 0);
    EXPECT_TRUE(S_ISDIR(profile.st_mode));
    EXPECT_EQ(profile.st_mode & 0777, 0700u);
    EXPECT_NE(m_launch->port(), 0);
}

TEST_F(PageEngine, APageServedOverHttpShowsItsScriptsAtTheirLinesAndItsWholeTextOnceLoaded)
{
    PageServer server(m_dir.path());
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The same page and lib.js are served over HTTP by the server above, from the same folder.
    LaunchStopped(Page, QStringLiteral("page.html"), QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort()));
    EXPECT_EQ(Stops[0].Line, 3);
    // While the page loads the browser keeps its text: the inline script stands at its
    // lines among blank ones.
    QString text;
    Project->GetUnitText(PageUnit, text);
    const QStringList lines = text.split(u'\n');
    ASSERT_GT(lines.size(), 8);
    EXPECT_EQ(lines[3], QStringLiteral("var total = 0;"));
    EXPECT_EQ(lines[5], QStringLiteral("  var item = { n: n, sq: n * n };"));
    EXPECT_TRUE(lines[1].trimmed().isEmpty()) << lines[1].toStdString();
    TCustomBreakPoint* bp = BreakAt(PageUnit, 6);
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Line, 6);
    // The last block came meanwhile: the text grew to hold it, and the debugger was told.
    EXPECT_GT(TextChanges, 0);
    EXPECT_EQ(Frames(), (QStringList{"page.html:Global code:14", "page.html:addUp:6"}));
    // The first call is addUp(twice(1) / 2), so n is 1.
    EXPECT_EQ(ValueOf(QStringLiteral("n")), QStringLiteral("1"));

    // Loaded, the page shows its own text, the markup included.
    Project->RemoveBreakPoint(bp);
    Project->Resume(raContinue);
    // Polls the unit's text until it equals the whole file, markup included.
    ASSERT_TRUE(WaitFor([&] {
        Project->GetUnitText(PageUnit, text);
        return text == Page;
    })) << text.toStdString();
}

TEST_F(PageEngine, ABreakpointInAScriptBlockThePageHasNotRunYetStopsThere)
{
    LaunchStopped();
    // Stopped in the first block; the last one is not parsed yet. Its lines take a
    // breakpoint, the markup around it does not.
    EXPECT_TRUE(Project->CanSetBreakPoint(PageUnit, 14));
    EXPECT_TRUE(Project->CanSetBreakPoint(PageUnit, 16));
    for (int markup : {10, 11, 12, 17, 18})
        EXPECT_FALSE(Project->CanSetBreakPoint(PageUnit, markup)) << markup;
    TCustomBreakPoint* bp = BreakAt(PageUnit, 14);
    // The breakpoint must not be marked invalid even though its block isn't parsed yet.
    EXPECT_FALSE(bp->IsNotValid());
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_EQ(Stops.last().Line, 14);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_BREAKPOINT);
    // The loop stops on its first iteration, so i is 1.
    EXPECT_EQ(ValueOf(QStringLiteral("i")), QStringLiteral("1"));
}

TEST_F(PageEngine, BreakpointsInAnInlineScriptAndAnExternalScriptWithStackAndLocals)
{
    LaunchStopped();
    TCustomBreakPoint* inPage = BreakAt(PageUnit, 6);
    ASSERT_TRUE(ContinueToShownBreak());
    ASSERT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_EQ(Stops.last().Line, 6);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_BREAKPOINT);
    // The last <script> called the first one's function.
    EXPECT_EQ(Frames(), (QStringList{"page.html:Global code:14", "page.html:addUp:6"}));

    // Each local is shown as name=value; the object local `item` is kept so that its members can
    // be expanded.
    TEvalResultList locals;
    Project->GetLocals(&locals);
    ComPtr<IkyEvalResult> item;
    QStringList names;
    for (const auto& local : locals) {
        names.append(local->GetName() + u'=' + local->GetValue());
        if (local->GetName() == QLatin1String("item"))
            item = local;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("n=1"))) << names.join(u' ').toStdString();
    ASSERT_TRUE(item) << names.join(u' ').toStdString();
    EXPECT_EQ(item->GetType(), QStringLiteral("Object"));
    QStringList members;
    // The members of item are expanded the way the variables tree does it; their full names prefix
    // the parent's name, for example item.n.
    for (const auto& m : GetPropertyMembers(item->GetDebugProperty().get(), ResultFieldsForTree))
        members.append(QStringLiteral("%1=%2 (%3)").arg(m->GetName(), m->GetValue(),
                                                          GetPropertyFullName(m->GetDebugProperty().get())));
    EXPECT_EQ(members, (QStringList{"n=1 (item.n)", "sq=1 (item.sq)"}));

    // The external script is a document of its own, named by its address.
    TKyUnit* lib = UnitNamed(QStringLiteral("lib.js"));
    ASSERT_NE(lib, nullptr);
    // The unit for lib.js reports the local file path as its file name.
    EXPECT_EQ(lib->FileName(), m_dir.filePath(QStringLiteral("lib.js")));
    Sources.OpenSource(Project, lib);
    Project->RemoveBreakPoint(inPage);
    BreakAt(lib, 1);
    ASSERT_TRUE(ContinueToShownBreak());
    ASSERT_EQ(Stops.last().Unit, lib);
    EXPECT_EQ(Stops.last().Line, 1);
    // twice(21) ran while lib.js loaded, and twice(1) ran before the first stop, so the next call
    // comes from i = 2 and v is 2.
    EXPECT_EQ(ValueOf(QStringLiteral("v")), QStringLiteral("2"));
    EXPECT_EQ(Frames(), (QStringList{"page.html:Global code:14", "lib.js:twice:1"}));
}

TEST_F(PageEngine, StepIntoOverAndOutAcrossThePageAndItsScript)
{
    LaunchStopped();
    TCustomBreakPoint* bp = BreakAt(PageUnit, 6);
    ASSERT_TRUE(ContinueToShownBreak());
    ASSERT_EQ(Stops.last().Line, 6);
    Project->RemoveBreakPoint(bp);
    ASSERT_TRUE(ResumeAndWait(raStepOut));
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_TRUE(Stops.last().Line == 14 || Stops.last().Line == 13) << Stops.last().Line;
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_STEP);
    // On to the next call of the loop; into the external script's function.
    while (Stops.last().Line != 14)
        ASSERT_TRUE(ResumeAndWait(raStepOver));
    ASSERT_TRUE(ResumeAndWait(raStepInto));
    EXPECT_EQ(Stops.last().Unit, UnitNamed(QStringLiteral("lib.js")));
    EXPECT_EQ(Stops.last().Line, 1);
    ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, 2);
    ASSERT_TRUE(ResumeAndWait(raStepOut));
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_EQ(Stops.last().Line, 14);
    ASSERT_TRUE(ResumeAndWait(raStepInto));
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_EQ(Stops.last().Line, 5);
}

TEST_F(PageEngine, EvaluationWithAndWithoutSideEffects)
{
    LaunchStopped();
    BreakAt(PageUnit, 6);
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    EXPECT_EQ(ValueOf(QStringLiteral("item.sq + 41")), QStringLiteral("42"));
    // Without side effects a call is refused with this text, and the following check shows total
    // was not changed.
    EXPECT_EQ(ValueOf(QStringLiteral("addUp(5).sq")),
              QStringLiteral("Calls are not allowed in an evaluation without side effects"));
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    // With side effects addUp(5) really runs: it returns sq = 25 and adds 25 to total.
    EXPECT_EQ(ValueOf(QStringLiteral("addUp(5).sq"), true), QStringLiteral("25"));
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("25"));
    EXPECT_EQ(ValueOf(QStringLiteral("nosuchname")), QStringLiteral("ReferenceError: nosuchname is not defined"));
}

TEST_F(PageEngine, ConditionAndPassCount)
{
    LaunchStopped();
    BreakAt(PageUnit, 5, QStringLiteral("n > 4"), 3);
    QStringList seen;
    while (seen.size() < 2) {
        ASSERT_TRUE(ContinueToShownBreak());
        ASSERT_EQ(Stops.last().Kind, QStringLiteral("break"));
        seen.append(ValueOf(QStringLiteral("n")));
    }
    EXPECT_EQ(seen, (QStringList{"6", "9"}));
}

TEST_F(PageEngine, UncaughtExceptionStopsWithItsMessage)
{
    LaunchStopped(QStringLiteral("<html><body>\n<script>\nvar o = null;\no.f = 1;\n</script>\n</body></html>\n"),
                  QStringLiteral("throws.html"));
    ASSERT_TRUE(ResumeAndWait(raContinue));
    const Stop& stop = Stops.last();
    ASSERT_EQ(stop.Kind, QStringLiteral("error"));
    EXPECT_EQ(stop.Unit, PageUnit);
    EXPECT_EQ(stop.Line, 3);
    // The message is the exception's kind, then CR LF, then the browser's description.
    EXPECT_EQ(stop.Message, QStringLiteral("Uncaught TypeError\r\nCannot set properties of null (setting 'f')"));
}

TEST_F(PageEngine, BreakAtNextStatementStopsATimerCallbackAndLettingGoLeavesThePageRunning)
{
    LaunchStopped(Ticker, QStringLiteral("ticker.html"));
    // The page is let run until the title shows more than 3 ticks, so the timer is known to be
    // firing before the break is asked for.
    Project->Resume(raContinue);
    ASSERT_TRUE(WaitFor([&] { return ValueOfRunning() > 3; }));
    Stops.clear();
    // CauseBreak asks for a stop at the next statement; here that can only come from the timer
    // callback.
    ASSERT_TRUE(SUCCEEDED(Project->CauseBreak()));
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }));
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_DEBUGGER_HALT);
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_TRUE(Stops.last().Line >= 5 && Stops.last().Line <= 7) << Stops.last().Line;
    // value(0) gives an empty string when there are no frames, so the comparison fails instead of
    // going out of range.
    EXPECT_EQ(Frames().value(0), QStringLiteral("ticker.html:(anonymous function):%1").arg(Stops.last().Line));
    const int before = ValueOf(QStringLiteral("ticks")).toInt();

    // Stop Debugging: the page goes on ticking and stays listed; attached again, it is
    // further on.
    DebuggerHub->SetProject(nullptr);
    // After the hub lets go of the project, the count must keep rising by more than 5, the project
    // must stay listed, and the browser must keep running.
    ASSERT_TRUE(WaitFor([&] { return ValueOfRunning() > before + 5; }));
    EXPECT_EQ(DebugManager->Projects().size(), 1);
    EXPECT_TRUE(m_launch->running());
}

TEST_F(PageEngine, TheBrowserEndingRemovesTheApplicationAndTheProfile)
{
    LaunchStopped();
    ASSERT_EQ(DebuggerHub->Project(), Project);
    const QString profile = m_launch->profileDirectory();
    m_launch->terminate();
    // Ending the browser must call OnDetach and leave the manager with no projects, within the
    // default bound.
    ASSERT_TRUE(WaitFor([&] { return Detached > 0 && DebugManager->Projects().isEmpty(); }));
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return !m_launch->running(); }));
    // The profile directory must be gone once the browser process has ended.
    EXPECT_FALSE(QFileInfo::exists(profile));
}

TEST_F(PageEngine, APageOfABrowserAtAListedEndpointIsFoundAttachedAndLetGo)
{
    // A browser the user started with its debugging port on the loopback.
    QTcpServer probe;
    // Listening on port 0 makes the system choose a free loopback port. The probe is closed at
    // once so that the browser can take the port.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString page = Write(QStringLiteral("ticker.html"), Ticker);
    QStringList arguments{QStringLiteral("--headless=new"), QStringLiteral("--remote-debugging-port=%1").arg(port),
                          QStringLiteral("--user-data-dir=") + m_dir.filePath(QStringLiteral("profile")),
                          QStringLiteral("--no-first-run"), QUrl::fromLocalFile(page).toString()};
    // When the test runs as root, the browser is started with --no-sandbox.
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess browser;
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start(CdpRegistry::browserProgram(), arguments);
    ASSERT_TRUE(browser.waitForStarted(10000));
    // On every way out of the test, the browser is sent a terminate, and is killed if it has not
    // exited after 15 s.
    struct Ender {
        QProcess& p;
        ~Ender()
        {
            p.terminate();
            if (!p.waitForFinished(15000))
                p.kill();
        }
    } ender{browser};
    // Polls with 200 ms connection attempts until the browser accepts connections on its debugging
    // port.
    ASSERT_TRUE(WaitFor([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }));

    // The endpoint list is in the environment only while the manager looks for applications. It is
    // removed again whether or not a project was found.
    qputenv("ORVAL_CDP_ENDPOINTS", QStringLiteral("127.0.0.1:%1").arg(port).toUtf8());
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    // RefreshApplications is called on each poll while no project is listed.
    const bool found = WaitFor([&] {
        if (DebugManager->Projects().isEmpty())
            DebugManager->RefreshApplications();
        return !DebugManager->Projects().isEmpty();
    });
    qunsetenv("ORVAL_CDP_ENDPOINTS");
    ASSERT_TRUE(found);
    Project = DebugManager->Projects().first();
    // The page's unit may show up after its project does, so it gets its own wait.
    ASSERT_TRUE(WaitFor([&] { return UnitNamed(QStringLiteral("ticker.html")) != nullptr; }));
    PageUnit = UnitNamed(QStringLiteral("ticker.html"));
    EXPECT_EQ(PageUnit->FileName(), page);

    // As the main window does when the user picks the page in the running scripts window.
    DebuggerHub->SetProject(Project);
    Sources.OpenSource(Project, PageUnit);
    ASSERT_TRUE(SUCCEEDED(Project->CauseBreak()));
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }));
    EXPECT_EQ(Stops.last().Unit, PageUnit);
    EXPECT_TRUE(Stops.last().Line >= 5 && Stops.last().Line <= 7) << Stops.last().Line;
    const int ticks = ValueOf(QStringLiteral("ticks")).toInt();
    EXPECT_GT(ticks, 0);

    // Let go: the page ticks on.
    DebuggerHub->SetProject(nullptr);
    // Each poll fetches the page list again. mid(6) takes the number out of "ticks=N", and the
    // wait ends once it is more than 5 above the count read while stopped.
    ASSERT_TRUE(WaitFor([&] {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        WaitFor([&] { return reply->isFinished(); }, 5000);
        for (const QJsonValue& p : QJsonDocument::fromJson(reply->readAll()).array())
            if (p.toObject().value(QStringLiteral("title")).toString().mid(6).toInt() > ticks + 5)
                return true;
        return false;
    }));
}
