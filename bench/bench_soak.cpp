// Soak: a real cscript host and this debugger step through a script many times while a
// fuzzing peer, connected to the same host beside the debugger, sends mutated frames and
// arbitrary requests and reconnects whenever the host drops it. Reports the resident
// memory of both processes as the steps go, and the slowest steps.
// Run by hand: bench_soak [steps (default 100000)] [path to cscript] [nofuzz]
#include "BenchPlatform.h"
#include "platform/local/session.h"
#include "platform/platform.h"
#include "platform/protocol/framedconnection.h"
#include "platform/protocol/handshake.h"
#include "platform/protocol/mdmdirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

namespace proto = orval::protocol;



bool waitFor(const std::function<bool()>& pred, int ms = 10000)
{
    return benchWaitFor(pred, ms);
}

long rssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Requests of every kind a peer other than the debugger may send, with arguments that are
// sometimes right and often not.
proto::Message randomRequest(std::mt19937& rng, qint64 id)
{
    static const char* ops[] = { "app.info", "app.debuggerState", "app.queryAlive", "app.connectDebugger",
                                 "app.disconnectDebugger", "app.resume", "thread.info", "thread.frames",
                                 "thread.windows", "node.info", "node.children", "doc.info", "doc.text",
                                 "doc.positionOfLine", "doc.lineOfPosition", "doc.codeContexts", "code.info",
                                 "frame.locals", "expr.parse", "prop.info", "prop.members", "no.such.op" };
    const char* op = ops[rng() % (sizeof ops / sizeof *ops)];
    auto num = [&]() -> QJsonValue {
        switch (rng() % 5) {
        case 0: return double(rng() % 4);
        case 1: return double(rng());
        case 2: return -1.0;
        case 3: return QStringLiteral("x");
        default: return 1e300;
        }
    };
    QJsonObject args { { "thread", num() }, { "node", num() }, { "doc", num() }, { "position", num() },
                       { "max", num() }, { "line", num() }, { "length", num() }, { "code", num() },
                       { "frame", num() }, { "property", num() }, { "action", num() }, { "text", "1+" } };
    return proto::Message::request(id, QString::fromLatin1(op), args);
}

// Connects, says hello (mostly), sends a burst of requests and mutated frames, drains what
// comes back, and starts again when the host closes the connection.
void fuzz(const QString& socket, std::atomic<bool>& stop, std::atomic<long>& frames, std::atomic<long>& reconnects)
{
    std::mt19937 rng(12345);
    while (!stop) {
        auto c = proto::FramedConnection::connectTo(socket, nullptr, nullptr, 1000);
        if (!c) {
            usleep(10000);
            continue;
        }
        ++reconnects;
        if (rng() % 8 != 0
            && !proto::clientHandshake(*c, QString::fromLatin1(proto::kRoleDebugger), {},
                                       QString::fromLatin1(proto::kRoleApplication), nullptr, nullptr, 1000))
            continue;
        qint64 id = 1;
        while (!stop && c->isOpen()) {
            for (int i = 0; i < 20 && c->isOpen(); ++i) {
                QByteArray bytes = proto::frameMessage(randomRequest(rng, id++));
                if (rng() % 10 == 0) {
                    // Flip, drop or insert a byte, the length prefix included.
                    const int pos = int(rng() % bytes.size());
                    switch (rng() % 3) {
                    case 0: bytes[pos] = char(rng()); break;
                    case 1: bytes.remove(pos, 1); break;
                    default: bytes.insert(pos, char(rng())); break;
                    }
                }
                ::send(c->fd(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                ++frames;
            }
            proto::Message m;
            while (c->waitMessage(&m, 5) == proto::FramedConnection::WaitResult::Message) {
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const int steps = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const QString cscript = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath() + "/cscript";
    BenchHost bench;
    if (const char* failure = bench.start(cscript, QStringLiteral("soak.vbs"), "n = 0\nDo\n  n = n + 1\n  m = n * 2\n  s = \"step \" & n\nLoop\n")) {
        std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    QTemporaryDir& tmp = bench.tmp;
    QProcess& host = bench.host;
    auto& dbg = bench.dbg;
    auto& events = bench.events;
    auto app = events->app;
    QString socket;
    for (const auto& e : proto::mdm::listEntries(tmp.filePath("mdm"), proto::mdm::EntryKind::Application))
        socket = e.path;

    std::atomic<bool> stop { false };
    std::atomic<long> frames { 0 }, reconnects { 0 };
    // "nofuzz" tells what the steps cost alone.
    const bool fuzzing = !(argc > 3 && qstrcmp(argv[3], "nofuzz") == 0);
    std::thread fuzzer([&] {
        if (fuzzing)
            fuzz(socket, stop, frames, reconnects);
    });

    const qint64 hostPid = host.processId();
    std::printf("%8s %10s %12s %12s %10s\n", "steps", "ms", "debugger KB", "host KB", "max ms");
    qint64 slowest = 0, over50 = 0;
    qint64 windowMax = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= steps; ++i) {
        const int before = dbg->breaks;
        QElapsedTimer t;
        t.start();
        if (FAILED(app->ResumeFromBreakPoint(dbg->thread.get(), BREAKRESUMEACTION_STEP_OVER,
                                             ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller))
            || !waitFor([&] { return dbg->breaks > before; })) {
            std::fprintf(stderr, "step %d did not stop\n", i);
            stop = true;
            fuzzer.join();
            return 1;
        }
        const qint64 ms = t.elapsed();
        slowest = std::max(slowest, ms);
        windowMax = std::max(windowMax, ms);
        over50 += ms > 50;
        if (i == 1 || i % 10000 == 0) {
            std::printf("%8d %10lld %12ld %12ld %10lld\n", i, total.elapsed(), rssKb(QCoreApplication::applicationPid()),
                        rssKb(hostPid), windowMax);
            std::fflush(stdout);
            windowMax = 0;
        }
    }
    stop = true;
    fuzzer.join();
    std::printf("steps: %d in %lld ms; slowest %lld ms; steps over 50 ms: %lld; fuzzing frames: %ld, connections: %ld\n",
                steps, total.elapsed(), slowest, over50, frames.load(), reconnects.load());
    host.kill();
    host.waitForFinished();
    return 0;
}
