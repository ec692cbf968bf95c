// The real program crashes on purpose (ORVALER_CRASH_TEST), leaves a report with the signal,
// a back trace and its version, and tells about it on the next start, once.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// How to crash, the signal's name, a frame the back trace must name.
using CrashCase = std::tuple<const char*, const char*, const char*>;

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {
protected:
    QString program() const
    {
        // The test programs and orvaler are built into one directory.
        return QDir(QString::fromLocal8Bit(::testing::internal::GetArgvs()[0].c_str()))
                   .absolutePath()
                   .section(u'/', 0, -2) + QStringLiteral("/orvaler");
    }
    QString reportDir() const { return dir.filePath(QStringLiteral("data/orvaler/crashes")); }

    // Starts orvaler offscreen with its files in the test's folder.
    void start(QProcess& p, const QString& crash)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), dir.filePath(QStringLiteral("registry.json")));
        env.insert(QStringLiteral("ORVAL_MDM_DIR"), dir.filePath(QStringLiteral("mdm")));
        env.remove(QStringLiteral("ORVALER_CRASH_TEST"));
        if (!crash.isEmpty())
            env.insert(QStringLiteral("ORVALER_CRASH_TEST"), crash);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(program(), {});
        ASSERT_TRUE(p.waitForStarted(30000)) << program().toStdString();
    }
    // Reads standard error until it holds `text` or the bound passes.
    bool waitForStderr(QProcess& p, const QString& text, QString& seen, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!seen.contains(text)) {
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning)
                break;
            p.waitForReadyRead(200);
            seen += QString::fromLocal8Bit(p.readAllStandardError());
        }
        seen += QString::fromLocal8Bit(p.readAllStandardError());
        return seen.contains(text);
    }
    void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate(); // closes the window as the user would
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    QTemporaryDir dir;
};

TEST_P(CrashReportTest, ReportThenNoticeAtTheNextStartOnce)
{
    const auto [how, signalName, frame] = GetParam();
    ASSERT_TRUE(QFile::exists(program()));

    QProcess crashing;
    start(crashing, QString::fromLatin1(how));
    ASSERT_TRUE(crashing.waitForFinished(90000));
    EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    const QString stderrText = QString::fromLocal8Bit(crashing.readAllStandardError());
    EXPECT_TRUE(stderrText.contains(QString::fromLatin1(signalName))) << stderrText.toStdString();

    const QStringList reports = QDir(reportDir()).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QString reportPath = QDir(reportDir()).filePath(reports.first());
    EXPECT_TRUE(stderrText.contains(reportPath));
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.contains(QString::fromLatin1(signalName))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Version: ") + QStringLiteral(ORVALER_TEST_VERSION))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Back trace:")));
    // Frames of the program itself, named by function where the symbols allow it.
    const QString trace = text.section(QStringLiteral("Back trace:"), 1);
    EXPECT_GE(trace.count(QStringLiteral("orvaler")), 2) << text.toStdString();
    EXPECT_TRUE(trace.contains(QString::fromLatin1(frame))) << text.toStdString();
    EXPECT_TRUE(QFileInfo(report).permissions() & QFileDevice::ReadOwner);
    EXPECT_FALSE(QFileInfo(report).permissions() & QFileDevice::ReadOther);

    // The next start says where the report is.
    QProcess next;
    start(next, QString());
    QString seen;
    EXPECT_TRUE(waitForStderr(next, reportPath, seen)) << seen.toStdString();
    stop(next);
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);

    // Said once: the start after that is quiet, and the report is kept. The notice would come
    // before the event loop runs, so all of it is in standard error once the program, up and
    // listening in the debug-manager folder, has been closed.
    QProcess third;
    start(third, QString());
    const QDir mdm(dir.filePath(QStringLiteral("mdm")));
    QDeadlineTimer up(60000);
    while (mdm.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty() &&
           !up.hasExpired() && third.state() == QProcess::Running)
        third.waitForReadyRead(100);
    EXPECT_FALSE(up.hasExpired());
    stop(third);
    seen = QString::fromLocal8Bit(third.readAllStandardError());
    EXPECT_FALSE(seen.contains(reportPath)) << seen.toStdString();
    EXPECT_TRUE(QFile::exists(reportPath));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashReportTest,
                         ::testing::Values(CrashCase{"segv", "SIGSEGV", "CrashByBadWrite"},
                                           CrashCase{"abort", "SIGABRT", "abort"},
                                           // Only a handler on a stack of its own can write this one.
                                           CrashCase{"stack", "SIGSEGV", "CrashByStackOverflow"}),
                         [](const auto& info) { return std::string(std::get<0>(info.param)); });

} // namespace
