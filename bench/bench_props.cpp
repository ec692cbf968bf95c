// Property access and string building beside duktape, measured in one run:
//   build/bin/bench_props [repeat]
// Each workload runs on our engines (thread CPU time of the run, best of the repeats) and,
// when a `duk` program is on the PATH (Debian package duktape; a measuring tool only), the
// JScript text runs there too, timed by the CPU time the duk process used (its start, a
// millisecond or two, included), so that both sides count CPU time on a shared machine. The workloads:
//   props   1,000,000 read-modify-write updates over 100 keys: a Dictionary in VBScript
//           (d(k) = d(k) + 1), a plain object in JScript (o[k] = o[k] + 1); duktape runs
//           the plain-object text for both
//   strings 2,000 lines each built by 100 one-character `+=` appends and appended to one
//           growing string, which is then read back by charCodeAt

#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

using namespace orval::script;

namespace {

class Sink : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Sink"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        if (!args.empty())
            last = args[0].toString();
        return Variant();
    }
    QString last;
};

class NullSite : public ScriptSite {
public:
    void writeOut(const QString& t) override { last = t; }
    void writeErr(const QString&) override {}
    bool readLine(QString&) override { return false; }
    QString last;
};

const char* kPropsVbs =
    "Dim d, keys(99), i, k : Set d = CreateObject(\"Scripting.Dictionary\")\n"
    "For i = 0 To 99 : keys(i) = \"k\" & i : d.Add keys(i), 0 : Next\n"
    "For i = 0 To 999999 : k = keys(i Mod 100) : d(k) = d(k) + 1 : Next\n"
    "MsgBox d(\"k7\")\n";

// `result(x)` is Out.Put in our engine and print in duktape.
const char* kPropsJs =
    "var keys = [], o = {}, i, k;\n"
    "for (i = 0; i < 100; i++) { keys[i] = 'k' + i; o[keys[i]] = 0; }\n"
    "for (i = 0; i < 1000000; i++) { k = keys[i % 100]; o[k] = o[k] + 1; }\n"
    "result(o.k7);\n";

const char* kStringsJs =
    "var s = '', line, l, c, i, sum = 0;\n"
    "for (l = 0; l < 2000; l++) { line = ''; for (c = 0; c < 100; c++) line += 'x'; s += line + '\\n'; }\n"
    "for (i = 0; i < s.length; i++) sum += s.charCodeAt(i);\n"
    "result(s.length + ' ' + sum);\n";

double cpuMs(const timespec& a, const timespec& b)
{
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

double runOurs(bool vbs, const char* script, QString& out)
{
    auto engine = vbs ? createVBScriptEngine() : createJScriptEngine();
    NullSite site;
    engine->setSite(&site);
    Ref<Sink> sink(new Sink);
    QString text = QString::fromUtf8(script);
    if (!vbs) {
        engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(sink.get()));
        text = QStringLiteral("function result(x) { Out.Put(x); }\n") + text;
    }
    Document* doc = engine->addScript(text, vbs ? QStringLiteral("b.vbs") : QStringLiteral("b.js"), QString());
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    engine->run(doc);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    out = vbs ? site.last.trimmed() : sink->last;
    return cpuMs(a, b);
}

double childCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU milliseconds of one duk run, or -1 when it could not run.
double runDuk(const QString& duk, const char* script, QString& out)
{
    QTemporaryFile file(QStringLiteral("bench_props_XXXXXX.js"));
    if (!file.open())
        return -1;
    const QByteArray text = QByteArray("var __r;\nfunction result(x) { __r = x; }\n") + script + "\nprint(__r);\n";
    file.write(text);
    file.close();
    const double before = childCpuMs();
    QProcess p;
    p.start(duk, {file.fileName()});
    if (!p.waitForFinished(600000))
        return -1;
    const double used = childCpuMs() - before;
    out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return used;
}

} // namespace

int main(int argc, char** argv)
{
    registerHostObjects(ObjectFactory::instance());
    const int repeat = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString duk = QStandardPaths::findExecutable(QStringLiteral("duk"));
    struct Row {
        const char* name;
        bool vbs;
        const char* script;
        const char* dukScript; // the duktape counterpart, or null
    };
    const Row rows[] = {
        {"props: VBScript Dictionary", true, kPropsVbs, kPropsJs},
        {"props: JScript plain object", false, kPropsJs, kPropsJs},
        {"strings: JScript += lines", false, kStringsJs, kStringsJs},
    };
    std::printf("%-30s %10s %10s  %s\n", "workload", "ours ms", "duk ms", "result (ours / duk)");
    for (const Row& r : rows) {
        double best = 1e300, bestDuk = 1e300;
        QString out, dukOut;
        for (int i = 0; i < repeat; ++i) {
            try {
                best = std::min(best, runOurs(r.vbs, r.script, out));
            } catch (const ScriptError& e) {
                out = QStringLiteral("ERROR %1 %2").arg(e.number).arg(e.description);
            }
            if (r.dukScript && !duk.isEmpty()) {
                const double d = runDuk(duk, r.dukScript, dukOut);
                if (d >= 0)
                    bestDuk = std::min(bestDuk, d);
            }
        }
        const QString dukText = bestDuk < 1e300 ? QString::number(bestDuk, 'f', 1) : QStringLiteral("-");
        std::printf("%-30s %10.1f %10s  %s / %s\n", r.name, best, qPrintable(dukText), qPrintable(out),
                    qPrintable(dukOut.isEmpty() ? QStringLiteral("-") : dukOut));
    }
    return 0;
}
