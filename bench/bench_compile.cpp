// Compile time of large scripts, which must grow linearly with their size. Prints one line
// per workload (thread CPU time of addScript, best of the repeats); run by hand:
//   build/bin/bench_compile [repeat]
// Each shape comes in two sizes; the second is ten times the first, so its time should be
// about ten times as long.

#include "script/runtime/scriptengine.h"
#include "script/runtime/scripterror.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

using namespace orval::script;

namespace {

struct Shape {
    const char* name;
    bool jscript;
    std::function<QString(int)> make; // the script for n units
    int small;
};

QString repeated(int n, const std::function<QString(int)>& line)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += line(i);
    return s;
}

const QString kComment = QString(400, u'c');

const Shape kShapes[] = {
    {"JScript statements + 400-char comments", true,
     [](int n) { return repeated(n, [](int i) { return QStringLiteral("x = %1; // %2\n").arg(i).arg(kComment); }); },
     1000},
    {"JScript ~100-char lines", true,
     [](int n) {
         return repeated(n, [](int i) {
             return QStringLiteral("var v%1 = o.f(%1, 'some text here', [1, 2, 3]) + a[%1] * 2; /* note */ label%1: ;\n").arg(i);
         });
     },
     5000},
    {"JScript function with many locals", true,
     [](int n) {
         return QStringLiteral("function f() {\n") +
                repeated(n, [](int i) { return QStringLiteral("var v%1 = v%2 + 1;\n").arg(i).arg(i / 2); }) +
                QStringLiteral("}\n");
     },
     2000},
    {"VBScript statements + 400-char comments", false,
     [](int n) { return repeated(n, [](int i) { return QStringLiteral("x = %1 ' %2\n").arg(i).arg(kComment); }); },
     1000},
    {"VBScript ~100-char lines", false,
     [](int n) {
         return repeated(n, [](int i) {
             return QStringLiteral("v%1 = Len(\"some text here\") + %1 * 2 & \"more text on this line\" : y = v%1\n").arg(i);
         });
     },
     5000},
};

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double compileOnce(const Shape& s, const QString& text)
{
    auto engine = s.jscript ? createJScriptEngine() : createVBScriptEngine();
    double t0 = cpuSeconds();
    try {
        engine->addScript(text, QStringLiteral("bench"), QString());
    } catch (const ScriptError& e) {
        std::printf("  compile error: %s\n", qPrintable(e.description));
    }
    return cpuSeconds() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    const int repeat = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    for (const Shape& s : kShapes) {
        for (int n : {s.small, s.small * 10}) {
            const QString text = s.make(n);
            double best = 1e9;
            for (int r = 0; r < repeat; ++r)
                best = std::min(best, compileOnce(s, text));
            std::printf("%-42s %7d units %6.1f MB %9.1f ms\n", s.name, n, double(text.size()) / 1e6, best * 1000);
        }
    }
    return 0;
}
