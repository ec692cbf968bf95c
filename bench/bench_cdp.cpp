// Round trips of a step and of an evaluation in a frame, through the DevTools protocol
// (a real `node --inspect-brk`, and a page in a real headless Chromium) beside the same
// through our own protocol (a real cscript host running JScript), all measured at the
// platform interfaces the engine calls.
// Run by hand: bench_cdp [path to cscript]  (default: next to this program).
#include "BenchPlatform.h"
#include "platform/cdp/cdpbrowser.h"
#include "platform/cdp/cdpregistry.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {



// Completion sink for one evaluation: onComplete only raises done, which measure polls through
// waitFor; the value itself is read afterwards from the expression, not from this callback.
class Done : public ComObject<IDebugExpressionCallBack> {
public:
    bool done = false;
    HRESULT onComplete() override
    {
        done = true;
        return S_OK;
    }
};

// Waits default to 15 seconds in this file; the Chromium case passes 60000 instead.
bool waitFor(const std::function<bool()>& pred, int ms = 15000)
{
    return benchWaitFor(pred, ms);
}


// Steps over and evaluates `n` times; prints the medians in milliseconds.
void measure(const char* label, BenchEvents& events, BenchDebugger& dbg, int n)
{
    // Per-round times in milliseconds; only their medians are printed.
    std::vector<double> steps, evals;
    for (int i = 0; i < n; ++i) {
        // A step counts as finished only once onHandleBreakPoint has raised breaks past this
        // value, so a break from an earlier round cannot end the wait.
        const int before = dbg.breaks;
        QElapsedTimer t;
        t.start();
        // Resumes the thread saved by the latest break, since each break replaces dbg.thread.
        events.app->ResumeFromBreakPoint(dbg.thread.get(), BREAKRESUMEACTION_STEP_OVER,
                                         ERRORRESUMEACTION_AbortCallAndReturnErrorToCaller);
        // On a timeout the whole case returns early and prints no medians.
        if (!waitFor([&] { return dbg.breaks > before; })) {
            std::fprintf(stderr, "%s: step %d did not stop\n", label, i);
            return;
        }
        // Nanoseconds to milliseconds with the fraction kept: 1,250,000 ns becomes 1.25 ms.
        steps.push_back(t.nsecsElapsed() / 1e6);
    }
    // Evaluations run while stopped at the last step's break; each round times the whole chain
    // from enumerating frames to reading the value, as the printed label says.
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        ComPtr<IEnumDebugStackFrames> frames;
        dbg.thread->EnumStackFrames(&frames);
        DebugStackFrameDescriptor d;
        ULONG fetched = 0;
        // Only the top frame is fetched; the expression refers to x, which the loop script
        // assigns.
        frames->Next(1, &d, &fetched);
        // The frame's expression context is what parses text in that frame's scope.
        ComPtr<IDebugExpressionContext> context = ComPtr<IDebugStackFrame>(d.pdsf).query<IDebugExpressionContext>();
        ComPtr<IDebugExpression> e;
        context->ParseLanguageText(QStringLiteral("x + 1"), 10, QString(), DEBUG_TEXT_ISEXPRESSION | DEBUG_TEXT_RETURNVALUE, &e);
        auto done = MakeCom<Done>();
        // Start returns before the evaluation ends; the result is read only after done is seen,
        // and a timeout returns before GetResultAsDebugProperty is reached.
        e->Start(done.get());
        if (!waitFor([&] { return done->done; })) {
            std::fprintf(stderr, "%s: evaluation %d did not end\n", label, i);
            return;
        }
        ComPtr<IDebugProperty> p;
        HRESULT hr = S_OK;
        e->GetResultAsDebugProperty(&hr, &p);
        DebugPropertyInfo info;
        // Fetching the value text is inside the timed span, so the figure covers producing the
        // value, not only ending the evaluation.
        p->GetPropertyInfo(DBGPROP_INFO_VALUE, 10, &info);
        evals.push_back(t.nsecsElapsed() / 1e6);
    }
    // median takes the upper middle of a sorted copy: for n = 200 it is the 101st smallest sample.
    std::printf("%-28s step over: median %.2f ms   evaluation (frames + parse + start + result): median %.2f ms   (%d each)\n",
                label, median(steps), median(evals), n);
}

// A debugger and its debug manager sink, advised for one case and let go at its end.
struct Attached {
    // A fresh sink pair per case, so breaks start at zero; events->dbg must be set before Advise,
    // because onAddApplication connects that debugger as soon as an application arrives.
    explicit Attached(IConnectionPoint* point) : cp(point)
    {
        events->dbg = dbg.get();
        cp->Advise(events.get(), &cookie);
    }
    // Unadvises first so applications of later cases do not reach these sinks, then disconnects
    // the debugger from the application it was connected to, if one arrived.
    void release()
    {
        cp->Unadvise(cookie);
        if (events->app)
            events->app->DisconnectDebugger();
        events->app = nullptr;
    }
    ComPtr<BenchDebugger> dbg = MakeCom<BenchDebugger>();
    ComPtr<BenchEvents> events = MakeCom<BenchEvents>();
    // Borrowed from main's cp, which outlives every Attached.
    IConnectionPoint* cp;
    DWORD cookie = 0;
};

// Returns the path whether or not the write succeeded; a failed write shows up only as a host that
// never stops.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QString cscript = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/cscript";
    QTemporaryDir dir;
    // Set before the debug manager is created; the hosts started below inherit these variables
    // with the rest of the environment.
    qputenv("ORVAL_MDM_DIR", QFile::encodeName(dir.filePath("mdm")));
    qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(dir.filePath("registry.json")));
    const int n = 200;
    // The loop is long enough not to finish during 200 steps and 200 evaluations, and it keeps x
    // assigned for the evaluations to read.
    const QByteArray loop = "var x = 0;\nfor (var i = 0; i < 100000000; i++) {\n  x = i;\n}\n";

    ComPtr<IMachineDebugManager> mdm;
    if (FAILED(CoCreateInstance(CLSID_MachineDebugManager, nullptr, CLSCTX_ALL, &mdm))) {
        std::fprintf(stderr, "no machine debug manager\n");
        return 1;
    }
    ComPtr<IConnectionPointContainer> cpc = mdm.query<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> cp;
    // One connection point serves all three cases; each case advises its own sinks on it and
    // unadvises them at its end.
    cpc->FindConnectionPoint(IID_IMachineDebugManagerEvents, &cp);

    {
        Attached attached(cp.get());
        BenchDebugger* dbg = attached.dbg.get();
        BenchEvents* events = attached.events.get();
        const QString file = writeFile(dir.filePath("loop.js"), loop);
        QProcess host;
        host.start(cscript, { "//D", "//Nologo", file });
        // The first break comes from BenchEvents::onAddApplication calling CauseBreak as the host
        // registers, so measuring starts from a stopped host.
        if (waitFor([&] { return dbg->breaks > 0; }))
            measure("our protocol (cscript)", *events, *dbg, n);
        else
            std::fprintf(stderr, "cscript did not stop\n");
        attached.release();
        host.kill();
        host.waitForFinished();
    }
    {
        Attached attached(cp.get());
        BenchDebugger* dbg = attached.dbg.get();
        BenchEvents* events = attached.events.get();
        const QString file = writeFile(dir.filePath("loop-node.js"), loop);
        auto launch = orval::platform::cdp::CdpRegistry::instance().launchNode(file);
        // A break or a failed launch ends the wait, so failed() is checked again: a true result
        // may mean failure rather than a break.
        if (waitFor([&] { return dbg->breaks > 0 || launch->failed(); }) && !launch->failed())
            measure("DevTools protocol (node)", *events, *dbg, n);
        else
            std::fprintf(stderr, "node did not stop: %s\n", qPrintable(launch->error()));
        attached.release();
        launch->process().kill();
        launch->process().waitForFinished();
    }
    {
        Attached attached(cp.get());
        BenchDebugger* dbg = attached.dbg.get();
        BenchEvents* events = attached.events.get();
        const QString file = writeFile(dir.filePath("loop.html"), "<html><body>\n<script>\n" + loop + "</script>\n</body></html>\n");
        auto launch = orval::platform::cdp::CdpRegistry::instance().launchPage(QUrl::fromLocalFile(file).toString(),
                                                                              true, true);
        if (waitFor([&] { return dbg->breaks > 0 || launch->failed(); }, 60000) && !launch->failed())
            measure("DevTools protocol (Chromium)", *events, *dbg, n);
        else
            std::fprintf(stderr, "the page did not stop: %s\n", qPrintable(launch->error()));
        attached.release();
        // The page launch is ended through terminate and awaited through running(), not by killing
        // a process directly as in the node case.
        launch->terminate();
        waitFor([&] { return !launch->running(); });
    }
    return 0;
}
