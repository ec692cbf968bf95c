// JScript engine throughput: loops, string building, calls and closures, property access,
// array sort. Prints one line per workload (thread CPU time, best of the repeats); run by hand:
//   build/bin/bench_jscript [repeat [workload-substring [plain|debugger]]]
// The filters let an instruction counter (valgrind --tool=callgrind) measure one workload;
// see also BENCH_DIVIDE below.
// The workloads run a second time with a debugger listener attached (every statement takes
// the hook's slow path) to show what attaching costs.

#include "script/runtime/scriptengine.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace orval::script;

namespace {

// Each script ends by calling Out.Put with its result; invoke stores the first argument in last
// whatever the member name and returns an empty Variant.
class Sink : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Sink"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        if (!args.empty())
            last = args[0];
        return Variant();
    }
    Variant last;
};

// In debugger mode every break continues at once, so the run measures the hook's slow path without
// any time spent stopped.
class IdleListener : public DebugListener {
public:
    ResumeAction onBreak(const BreakInfo&) override { return ResumeAction::Continue; }
    void onDocumentAdded(Document*) override {}
};

struct Workload {
    const char* name;
    // Divisor for ns/op; for fib(25) it is 242,785, the number of fib calls (2 × fib(26) − 1).
    long operations;
    const char* script;
};

const Workload kWorkloads[] = {
    {"numeric loop (for, +=)", 3000000,
     "var s = 0; for (var i = 0; i < 3000000; i++) { s += i; } Out.Put(s);"},
    {"loop in a function (locals)", 3000000,
     "function f() { var s = 0; for (var i = 0; i < 3000000; i++) { s += i & 7; } return s; } Out.Put(f());"},
    {"string building (+=)", 200000,
     "var s = ''; for (var i = 0; i < 200000; i++) { s += 'x'; } Out.Put(s.length);"},
    {"array join building", 200000,
     "var a = []; for (var i = 0; i < 200000; i++) { a.push('item' + i); } Out.Put(a.join(',').length);"},
    {"function calls", 1000000,
     "function add(a, b) { return a + b; } var s = 0; for (var i = 0; i < 1000000; i++) { s = add(s, i); } Out.Put(s);"},
    {"closure calls", 1000000,
     "function mk() { var n = 0; return function () { return ++n; }; } var c = mk(); for (var i = 0; i < 1000000; i++) c(); Out.Put(c());"},
    {"recursive fib(25)", 242785,
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } Out.Put(fib(25));"},
    {"property access (get/set)", 1000000,
     "var o = {x: 0, y: 1, z: 2}; for (var i = 0; i < 1000000; i++) { o.x = o.y + o.z + i; } Out.Put(o.x);"},
    {"method calls on a prototype", 1000000,
     "function P(v) { this.v = v; } P.prototype.get = function () { return this.v; };"
     "var p = new P(3), s = 0; for (var i = 0; i < 1000000; i++) { s += p.get(); } Out.Put(s);"},
    {"array index read/write", 1000000,
     "var a = []; for (var i = 0; i < 1000; i++) a[i] = i; var s = 0;"
     "for (var k = 0; k < 1000; k++) for (var j = 0; j < 1000; j++) { a[j] = a[j] + 1; s += a[j]; } Out.Put(s);"},
    {"array sort (numbers, comparator)", 100000,
     "var a = []; for (var i = 0; i < 100000; i++) a.push((i * 7919) % 100003);"
     "a.sort(function (x, y) { return x - y; }); Out.Put(a[0]);"},
    {"array sort (strings, default)", 100000,
     "var a = []; for (var i = 0; i < 100000; i++) a.push('k' + ((i * 7919) % 100003));"
     "a.sort(); Out.Put(a[0]);"},
};

// BENCH_DIVIDE=n makes every round loop bound of 10,000 or more n times smaller, so that an
// instruction counter (valgrind --tool=callgrind) measures a workload in reasonable time.
QString scaledScript(const char* script)
{
    QString text = QString::fromUtf8(script);
    const int divide = qEnvironmentVariableIntValue("BENCH_DIVIDE");
    // An unset variable reads as 0, so the script runs at full size unless BENCH_DIVIDE is 2 or
    // more.
    if (divide <= 1)
        return text;
    // Matches whole numbers of five or more digits with no leading zero.
    static const QRegularExpression bound(QStringLiteral("\\b[1-9][0-9]{4,}\\b"));
    QString out;
    qsizetype from = 0;
    for (auto it = bound.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qint64 n = m.captured().toLongLong();
        out += text.mid(from, m.capturedStart() - from);
        // Only multiples of 1000 are divided. With BENCH_DIVIDE=10, 3000000 becomes 300000, 100003
        // is not a multiple and is kept, and the four-digit bounds 1000 and 7919 never match.
        out += n % 1000 == 0 ? QString::number(n / divide) : m.captured();
        from = m.capturedEnd();
    }
    // Appends the text after the last match.
    return out + text.mid(from);
}

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double runOnce(const Workload& w, bool attached)
{
    // A fresh engine for each repeat, so nothing carries over between runs.
    auto engine = createJScriptEngine();
    Ref<Sink> sink(new Sink);
    engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(sink.get()));
    IdleListener listener;
    if (attached)
        engine->debugController().setListener(&listener);
    Document* d = engine->addScript(scaledScript(w.script), QStringLiteral("bench.js"), QString());
    // The clock starts after addScript, so compilation is left out and only run is timed.
    double t0 = cpuSeconds();
    engine->run(d);
    return cpuSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    // Non-numeric or zero values still give at least one repeat.
    int repeat = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    // An empty filter matches every name, because strstr finds "" in any string.
    const char* only = argc > 2 ? argv[2] : "";
    const char* mode = argc > 3 ? argv[3] : "";
    for (bool attached : {false, true}) {
        // With no mode both passes run; otherwise only the pass whose name matches.
        if (*mode && std::strcmp(mode, attached ? "debugger" : "plain") != 0)
            continue;
        std::printf("%s\n", attached ? "-- with an idle debugger attached --" : "-- no debugger --");
        for (const Workload& w : kWorkloads) {
            if (!std::strstr(w.name, only))
                continue;
            double best = 1e9;
            // Keeps the smallest CPU time of the repeats.
            for (int r = 0; r < repeat; ++r)
                best = std::min(best, runOnce(w, attached));
            // Example: a best time of 30 ms for 3,000,000 operations prints 10.0 ns/op.
            std::printf("%-36s %8.1f ms  %8.1f ns/op\n", w.name, best * 1000, best * 1e9 / double(w.operations));
        }
    }
    return 0;
}
