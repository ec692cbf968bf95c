// orvaldbg --batch on a page: the console debugger opens it in a headless Chromium,
// drives it with the same commands as a cscript host, and leaves it running when it quits.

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
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Polls the condition and runs the event loop for at most 50 ms between checks, so that network
// replies can be delivered while it waits. The condition is tested before the deadline, so a
// condition that already holds returns true even with a bound of 0. It returns false only after
// the bound in milliseconds has passed with the condition still false.
bool WaitUntil(const std::function<bool()>& condition, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Asks the browser's DevTools HTTP endpoint for its list of targets and returns the title of each
// one. The list is empty when the reply has not finished within 10 s, or when the body is not a
// JSON array, because the array of an invalid document is empty.
QStringList PageTitles(QNetworkAccessManager& network, int port)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port)));
    request.setTransferTimeout(5000);
    // The reply is owned here, so it is deleted on every return, the time-out included.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (!WaitUntil([&] { return reply->isFinished(); }, 10000))
        return {};
    QStringList titles;
    // A target without a title adds an empty string, so the count of titles stays the count of
    // targets.
    for (const QJsonValue& p : QJsonDocument::fromJson(reply->readAll()).array())
        titles.append(p.toObject().value(QStringLiteral("title")).toString());
    return titles;
}

// The browser's private profiles in a temporary folder (the browser keeps other things there).
QStringList Profiles(const QString& folder)
{
    // Only directories are listed, and `.` and `..` are dropped, so a stray file with a matching
    // name does not count as a profile.
    return QDir(folder).entryList({QStringLiteral("orval-page-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// The batch stops on the first iteration inside addUp, inspects the stack and an expression, and
// quits while still stopped; the page must then finish on its own. Because twice(i) / 2 is i, the
// loop adds 1² through 10², which is 385.
TEST(OrvaldbgPage, LaunchStopsInThePageAndQuittingLeavesThePageRunning)
{
    const QString orvaldbg = QStringLiteral(ORVAL_BIN_DIR "/orvaldbg");
    ASSERT_TRUE(QFileInfo(orvaldbg).isExecutable());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    write(QStringLiteral("lib.js"), "function twice(v) {\n  return v * 2;\n}\n");
    const QString page = write(QStringLiteral("page.html"),
                               "<html><head><title>running</title>\n"   // 1
                               "<script src=\"lib.js\"></script>\n"     // 2
                               "<script>\n"                             // 3
                               "var total = 0;\n"                       // 4
                               "function addUp(n) {\n"                  // 5
                               "  var item = { sq: n * n };\n"          // 6
                               "  total += item.sq;\n"                  // 7
                               "}\n"                                    // 8
                               "for (var i = 1; i <= 10; i++)\n"        // 9
                               "  addUp(twice(i) / 2);\n"               // 10
                               "document.title = \"total=\" + total;\n" // 11
                               "</script></head></html>\n");
    const QString batch = write(QStringLiteral("batch.txt"),
                                ("launch --headless " + page + "\nbreak page.html:7\ncontinue\nwhere\n"
                                 "print item.sq + 40\nquit\n").toUtf8());
    // The browser's profile goes where this test can see it.
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    const QString mdm = dir.filePath(QStringLiteral("mdm"));
    QDir().mkpath(tmp);
    QDir().mkpath(mdm);
    // mdm is left readable, writable and searchable by its owner only (0700).
    QFile::setPermissions(mdm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), mdm);
    env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), dir.filePath(QStringLiteral("registry.json")));
    // TMPDIR is changed only in the child's environment, so the browser's profile lands in `tmp`
    // and the test's own temporary folders are unaffected.
    env.insert(QStringLiteral("TMPDIR"), tmp);
    p.setProcessEnvironment(env);
    // stdout and stderr are merged, so the lines matched below are found whichever stream they
    // were written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(orvaldbg, {QStringLiteral("--batch"), batch});
    // orvaldbg is expected to end at `quit` within 60 s, although the browser it started keeps
    // running.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAll());

    // The port is later used to read the page's title, and the process group is used to end the
    // browser; the test can't go on without both, hence the ASSERT.
    static const QRegularExpression started(QStringLiteral("Chromium: debugging port (\\d+), process group (\\d+)"));
    const QRegularExpressionMatch m = started.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const int port = m.captured(1).toInt();
    const pid_t group = pid_t(m.captured(2).toLongLong());
    // Whatever happens below, the browser goes when the test does.
    struct Cleanup {
        pid_t group;
        // A negative pid sends SIGTERM to every process in the group, so the browser's helper
        // processes go too. The destructor also runs when an ASSERT below returns early.
        ~Cleanup() { ::kill(-group, SIGTERM); }
    } cleanup{group};

    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("stopped at page.html:4 reason=break"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("stopped at page.html:7 reason=breakpoint"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1: Global code at page.html:10 (JavaScript)"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2: addUp at page.html:7 (JavaScript)"))) << out.toStdString();
    // On the first iteration n is 1, so item.sq is 1 and the printed sum is 41.
    EXPECT_TRUE(lines.contains(QStringLiteral("item.sq + 40 = 41"))) << out.toStdString();

    // The debugger quit while the page stood at the breakpoint: the page ran on to its end.
    QNetworkAccessManager network;
    // PageTitles fetches the list again on each poll, for up to 20 s, until the script has
    // finished and set the title.
    EXPECT_TRUE(WaitUntil([&] { return PageTitles(network, port).contains(QStringLiteral("total=385")); }, 20000));

    // Ending the browser removes its private profile.
    ASSERT_EQ(Profiles(tmp).size(), 1);
    ::kill(-group, SIGTERM);
    // After SIGTERM the one profile must disappear within 20 s; when it doesn't, the failure
    // message lists the folders that remain.
    EXPECT_TRUE(WaitUntil([&] { return Profiles(tmp).isEmpty(); }, 20000))
        << Profiles(tmp).join(u' ').toStdString();
}
