// Debugger-side latencies of the local debugging platform against a real cscript host:
// request round trip, CauseBreak to the break event, and steps per second.
// Run by hand: bench_platform [path to cscript]  (default: next to this program).
#include "BenchPlatform.h"
#include "platform/local/session.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {



bool waitFor(const std::function<bool()>& pred, int ms = 10000)
{
    return benchWaitFor(pred, ms);
}


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QString cscript = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/cscript";
    BenchHost bench;
    if (const char* failure = bench.start(cscript, QStringLiteral("bench.vbs"), "n = 0\nDo\n  n = n + 1\n  m = n * 2\nLoop\n")) {
        std::fprintf(stderr, "%s\n", failure);
        return 1;
    }
    QProcess& host = bench.host;
    auto& dbg = bench.dbg;
    auto& events = bench.events;
    auto app = events->app;

    // Round trip of a request the host answers on its server thread.
    {
        const int n = 2000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            app->QueryAlive();
        std::printf("request round trip (QueryAlive, stopped): %.1f us\n", t.nsecsElapsed() / 1000.0 / n);
    }
    // Round trip of a request served on the stopped interpreter thread.
    {
        const int n = 1000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            ComPtr<IEnumDebugStackFrames> frames;
            dbg->thread->EnumStackFrames(&frames);
        }
        std::printf("request round trip (EnumStackFrames, stopped): %.1f us\n", t.nsecsElapsed() / 1000.0 / n);
    }
    // Steps.
    {
        const int n = 1000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            const int before = dbg->breaks;
            app->ResumeFromBreakPoint(dbg->thread.get(), BREAKRESUMEACTION_STEP_OVER, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
            if (!waitFor([&] { return dbg->breaks > before; })) {
                std::fprintf(stderr, "step %d did not stop\n", i);
                return 1;
            }
        }
        std::printf("steps: %d in %lld ms = %.0f steps/s\n", n, t.elapsed(), n * 1000.0 / std::max<qint64>(1, t.elapsed()));
    }
    // CauseBreak of the running loop to the break event.
    {
        std::vector<double> samples;
        for (int i = 0; i < 50; ++i) {
            const int before = dbg->breaks;
            app->ResumeFromBreakPoint(dbg->thread.get(), BREAKRESUMEACTION_CONTINUE, ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
            QThread::msleep(10);
            QElapsedTimer t;
            t.start();
            app->CauseBreak();
            if (!waitFor([&] { return dbg->breaks > before; })) {
                std::fprintf(stderr, "no break after CauseBreak\n");
                return 1;
            }
            samples.push_back(t.nsecsElapsed() / 1000.0);
        }
        std::printf("CauseBreak to break event: median %.0f us, max %.0f us (50 samples)\n", median(samples),
                    *std::max_element(samples.begin(), samples.end()));
    }
    host.kill();
    host.waitForFinished();
    return 0;
}
