// The debugger process as a whole: signals end it as closing its window does.

#include "firsthour_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>

namespace {

// QDir::System is needed so socket entries, which are not regular files, are listed along with
// files; Hidden lets dot-named entries count too.
QStringList debuggerSockets(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("dbg-*")}, QDir::System | QDir::Files | QDir::Hidden);
}

} // namespace

// Each run gets its own mdm and registry paths inside the given temporary directory, so sockets
// from other runs or the user's own setup cannot be mistaken for this one's.
void startDebugger(QProcess& orvaler, const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), dir.path() + QStringLiteral("/mdm"));
    env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), dir.path() + QStringLiteral("/registry.ini"));
    orvaler.setProcessEnvironment(env);
    orvaler.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvaler"), {});
}

TEST(DebuggerProcess, TerminationSignalsCloseLikeTheWindow)
{
    // A fresh directory and process for each signal keeps a socket left by one round from hiding
    // or faking the result of the next.
    for (int sig : {SIGTERM, SIGINT}) {
        QTemporaryDir dir;
        const QString mdm = dir.path() + QStringLiteral("/mdm");
        QProcess orvaler;
        startDebugger(orvaler, dir);
        ASSERT_TRUE(orvaler.waitForStarted(10000));
        // Waiting for the socket ensures the signal arrives after startup; sent earlier, the
        // program might end before publishing anything, and the empty-directory check would pass
        // without testing cleanup.
        ASSERT_TRUE(waitFor([&] { return !debuggerSockets(mdm).isEmpty(); }, 30000)) << "the debugger never published its socket";
        ::kill(pid_t(orvaler.processId()), sig);
        ASSERT_TRUE(orvaler.waitForFinished(30000)) << "signal " << sig << " did not end the program";
        // NormalExit with code 0 means the program handled the signal and shut down as closing its
        // window does, rather than being ended by it.
        EXPECT_EQ(orvaler.exitStatus(), QProcess::NormalExit) << "signal " << sig;
        EXPECT_EQ(orvaler.exitCode(), 0);
        EXPECT_EQ(debuggerSockets(mdm), QStringList()) << "signal " << sig << " left the socket behind";
    }
}

TEST(DebuggerProcess, NextStartCleansWhatAKilledOneLeft)
{
    QTemporaryDir dir;
    const QString mdm = dir.path() + QStringLiteral("/mdm");
    QProcess first;
    startDebugger(first, dir);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return !debuggerSockets(mdm).isEmpty(); }, 30000));
    const QStringList left = debuggerSockets(mdm);
    // QProcess::kill sends SIGKILL on Unix, which cannot be handled, so the socket is expected to
    // stay behind.
    first.kill();   // no chance to clean up
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_EQ(debuggerSockets(mdm), left);

    QProcess second;
    startDebugger(second, dir);
    ASSERT_TRUE(second.waitForStarted(10000));
    // The listing must differ from the leftover one, which shows the second process has published
    // a socket of its own.
    ASSERT_TRUE(waitFor([&] { return !debuggerSockets(mdm).isEmpty() && debuggerSockets(mdm) != left; }, 30000));
    // One entry left means the second start removed the socket the killed process left behind.
    EXPECT_EQ(debuggerSockets(mdm).size(), 1) << debuggerSockets(mdm).join(u' ').toStdString();
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(debuggerSockets(mdm), QStringList());
}
