// The debug server of a real cscript process, driven over its socket by a minimal
// debugger client: attaching during the announcement, breakpoints, steps, frames, locals,
// evaluation and its abort, CauseBreak, error breaks, a debugger that goes away, and
// connections that misbehave.

#include "hosttestsupport.h"

#include "platform/protocol/handshake.h"
#include "platform/protocol/status.h"
#include "util/registry.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <cstring>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hosttest;
namespace proto = orval::protocol;
namespace status = orval::protocol::status;

namespace {

// Drives a cscript process started with //D or //X through DebugClient calls and events over the
// host's socket. The tests check break events, frames, locals, expression evaluation, breakpoints,
// and how the host treats bad, second or foreign connections. AttachedHost ties the parts
// together: a FakeDebugger watching the sandbox's debugger directory connects the client to the
// announced socket and claims the debugger role, optionally asking for a break, and only then does
// a test start waiting for breaks, inspecting state and resuming. Every test ends with a resume or
// a departing debugger before it waits for the process. Lines reported by the debugger are
// zero-based, while the host's error text is one-based. threadArgs adds thread 1 to the body of
// calls that act on a thread.
QJsonObject threadArgs(QJsonObject more = {})
{
    more.insert(QStringLiteral("thread"), 1);
    return more;
}

// A host started with //D whose debugger (the client) attaches while the host announces
// itself, optionally asking for a break so the script stops at its first statement.
class AttachedHost {
public:
    // The callback is handed to the FakeDebugger before the host starts, so the announcement can't
    // be missed. The constructor waits up to 10 s for an announcement but doesn't report a
    // timeout; tests check started and connected instead.
    AttachedHost(Sandbox& box, const QString& script, bool breakAtStart, QStringList extra = {})
        : host(box)
    {
        // connected stays false if either the socket connect or connectDebugger fails. causeBreak
        // is sent only after the role is granted, and its reply isn't checked.
        debugger = std::make_unique<FakeDebugger>(box.mdmDir(), [this, breakAtStart](const QString& socket, qint64) {
            if (!client.connect(socket))
                return;
            connected = client.call(QStringLiteral("app.connectDebugger")).status == status::Ok;
            if (breakAtStart)
                client.call(QStringLiteral("app.causeBreak"));
        });
        // Extra switches go before the script, since anything after it would be passed to the
        // script as an argument.
        QStringList args{QStringLiteral("//Nologo"), QStringLiteral("//D")};
        args += extra;
        args << script;
        started = host.start(args);
        waitUntil([this] { return debugger->added.load() > 0; }, 10000);
    }

    // Returns false both on a timeout and on a break with another reason. In the second case
    // lastBreak is still updated, so the test can read the error details.
    bool waitBreak(int reason, int timeoutMs = 10000)
    {
        Message m;
        if (!client.waitEvent(QStringLiteral("break"), &m, timeoutMs))
            return false;
        lastBreak = m.body;
        return m.body.value(QStringLiteral("reason")).toInt() == reason;
    }

    // Every resume also sends errorAction 1. The result is the reply's status, not a sign that the
    // script has moved.
    qint32 resume(int action)
    {
        return client.call(QStringLiteral("app.resume"), threadArgs({{QStringLiteral("action"), action}, {QStringLiteral("errorAction"), 1}}))
            .status;
    }

    HostProcess host;
    DebugClient client;
    std::unique_ptr<FakeDebugger> debugger;
    // Atomic because it is written inside the FakeDebugger callback and read by the test.
    std::atomic<bool> connected{false};
    bool started = false;
    // Body of the most recent break event seen by waitBreak.
    QJsonObject lastBreak;
};

// The trailing numbers are the zero-based lines the debugger reports. Twice doubles i for i = 1 to
// 3, so the script prints total=12 (2 + 4 + 6).
const char* kSteps =
    "Dim total, i\n"                 // 0
    "total = 0\n"                    // 1
    "Function Twice(n)\n"            // 2
    "  Dim r\n"                      // 3
    "  r = n * 2\n"                  // 4
    "  Twice = r\n"                  // 5
    "End Function\n"                 // 6
    "For i = 1 To 3\n"               // 7
    "  total = total + Twice(i)\n"   // 8
    "Next\n"                         // 9
    "WScript.Echo \"total=\" & total\n"; // 10

TEST(DebugServer, AttachDuringAnnouncementBreakpointsStepsFramesAndLocals)
{
    Sandbox box;
    AttachedHost h(box, box.writeScript("steps.vbs", kSteps), true);
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(h.connected);
    // The break asked for in the constructor must arrive before any statement runs.
    ASSERT_TRUE(h.waitBreak(5)) << "no break at the first statement";

    // Stopped before the first statement of the script.
    const qint64 doc = h.client.firstDocument();
    ASSERT_GT(doc, 0);
    // A range starting at 0 with a length far past the script's size covers the whole document.
    // The first context must be where the script stopped.
    const Message all = h.client.call("doc.codeContexts", {{"doc", double(doc)}, {"position", 0}, {"length", 100000}});
    const QJsonArray contexts = all.body.value("contexts").toArray();
    ASSERT_FALSE(contexts.isEmpty());
    EXPECT_EQ(h.client.topCode(), qint64(contexts[0].toDouble()));
    const Message docInfo = h.client.call("doc.info", {{"doc", double(doc)}});
    EXPECT_EQ(docInfo.body.value("names").toObject().value("appnode").toString(), "steps.vbs");
    // max 9 limits the text to the first nine characters.
    const Message text = h.client.call("doc.text", {{"doc", double(doc)}, {"position", 0}, {"max", 9}});
    EXPECT_EQ(text.body.value("text").toString(), "Dim total");

    // A breakpoint inside the function.
    const qint64 code = h.client.codeAtLine(doc, 4);
    ASSERT_GT(code, 0);
    ASSERT_EQ(h.client.call("code.setBreakPoint", {{"code", double(code)}, {"state", 2}}).status, status::Ok);
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.waitBreak(1));
    EXPECT_EQ(h.client.currentLine(), 4);

    const Message frames = h.client.call("thread.frames", threadArgs());
    const QJsonArray list = frames.body.value("frames").toArray();
    // Twice is on top, called from the global code. On the first call, n is 1. The name is
    // compared in lower case, since the case the engine reports isn't pinned.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject().value("description").toString().toLower(), "twice");
    EXPECT_EQ(list[0].toObject().value("language").toString(), "VBScript");
    EXPECT_EQ(list[1].toObject().value("description").toString(), "Global code");
    const qint64 frame = qint64(list[0].toObject().value("frame").toDouble());
    QMap<QString, QString> locals = h.client.locals(frame);
    EXPECT_EQ(locals.value("n"), "1");

    // Step over stays in the function, step out returns to the global code.
    ASSERT_EQ(h.resume(3), status::Ok);
    ASSERT_TRUE(h.waitBreak(0));
    EXPECT_EQ(h.client.currentLine(), 5);
    // The frame of the last stop is gone.
    EXPECT_EQ(h.client.call("frame.locals", {{"frame", double(frame)}}).status, status::Stale);

    ASSERT_EQ(h.resume(4), status::Ok);
    ASSERT_TRUE(h.waitBreak(0));
    const QJsonArray after = h.client.call("thread.frames", threadArgs()).body.value("frames").toArray();
    // After stepping out, only the global frame remains.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].toObject().value("description").toString(), "Global code");

    // Without the breakpoint the script runs to its end.
    ASSERT_EQ(h.client.call("code.setBreakPoint", {{"code", double(code)}, {"state", 0}}).status, status::Ok);
    ASSERT_EQ(h.resume(1), status::Ok);
    // With the breakpoint cleared, the later calls to Twice don't stop. The output shows that all
    // three iterations ran.
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.exitCode(), 0);
    EXPECT_EQ(h.host.out(), "total=12\n");
}

TEST(DebugServer, DebugsJScriptToo)
{
    Sandbox box;
    AttachedHost h(box,
                   box.writeScript("steps.js",
                                   "function square(n) {\n"      // 0
                                   "  var r = n * n;\n"          // 1
                                   "  debugger;\n"               // 2
                                   "  return r;\n"               // 3
                                   "}\n"                         // 4
                                   "var total = square(4);\n"    // 5
                                   "WScript.Echo('total=' + total);\n"), // 6
                   false);
    ASSERT_TRUE(h.connected);
    ASSERT_TRUE(h.waitBreak(4));
    EXPECT_EQ(h.client.currentLine(), 2);
    const QJsonArray frames = h.client.call("thread.frames", threadArgs()).body.value("frames").toArray();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].toObject().value("description").toString(), "square");
    EXPECT_EQ(frames[0].toObject().value("language").toString(), "JScript");
    const qint64 frame = qint64(frames[0].toObject().value("frame").toDouble());
    EXPECT_EQ(h.client.locals(frame).value("r"), "16");
    // In the frame of square, r is 16 and n is 4, so "r + n" gives 20.
    EXPECT_EQ(h.client.evaluate(frame, "r + n").value("value").toString(), "20");
    ASSERT_EQ(h.resume(4), status::Ok);
    ASSERT_TRUE(h.waitBreak(0));
    // Back in the global code: the caller's statement or the one after it.
    const int line = h.client.currentLine();
    EXPECT_TRUE(line == 5 || line == 6) << line;
    EXPECT_EQ(h.client.call("thread.frames", threadArgs()).body.value("frames").toArray().size(), 1);
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.out(), "total=16\n");
}

TEST(DebugServer, EvaluatesAssignsAndAbortsAnEndlessEvaluation)
{
    Sandbox box;
    AttachedHost h(box,
                   box.writeScript("eval.vbs",
                                   "Function Forever()\n"
                                   "  Do\n"
                                   "  Loop\n"
                                   "End Function\n"
                                   "x = 5\n"
                                   "Stop\n"
                                   "WScript.Echo \"after \" & x\n"),
                   false);
    ASSERT_TRUE(h.connected);
    ASSERT_TRUE(h.waitBreak(4));
    // Stop halts the script after x = 5, so evaluations see x as 5.
    const qint64 frame = h.client.topFrame();
    ASSERT_GT(frame, 0);

    EXPECT_EQ(h.client.evaluate(frame, "x * 2").value("value").toString(), "10");

    // Without side effects an assignment is refused and changes nothing.
    const QJsonObject refused = h.client.evaluate(frame, "x = 1", 4);
    EXPECT_TRUE(refused.value("attributes").toInt() & 0x8) << refused.value("value").toString().toStdString();
    EXPECT_EQ(h.client.evaluate(frame, "x").value("value").toString(), "5");

    // An endless evaluation stops when aborted, and the script can go on afterwards.
    const Message parsed = h.client.call("expr.parse", {{"frame", double(frame)}, {"text", "Forever()"}, {"radix", 10}, {"flags", 0}});
    ASSERT_EQ(parsed.status, status::Ok);
    ASSERT_EQ(h.client.call("expr.start", {{"expr", parsed.body.value("expr")}}).status, status::Ok);
    Message done;
    EXPECT_FALSE(h.client.waitEvent("expr.complete", &done, 300));
    // Only one evaluation at a time.
    const Message second = h.client.call("expr.parse", {{"frame", double(frame)}, {"text", "1"}, {"radix", 10}, {"flags", 0}});
    // The second expression parses but can't start while the first is still running.
    EXPECT_EQ(h.client.call("expr.start", {{"expr", second.body.value("expr")}}).status, status::Busy);
    ASSERT_EQ(h.client.call("expr.abort", {{"expr", parsed.body.value("expr")}}).status, status::Ok);
    ASSERT_TRUE(h.client.waitEvent("expr.complete", &done, 5000));
    // The aborted evaluation still sends its completion, with Abort as the status.
    EXPECT_EQ(qint32(done.body.value("status").toDouble()), status::Abort);

    // With side effects allowed "target = value" assigns.
    h.client.evaluate(frame, "x = 9");
    EXPECT_EQ(h.client.evaluate(frame, "x").value("value").toString(), "9");

    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.out(), "after 9\n");
}

TEST(DebugServer, ResumeDuringAnEndlessEvaluationAbortsIt)
{
    Sandbox box;
    // F loops forever, and Stop gives the break to evaluate from.
    AttachedHost h(box, box.writeScript("resume.vbs", "Function F()\nDo\nLoop\nEnd Function\nStop\nWScript.Echo \"on\"\n"), false);
    ASSERT_TRUE(h.waitBreak(4));
    const qint64 frame = h.client.topFrame();
    const Message parsed = h.client.call("expr.parse", {{"frame", double(frame)}, {"text", "F()"}, {"radix", 10}, {"flags", 0}});
    ASSERT_EQ(h.client.call("expr.start", {{"expr", parsed.body.value("expr")}}).status, status::Ok);
    // Resuming while F is being evaluated must end the evaluation, report its completion, and let
    // the script go on to print "on".
    ASSERT_EQ(h.resume(1), status::Ok);
    Message done;
    EXPECT_TRUE(h.client.waitEvent("expr.complete", &done, 5000));
    ASSERT_TRUE(h.host.waitFinished(10000));
    EXPECT_EQ(h.host.out(), "on\n");
}

TEST(DebugServer, CauseBreakStopsARunningLoopAndAbortEndsTheScript)
{
    Sandbox box;
    AttachedHost h(box, box.writeScript("spin.vbs", "i = 0\nDo\n  i = i + 1\nLoop\n"), false);
    ASSERT_TRUE(h.connected);
    // Let it spin a while, then break in.
    EXPECT_FALSE(h.host.waitFinished(300));
    ASSERT_EQ(h.client.call("app.causeBreak").status, status::Ok);
    ASSERT_TRUE(h.waitBreak(5, 5000));
    const int line = h.client.currentLine();
    EXPECT_TRUE(line >= 1 && line <= 3) << line; // the loop body or its back edge
    // i > 0 shows the loop ran at least once before the break.
    const QJsonObject i = h.client.evaluate(h.client.topFrame(), "i > 0");
    EXPECT_EQ(i.value("value").toString(), "True");
    // A break asked for right after a resume is not lost in the tail of the old stop.
    for (int k = 0; k < 20; ++k) {
        // Each round resumes and at once asks for another break. Twenty rounds give many chances
        // for the new request to race with the end of the old stop.
        ASSERT_EQ(h.resume(1), status::Ok);
        ASSERT_EQ(h.client.call("app.causeBreak").status, status::Ok);
        ASSERT_TRUE(h.waitBreak(5, 5000)) << "round " << k;
    }
    // The last resume, with action 0, ends the script instead of letting it loop. The host then
    // exits with 4, not with the 1 of a script error.
    ASSERT_EQ(h.resume(0), status::Ok);
    ASSERT_TRUE(h.host.waitFinished(5000));
    EXPECT_EQ(h.host.exitCode(), 4);
}

TEST(DebugServer, ErrorBreakCarriesSourceAndDescription)
{
    Sandbox box;
    const QString path = box.writeScript("error.vbs", "Dim a\na = 1\nb = \"x\" * 2\nWScript.Echo \"not here\"\n");
    AttachedHost h(box, path, false);
    ASSERT_TRUE(h.connected);
    // No break was asked for; the runtime error itself stops the script.
    ASSERT_TRUE(h.waitBreak(6));
    const QJsonObject error = h.lastBreak.value("error").toObject();
    EXPECT_EQ(error.value("description").toString(), "Type mismatch");
    EXPECT_TRUE(error.value("source").toString().contains("VBScript runtime error"));
    EXPECT_EQ(error.value("line").toInt(), 2);
    EXPECT_EQ(quint32(error.value("number").toDouble()), 0x800A000Du);
    EXPECT_GT(error.value("doc").toDouble(), 0);
    // Going on reports the error to the caller: the host prints it as usual.
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.exitCode(), 1);
    EXPECT_TRUE(h.host.err().contains(path + "(3, 1) VBScript runtime error: Type mismatch")) << h.host.err().toStdString();
    EXPECT_TRUE(h.host.out().isEmpty());
}

TEST(DebugServer, ScriptRunsOnWhenTheDebuggerGoesAwayWhileStopped)
{
    const char* script = "For i = 1 To 20\n  WScript.Sleep 20\nNext\nWScript.Echo \"finished \" & i\n";
    // The debugger's connection closes (as when it is killed), or it disconnects politely.
    for (bool kill : {true, false}) {
        Sandbox box;
        // Each round gets a fresh Sandbox and host, so the two ways of leaving don't affect each
        // other.
        AttachedHost h(box, box.writeScript("runs-on.vbs", script), true);
        ASSERT_TRUE(h.waitBreak(5));
        const qint64 doc = h.client.firstDocument();
        // A breakpoint left behind must not stop the script once the debugger is gone.
        h.client.call("code.setBreakPoint", {{"code", double(h.client.codeAtLine(doc, 1))}, {"state", 2}});
        if (kill)
            h.client.close();
        else
            ASSERT_EQ(h.client.call("app.disconnectDebugger").status, status::Ok);
        ASSERT_TRUE(h.host.waitFinished(10000)) << (kill ? "closed" : "disconnected");
        EXPECT_EQ(h.host.exitCode(), 0);
        // The loop leaves i one past its bound, so the output is "finished 21".
        EXPECT_EQ(h.host.out(), "finished 21\n");
    }
}

TEST(DebugServer, OneDebuggerAtATimeAndClearFailures)
{
    Sandbox box;
    AttachedHost h(box, box.writeScript("one.vbs", "Stop\nWScript.Echo \"end\"\n"), false);
    ASSERT_TRUE(h.waitBreak(4));

    // This second client uses the same socket while the first holds the debugger role.
    DebugClient other;
    ASSERT_TRUE(other.connect(h.host.waitForSocket()));
    EXPECT_EQ(other.call("app.connectDebugger").status, status::Busy);
    EXPECT_FALSE(other.call("app.debuggerState").body.value("mine").toBool());
    EXPECT_TRUE(h.client.call("app.debuggerState").body.value("mine").toBool());
    // Only the debugger resumes; everyone may read.
    EXPECT_EQ(other.call("app.resume", threadArgs({{"action", 1}})).status, status::Fail);
    EXPECT_EQ(other.call("app.info").body.value("rootNode").toInt(), 1);
    EXPECT_EQ(other.call("no.such.op").status, status::NotImpl);
    // A string where a number is expected is an invalid argument, while a well-formed handle that
    // doesn't exist is Stale. An unknown resume action is refused even from the real debugger.
    EXPECT_EQ(other.call("doc.text", {{"doc", "two"}}).status, status::InvalidArg);
    EXPECT_EQ(other.call("code.info", {{"code", 99999999}}).status, status::Stale);
    EXPECT_EQ(other.call("prop.info", {{"property", 424242}}).status, status::Stale);
    EXPECT_EQ(h.client.call("app.resume", threadArgs({{"action", 9}})).status, status::InvalidArg);

    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.out(), "end\n");
}

TEST(DebugServer, MalformedAndOversizedFramesCloseOnlyThatConnection)
{
    Sandbox box;
    AttachedHost h(box, box.writeScript("robust.vbs", "Stop\nWScript.Echo \"ok\"\n"), false);
    ASSERT_TRUE(h.waitBreak(4));
    const QString socket = h.host.waitForSocket();

    const QByteArray oversized("\xff\xff\xff\xff", 4);
    QByteArray garbage("\x00\x00\x00\x05{{{{{", 9);
    QByteArray zero("\x00\x00\x00\x00", 4);
    // Each bad frame is sent after a correct handshake: one with the largest length prefix, one
    // with five bytes that aren't JSON, and one with length zero.
    for (const QByteArray& bytes : {oversized, garbage, zero}) {
        auto raw = proto::FramedConnection::connectTo(socket, nullptr);
        ASSERT_TRUE(raw);
        ASSERT_TRUE(proto::clientHandshake(*raw, proto::kRoleDebugger, {}, proto::kRoleApplication, nullptr, nullptr));
        ASSERT_EQ(::write(raw->fd(), bytes.constData(), size_t(bytes.size())), bytes.size());
        Message m;
        // The host must close the connection rather than answer it.
        EXPECT_EQ(raw->waitMessage(&m, 5000), proto::FramedConnection::WaitResult::Closed);
    }
    // Nothing but a hello, then silence, then garbage before the hello.
    auto silent = proto::FramedConnection::connectTo(socket, nullptr);
    ASSERT_TRUE(silent);
    // This connection skips the handshake entirely and sends a frame that the host must reject, so
    // it too is closed.
    ASSERT_EQ(::write(silent->fd(), "\x00\x00\x00\x02[]", 6), 6);
    Message m;
    EXPECT_EQ(silent->waitMessage(&m, 5000), proto::FramedConnection::WaitResult::Closed);

    // After all the bad connections, the real debugger still gets answers and the script still
    // sits at its stop.
    EXPECT_EQ(h.client.call("app.queryAlive").status, status::Ok);
    EXPECT_GT(h.client.topFrame(), 0);
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.out(), "ok\n");
}

TEST(DebugServer, CodeCompiledAtRunTimeBecomesANewDocumentNode)
{
    Sandbox box;
    // ExecuteGlobal compiles "y = 1" and Stop as new code at run time, so the break lands inside
    // that code.
    AttachedHost h(box, box.writeScript("exec.vbs", "ExecuteGlobal \"y = 1\" & vbCrLf & \"Stop\"\nWScript.Echo y\n"), false);
    ASSERT_TRUE(h.waitBreak(4));
    Message added;
    // The new document is announced as a node.added event under root node 1.
    ASSERT_TRUE(h.client.waitEvent("node.added", &added, 1000));
    const qint64 node = qint64(added.body.value("node").toDouble());
    EXPECT_EQ(added.body.value("parent").toInt(), 1);
    const Message info = h.client.call("node.info", {{"node", double(node)}});
    EXPECT_TRUE(info.body.value("name").toString().startsWith("VBScript block")) << info.body.value("name").toString().toStdString();
    const QJsonArray children = h.client.call("node.children", {{"node", 1}}).body.value("children").toArray();
    // The root now has two children: the script file and the block compiled by ExecuteGlobal.
    EXPECT_EQ(children.size(), 2);
    // The stop is inside the new document.
    const Message code = h.client.call("code.info", {{"code", double(h.client.topCode())}});
    EXPECT_EQ(qint64(code.body.value("doc").toDouble()), qint64(info.body.value("document").toDouble()));
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
    EXPECT_EQ(h.host.out(), "1\n");
}

TEST(DebugServer, WaitsForADebuggerAndStopsAtTheFirstStatementWithX)
{
    Sandbox box;
    HostProcess host(box);
    // //X is used alone, without a FakeDebugger: the host announces itself and waits for a
    // debugger before running anything.
    ASSERT_TRUE(host.start({"//Nologo", "//X", box.writeScript("x.vbs", "WScript.Echo \"first\"\nWScript.Echo \"second\"\n")}));
    const QString socket = host.waitForSocket();
    ASSERT_FALSE(socket.isEmpty());
    // Nothing runs before a debugger comes.
    EXPECT_FALSE(host.waitFinished(500));
    EXPECT_TRUE(host.out().isEmpty());

    DebugClient client;
    ASSERT_TRUE(client.connect(socket));
    ASSERT_EQ(client.call("app.connectDebugger").status, status::Ok);
    Message brk;
    ASSERT_TRUE(client.waitEvent("break", &brk));
    EXPECT_EQ(client.currentLine(), 0);
    EXPECT_TRUE(host.out().isEmpty());
    // One step runs the first Echo and stops before the second.
    ASSERT_EQ(client.call("app.resume", threadArgs({{"action", 3}})).status, status::Ok);
    ASSERT_TRUE(client.waitEvent("break", &brk));
    EXPECT_EQ(client.currentLine(), 1);
    EXPECT_EQ(host.out(), "first\n");
    ASSERT_EQ(client.call("app.resume", threadArgs({{"action", 1}})).status, status::Ok);
    ASSERT_TRUE(host.waitFinished());
    EXPECT_EQ(host.out(), "first\nsecond\n");
}

TEST(DebugServer, JustInTimeOffersAnUnhandledErrorToARunningDebugger)
{
    Sandbox box;
    const QString path = box.writeScript("jit.vbs", "WScript.Echo \"start\"\nx = 1 / 0\n");
    const char* settings = "Software\\Microsoft\\Windows Script\\Settings";

    // "JITDebug" off: the error takes the normal path and nobody is told.
    {
        // With JITDebug 0, a FakeDebugger is watching, but the error takes the usual path and no
        // announcement is made.
        ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, settings, "JITDebug", 0));
        FakeDebugger debugger(box.mdmDir());
        RunResult r = runCscript(box, {"//Nologo", path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(debugger.added.load(), 0);
    }

    // "JITDebug" = 1: at the error the application is announced; a debugger that attaches
    // gets the error break with the frames still there.
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, settings, "JITDebug", 1));
    DebugClient client;
    std::atomic<bool> attached{false};
    // No //D is passed; the host announces itself only when the error happens, and this callback
    // attaches then.
    FakeDebugger debugger(box.mdmDir(), [&](const QString& socket, qint64) {
        attached = client.connect(socket) && client.call("app.connectDebugger").status == status::Ok;
    });
    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", path}));
    ASSERT_TRUE(waitUntil([&] { return attached.load(); }, 10000));
    Message brk;
    ASSERT_TRUE(client.waitEvent("break", &brk));
    EXPECT_EQ(brk.body.value("reason").toInt(), 6);
    EXPECT_EQ(brk.body.value("error").toObject().value("description").toString(), "Division by zero");
    EXPECT_EQ(client.currentLine(), 1);
    EXPECT_EQ(host.out(), "start\n");
    ASSERT_EQ(client.call("app.resume", threadArgs({{"action", 1}, {"errorAction", 1}})).status, status::Ok);
    ASSERT_TRUE(host.waitFinished());
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.err().contains(path + "(2, 1) VBScript runtime error: Division by zero")) << host.err().toStdString();
}

TEST(DebugServer, RefusesAConnectionFromAnotherUser)
{
    // Switching to another user in the child needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as a second user";
    Sandbox box;
    AttachedHost h(box, box.writeScript("user.vbs", "Stop\n"), false);
    ASSERT_TRUE(h.waitBreak(4));
    const QString socket = h.host.waitForSocket();
    // Everything the child needs is prepared here: after fork() in a process with threads
    // it keeps to plain system calls.
    const QByteArray hello = proto::frameMessage(Message::hello(proto::kRoleDebugger));
    // The socket path, in the file system's encoding, must fit in sun_path with room to spare, so
    // the zeroed addr keeps a terminating NUL after it.
    const QByteArray native = QFile::encodeName(socket);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(native.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));

    // The child exits with _exit, so it never returns into the test framework or runs the parent's
    // exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user as far as the peer check sees (effective uid), while the file
        // system still lets this process reach the socket in the private directory.
        if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0)
            _exit(3);
        ::setfsuid(0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            _exit(10 + errno % 100);
        // A refused peer may find the connection closed before its hello is written.
        [[maybe_unused]] ssize_t written = ::write(fd, hello.constData(), size_t(hello.size()));
        // Wait up to 5 s for a reply. A timeout, a poll error, a close or a read error leaves n at
        // 0 or below and counts as refused.
        pollfd p{fd, POLLIN, 0};
        char answer[4096];
        ssize_t n = ::poll(&p, 1, 5000) > 0 ? ::read(fd, answer, sizeof answer - 1) : 0;
        if (n <= 0)
            _exit(0); // closed without a word: refused
        // Refused: a hello with a failure status; accepted: one with status 0. (The frame
        // starts with its binary length, so the search goes over all n bytes.)
        const bool accepted = ::memmem(answer, size_t(n), "\"status\":0,", 11) || ::memmem(answer, size_t(n), "\"status\":0}", 11);
        // Exit status 1 means the host accepted the other user's connection.
        _exit(accepted ? 1 : 0);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "1: accepted, 3: could not change user, 10+errno: could not connect";
    // The host is still stopped at Stop, so it must be resumed before it can end.
    ASSERT_EQ(h.resume(1), status::Ok);
    ASSERT_TRUE(h.host.waitFinished());
}

} // namespace
