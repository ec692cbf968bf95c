// Real cscript hosts beside peers that freeze or ask for too much: a debugger socket whose
// process never accepts must not hold a script at its start, its end or its error, and
// every request gets exactly one reply.

#include "frozenpeer.h"
#include "hosttestsupport.h"

#include "platform/protocol/handshake.h"
#include "platform/protocol/status.h"
#include "util/registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace hosttest;
namespace status = orval::protocol::status;

namespace {

// Registry key that receives the JITDebug value before the runs.
const char* const kSettings = "Software\\Microsoft\\Windows Script\\Settings";

// Called twice with the same sandbox, so both calls give the same path: once to open the listener
// and once at the end to check that its socket file is still there.
QString frozenDebuggerPath(const Sandbox& box)
{
    // This process is alive, so the socket is not taken for a dead debugger's.
    return QStringLiteral("%1/dbg-%2-77.sock").arg(box.mdmDir()).arg(::getpid());
}

} // namespace

TEST(FrozenDebugger, HostsStartEndAndFailWithoutWaitingForIt)
{
    Sandbox box;
    // The listener lives for the whole test, so each of the three runs finds the socket present.
    FrozenListener frozen(frozenDebuggerPath(box));
    ASSERT_TRUE(frozen.ready());
    // Written once before the loop, so all three cases run with JITDebug set to 1, the //D case
    // included.
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, kSettings, "JITDebug", 1));
    const QString ok = box.writeScript("ok.vbs", "WScript.Echo \"done\"\n");
    // Echoes once, then divides by zero with no handler, so the expected result is exit code 1
    // with only "start" printed.
    const QString bad = box.writeScript("bad.vbs", "WScript.Echo \"start\"\nx = 1 / 0\n");

    // One host run: a label for the trace, the host's arguments, and the exit code and standard
    // output it must end with.
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        QString out;
    };
    const Case cases[] = {
        {"//D announces at start and end", {"//Nologo", "//D", ok}, 0, "done\n"},
        {"plain run with JITDebug = 1", {"//Nologo", ok}, 0, "done\n"},
        {"unhandled error with JITDebug = 1", {"//Nologo", bad}, 1, "start\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A host that waits on the listener reaches the 60000 bound and reports finished as false,
        // so the case fails instead of hanging the test.
        const RunResult r = runCscript(box, c.args, 60000);
        ASSERT_TRUE(r.finished) << "the host waited for the frozen debugger";
        // On a wrong exit code, the host's standard error is printed to show why.
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        // Nobody answered the announcement, so nobody is waited for.
        EXPECT_FALSE(r.err.contains("waiting up to")) << r.err.toStdString();
    }
    // No host removed the listener's socket as if its owner had died.
    EXPECT_TRUE(QFile::exists(frozenDebuggerPath(box)));
}

TEST(HostReplies, DocTextOfControlCharactersComesInFramesThatFit)
{
    Sandbox box;
    // A comment of 3 million control characters: each needs a six-byte JSON escape, so
    // 3 million of them in one reply would not fit in a frame.
    const QString noise(3000000, QChar(1));
    // The noise is placed after the VBScript comment mark, so the script still runs and only the
    // document text is large.
    const QString path = box.writeScript("noise.vbs", "' " + noise + "\nWScript.Echo \"x\"\n");
    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", "//X", path}));
    // An empty path means no socket appeared, and every later step needs one.
    const QString socket = host.waitForSocket();
    ASSERT_FALSE(socket.isEmpty());
    DebugClient client;
    ASSERT_TRUE(client.connect(socket));
    // The id of the script's document, used in every doc.text request below; 0 means no document
    // was found.
    const qint64 doc = client.firstDocument();
    ASSERT_NE(doc, 0);
    // At most ten requests. Each returns a part that starts at the current position, the position
    // moves on by that part's length, and an empty part ends the loop. If the text does not fit in
    // ten parts, the startsWith check below fails.
    qint64 position = 0;
    QString text;
    for (int i = 0; i < 10; ++i) {
        const Message r = client.call("doc.text", {{"doc", double(doc)}, {"position", double(position)},
                                                   {"max", 4 * 1024 * 1024}, {"attrs", true}}, 20000);
        ASSERT_EQ(r.status, status::Ok) << r.message.toStdString();
        const QString part = r.body.value("text").toString();
        // One attribute entry per character of the part returned.
        EXPECT_EQ(r.body.value("attrs").toArray().size(), part.size());
        if (part.isEmpty())
            break;
        text += part;
        position += part.size();
    }
    // The parts put back together must hold the whole comment, which shows that no characters were
    // lost where the text was split.
    EXPECT_TRUE(text.startsWith("' " + noise));
    // The connection is still open and the host still answers after the large replies.
    EXPECT_TRUE(client.isOpen());
    EXPECT_EQ(client.call("app.queryAlive").status, status::Ok);
}

TEST(HostSignals, InterruptAndTerminateEndTheScriptWithAFailureAndRemoveTheSocket)
{
    Sandbox box;
    // Two shapes of loop: one never yields, the other spends most of its time inside WScript.Sleep
    // with 50 ms sleeps. The signal must end the script either way.
    const QString busy = box.writeScript("busy.vbs", "WScript.Echo \"up\"\nDo\n  x = x + 1\nLoop\n");
    const QString sleepy = box.writeScript("sleepy.vbs", "WScript.Echo \"up\"\nDo\n  WScript.Sleep 50\nLoop\n");
    struct Case {
        const char* what;
        QString script;
        int signo;
    };
    for (const Case& c : {Case{"SIGINT in a busy loop", busy, SIGINT}, Case{"SIGTERM in a busy loop", busy, SIGTERM},
                          Case{"SIGINT during a sleep", sleepy, SIGINT}}) {
        SCOPED_TRACE(c.what);
        HostProcess host(box);
        ASSERT_TRUE(host.start({"//Nologo", "//D", c.script}));
        const QString socket = host.waitForSocket();
        ASSERT_FALSE(socket.isEmpty());
        // Waiting for "up" makes the signal arrive while the loop is running, not while the host
        // is still starting.
        ASSERT_TRUE(waitUntil([&] { return host.out().contains("up"); }, 20000));
        ASSERT_EQ(::kill(pid_t(host.pid()), c.signo), 0);
        ASSERT_TRUE(host.waitFinished(20000));
        // NormalExit means the host ended itself rather than being killed by the signal. Its exit
        // code is 128 plus the signal number, for example 130 for SIGINT (2) and 143 for SIGTERM
        // (15).
        EXPECT_EQ(host.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 128 + c.signo);
        // The host removes its socket file on the way out.
        EXPECT_FALSE(QFile::exists(socket));
    }
}

TEST(HostSignals, TerminateEndsAScriptStoppedInADebugger)
{
    Sandbox box;
    const QString path = box.writeScript("stop.vbs", "WScript.Echo \"never\"\n");
    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", "//X", path}));
    const QString socket = host.waitForSocket();
    ASSERT_FALSE(socket.isEmpty());
    DebugClient client;
    ASSERT_TRUE(client.connect(socket));
    // Connecting a debugger stops the script before its first line runs, which is why "never" must
    // not appear in the output.
    ASSERT_EQ(client.call("app.connectDebugger").status, status::Ok);
    Message brk;
    ASSERT_TRUE(client.waitEvent("break", &brk));
    // SIGTERM arrives while the script is held at the break.
    ASSERT_EQ(::kill(pid_t(host.pid()), SIGTERM), 0);
    ASSERT_TRUE(host.waitFinished(20000));
    EXPECT_EQ(host.exitCode(), 128 + SIGTERM);
    EXPECT_FALSE(host.out().contains("never"));
    EXPECT_FALSE(QFile::exists(socket));
}

namespace {

// A peer that says hello and then asks for a large text, again and again, without ever
// reading: the host's replies to it pile up until its socket takes no more.
std::unique_ptr<orval::protocol::FramedConnection> StuckReader(const QString& socket, qint64 doc)
{
    namespace proto = orval::protocol;
    // Fails early, returning nullptr, if connecting or the handshake fails; the test then stops at
    // its ASSERT.
    auto c = proto::FramedConnection::connectTo(socket, nullptr);
    if (!c || !proto::clientHandshake(*c, QString::fromLatin1(proto::kRoleDebugger), {},
                                      QString::fromLatin1(proto::kRoleApplication), nullptr, nullptr))
        return nullptr;
    // Sends up to 40 requests with ids 1 to 40, each asking for up to 1 << 20 (1048576) characters
    // from position 0, and stops early if the host closes the connection. Nothing is ever read
    // back.
    for (int i = 1; i <= 40 && c->isOpen(); ++i)
        c->send(Message::request(i, "doc.text", {{"doc", double(doc)}, {"position", 0}, {"max", 1 << 20}}), 1000);
    // The connection is returned still open, so its unread replies stay waiting at the host.
    return c;
}

} // namespace

TEST(SlowPeers, APeerThatStopsReadingStallsNeitherTheServerNorTheScript)
{
    Sandbox box;
    // Half a megabyte of comment makes each reply large; the script compiles code at run
    // time, which every greeted peer is told about.
    const QString path = box.writeScript(
        "slow.vbs", "' " + QString(500000, u'x') + "\nFor i = 1 To 40\n  Execute \"y = \" & i\nNext\nWScript.Echo \"done\"\n");
    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", "//X", path}));
    const QString socket = host.waitForSocket();
    ASSERT_FALSE(socket.isEmpty());
    DebugClient client;
    ASSERT_TRUE(client.connect(socket));
    const qint64 doc = client.firstDocument();
    ASSERT_NE(doc, 0);
    // The stuck peer asks for the same document that the debugger client found.
    auto stuck = StuckReader(socket, doc);
    ASSERT_TRUE(stuck);

    // The debugger is answered at once while the stuck peer's replies wait.
    for (int i = 0; i < 5; ++i) {
        // Each call is timed, so a reply that arrives late but still within 4000 fails the
        // EXPECT_LT.
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(client.call("app.queryAlive", {}, 4000).status, status::Ok);
        EXPECT_LT(t.elapsed(), 4000);
    }
    // The script runs to its end although a peer it owes events to does not read.
    ASSERT_EQ(client.call("app.connectDebugger").status, status::Ok);
    Message brk;
    ASSERT_TRUE(client.waitEvent("break", &brk));
    ASSERT_EQ(client.call("app.resume", {{"thread", 1}, {"action", 1}, {"errorAction", 1}}).status, status::Ok);
    // The run-time Execute calls produce events for every greeted peer, the stuck one included,
    // and the host must still finish within 30000.
    ASSERT_TRUE(host.waitFinished(30000));
    EXPECT_EQ(host.out(), "done\n");
}

TEST(SlowPeers, HeldConnectionsAreCappedAndTheDebuggerStillGetsIn)
{
    Sandbox box;
    const QString path = box.writeScript("held.vbs", "WScript.Echo \"done\"\n");
    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", "//X", path}));
    const QString socket = host.waitForSocket();
    ASSERT_FALSE(socket.isEmpty());
    // Many peers connect and say hello, then hold their connections.
    std::vector<std::unique_ptr<orval::protocol::FramedConnection>> held;
    // Counts only the peers that connected but were turned away at the handshake; peers that could
    // not connect at all are skipped without being counted.
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        namespace proto = orval::protocol;
        auto c = proto::FramedConnection::connectTo(socket, nullptr);
        if (!c)
            continue;
        if (proto::clientHandshake(*c, QString::fromLatin1(proto::kRoleDebugger), {},
                                   QString::fromLatin1(proto::kRoleApplication), nullptr, nullptr))
            held.push_back(std::move(c));
        else
            ++refused;
    }
    // At least one refusal, and fewer than 200 peers held, show that the host caps held
    // connections.
    EXPECT_GT(refused, 0);
    EXPECT_LT(held.size(), 200u);
    // Once some let go, a debugger gets in and the script runs.
    held.resize(held.size() / 2);
    DebugClient client;
    // Connecting is retried until it succeeds or 20000 passes, since the host may take some time
    // to notice the connections that were let go.
    ASSERT_TRUE(waitUntil([&] { return client.connect(socket); }, 20000));
    ASSERT_EQ(client.call("app.connectDebugger").status, status::Ok);
    Message brk;
    ASSERT_TRUE(client.waitEvent("break", &brk));
    ASSERT_EQ(client.call("app.resume", {{"thread", 1}, {"action", 1}, {"errorAction", 1}}).status, status::Ok);
    ASSERT_TRUE(host.waitFinished(30000));
    EXPECT_EQ(host.out(), "done\n");
}

namespace {

// The defaults, not finished and exit code -1, are what the caller gets when the program never
// starts.
struct OrvaldbgRun {
    bool finished = false;
    int exitCode = -1;
    QString out, err;
};

// Starts orvaldbg from the test program's own directory with a 5 second timeout and feeds it the
// whole input at once.
OrvaldbgRun runOrvaldbg(const QProcessEnvironment& env, const QByteArray& input)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/orvaldbg"), {"--timeout", "5"});
    OrvaldbgRun r;
    if (!p.waitForStarted(20000))
        return r;
    p.write(input);
    // Closing standard input gives the program end of input after the last command.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(60000);
    // On timeout the process is killed and reaped, so the QProcess is not destroyed while the
    // process is still running.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    // A crash or a kill gives -1, so it can never be mistaken for a real exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(FrozenApplication, OrvaldbgShowsItsPromptAndSaysWhichApplicationDoesNotAnswer)
{
    Sandbox box;
    // An application socket with the same naming and listener as the frozen debugger, for
    // orvaldbg's "apps" command to query.
    const QString frozenPath = QStringLiteral("%1/app-%2-77.sock").arg(box.mdmDir()).arg(::getpid());
    FrozenListener frozen(frozenPath);
    ASSERT_TRUE(frozen.ready());
    const OrvaldbgRun r = runOrvaldbg(box.environment(), "apps\nquit\n");
    ASSERT_TRUE(r.finished) << "orvaldbg hung on the frozen application";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("(orvaldbg) ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("does not answer")) << r.err.toStdString();
}

TEST(FrozenApplication, OrvaldbgSaysWhyTheDebugManagerDirectoryIsUnusable)
{
    Sandbox box;
    const QString notADirectory = box.writeScript("plain-file", "x");
    QProcessEnvironment env = box.environment();
    // The debug-manager directory is pointed at a plain file. The program must exit with code 2
    // and name that path in its message.
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), notADirectory);
    const OrvaldbgRun r = runOrvaldbg(env, "quit\n");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("orvaldbg: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(notADirectory)) << r.err.toStdString();
}
