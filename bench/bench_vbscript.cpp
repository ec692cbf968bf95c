// VBScript engine throughput: loops, string building, procedure and method calls,
// Dictionary access and array work. Prints one line per workload (thread CPU time, best of
// the repeats); run by hand:
//   build/bin/bench_vbscript [repeat [workload-substring [plain|debugger]]]
// The filters let an instruction counter (valgrind --tool=callgrind) measure one workload;
// see also BENCH_DIVIDE below.
// With a debugger listener attached (every statement takes the hook's slow path) the
// same workloads run again, to show what attaching costs.

#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace orval::script;

namespace {

class NullSite : public ScriptSite {
public:
    void writeOut(const QString& t) override { last = t; }
    void writeErr(const QString&) override {}
    bool readLine(QString&) override { return false; }
    QString last;
};

class IdleListener : public DebugListener {
public:
    ResumeAction onBreak(const BreakInfo&) override { return ResumeAction::Continue; }
    void onDocumentAdded(Document*) override {}
};

struct Workload {
    const char* name;
    long operations; // what one run does, for the per-operation figure
    const char* script;
};

const Workload kWorkloads[] = {
    {"integer loop (For, +)", 3000000,
     "Dim i, s : s = 0\nFor i = 1 To 3000000 : s = s + i : Next\nMsgBox s\n"},
    {"Do While with compare and Mod", 1000000,
     "Dim i, n : i = 0 : n = 0\nDo While i < 1000000\n  If i Mod 3 = 0 Then n = n + 1\n  i = i + 1\nLoop\nMsgBox n\n"},
    {"string building (&)", 300000,
     "Dim i, s : s = \"\"\nFor i = 1 To 300000 : s = s & \"ab\" : Next\nMsgBox Len(s)\n"},
    {"function calls", 1000000,
     "Function Add(a, b) : Add = a + b : End Function\nDim i, s : s = 0\n"
     "For i = 1 To 1000000 : s = Add(s, i) : Next\nMsgBox s\n"},
    {"class method and property", 500000,
     "Class Acc\n  Private t\n  Public Sub Put(v) : t = t + v : End Sub\n  Public Property Get Total : Total = t : End Property\nEnd Class\n"
     "Dim o, i : Set o = New Acc\nFor i = 1 To 500000 : o.Put i : Next\nMsgBox o.Total\n"},
    {"Dictionary add + lookup", 200000,
     "Dim d, i, s : Set d = CreateObject(\"Scripting.Dictionary\")\n"
     "For i = 1 To 100000 : d.Add \"k\" & i, i : Next\n"
     "s = 0 : For i = 1 To 100000 : s = s + d.Item(\"k\" & i) : Next\nMsgBox s\n"},
    {"array fill, sum, swap", 1000000,
     "Dim a(), i, j, t, s : ReDim a(99999)\nFor i = 0 To 99999 : a(i) = 99999 - i : Next\n"
     "For j = 1 To 3 : For i = 0 To 99998 : If a(i) > a(i + 1) Then t = a(i) : a(i) = a(i + 1) : a(i + 1) = t\n"
     "Next : Next\ns = 0 : For i = 0 To 99999 : s = s + a(i) : Next\nMsgBox s\n"},
    {"built-ins (Mid, Len, UCase, InStr)", 300000,
     "Dim i, s, n : s = \"The quick brown fox\" : n = 0\n"
     "For i = 1 To 100000 : n = n + Len(UCase(Mid(s, (i Mod 10) + 1, 5))) + InStr(s, \"fox\") : Next\nMsgBox n\n"},
};

// BENCH_DIVIDE=n makes every round loop bound of 10,000 or more n times smaller, so that an
// instruction counter (valgrind --tool=callgrind) measures a workload in reasonable time.
QString scaledScript(const char* script)
{
    QString text = QString::fromUtf8(script);
    const int divide = qEnvironmentVariableIntValue("BENCH_DIVIDE");
    if (divide <= 1)
        return text;
    static const QRegularExpression bound(QStringLiteral("\\b[1-9][0-9]{4,}\\b"));
    QString out;
    qsizetype from = 0;
    for (auto it = bound.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qint64 n = m.captured().toLongLong();
        out += text.mid(from, m.capturedStart() - from);
        out += n % 1000 == 0 ? QString::number(n / divide) : m.captured();
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

double runOnce(const Workload& w, bool debugged, QString& out)
{
    NullSite site;
    auto engine = createVBScriptEngine();
    engine->setSite(&site);
    IdleListener listener;
    if (debugged)
        engine->debugController().setListener(&listener);
    Document* doc = engine->addScript(scaledScript(w.script), QStringLiteral("bench.vbs"), QString());
    // CPU time of this thread: the machine may be shared, wall time would measure the others.
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    engine->run(doc);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    const double ms = double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
    out = site.last.trimmed();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    registerHostObjects(ObjectFactory::instance());
    const int repeat = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const char* only = argc > 2 ? argv[2] : "";
    const char* mode = argc > 3 ? argv[3] : "";
    for (bool debugged : {false, true}) {
        if (*mode && std::strcmp(mode, debugged ? "debugger" : "plain") != 0)
            continue;
        std::printf("%s\n", debugged ? "-- with a debugger attached (hook slow path on every statement)"
                                     : "-- no debugger");
        for (const auto& w : kWorkloads) {
            if (!std::strstr(w.name, only))
                continue;
            double best = 1e300;
            QString out;
            for (int r = 0; r < repeat; ++r) {
                try {
                    best = std::min(best, runOnce(w, debugged, out));
                } catch (const ScriptError& e) {
                    std::printf("%-40s ERROR %d %s\n", w.name, e.number, qPrintable(e.description));
                    break;
                }
            }
            std::printf("%-40s %9.1f ms  %7.1f ns/op  (result %s)\n", w.name, best, best * 1e6 / double(w.operations),
                        qPrintable(out));
        }
    }
    return 0;
}
