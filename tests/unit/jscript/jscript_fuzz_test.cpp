// Mutated and truncated scripts and patterns: errors, never a crash or a hang.
#include "jstest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <random>
#include <thread>

using namespace jstest;

namespace {

// Valid starting scripts covering for-in, recursion, with, try/finally, a regex replace callback,
// conditional compilation, labels, and Date and eval calls. Each mutation starts again from one of
// these.
const char* seeds[] = {
    "var a = [1, 2, 3]; for (var i in a) { a[i] *= 2; } Out.Write(a.join());",
    "function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2); } Out.Write(f(10));",
    "var o = {x: 1, y: {z: 'q'}}; with (o) { x = y.z + x; } try { throw new Error('e'); } catch (e) { Out.Write(e.message); } finally { }",
    "var s = 'a-b-c'.replace(/(\\w)-/g, function (m, c) { return c.toUpperCase(); }); switch (s) { case 'ABc': Out.Write(1); break; default: Out.Write(2); }",
    "/*@cc_on @if (@_jscript_version >= 5) var v = 1; @else var v = 2; @end @*/ Out.Write(v); label: while (true) { break label; }",
    "var d = new Date(2020, 1, 29); Out.Write(d.getMonth(), (12.345).toFixed(1), parseInt('0x1f'), eval('1 + 2'));",
};

// Fragments inserted at random places. Many of them open constructs that never close, such as
// quotes, comments, @if and eval(', or add keywords where they cannot stand.
const char* tokens[] = {"(", ")", "{", "}", "[", "]", ";", ",", "=", "+", "++", "/", "/a+/g", "'", "\"", "function",
                        "var", "if", "else", "for", "in", "while", "do", "return", "throw", "try", "catch", "new",
                        "this", "delete", "typeof", "x", "1e999", ".", "?", ":", "@", "@if", "@end", "/*", "*/", "\\",
                        "\n", "with", "eval('", "arguments", "switch", "case", "break", "continue", "debugger", "@*/"};

} // namespace

// The fixed seed makes every run mutate the same way. Each of the 1500 iterations takes seed i % 6
// and applies 1 to 4 edits: remove 1 to 5 characters, insert a token, truncate, or copy up to 8
// characters from elsewhere in the text.
TEST(JScriptFuzz, MutatedScriptsFailCleanly)
{
    std::mt19937 rng(20261213);
    QElapsedTimer total;
    total.start();
    int compiled = 0;
    for (int i = 0; i < 1500; ++i) {
        QString s = QString::fromUtf8(seeds[i % std::size(seeds)]);
        int edits = 1 + int(rng() % 4);
        // The empty-string check stops the edits before s.size() becomes 0, which would make the
        // modulo below a division by zero.
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            int at = int(rng() % uint32_t(s.size()));
            switch (rng() % 4) {
            case 0: s.remove(at, 1 + int(rng() % 5)); break;
            case 1: s.insert(at, QString::fromUtf8(tokens[rng() % std::size(tokens)])); break;
            case 2: s.truncate(at); break;
            default: s.insert(at, s.mid(int(rng() % uint32_t(s.size())), 8)); break;
            }
        }
        auto engine = createJScriptEngine();
        Ref<Output> out(new Output);
        engine->addNamedItem("Out", Ref<Dispatch>(out.get()));
        // A mutation may well produce an endless loop: stop any script after a while.
        struct Stopper : DebugListener {
            QElapsedTimer t;
            DebugController* ctl = nullptr;
            ResumeAction onBreak(const BreakInfo&) override { return ResumeAction::Continue; }
            void onDocumentAdded(Document*) override {}
        };
        try {
            // A compile error leaves the inner block here and goes to the outer catch. Only
            // scripts that compile are counted and actually run.
            Document* d = engine->addScript(s, "fuzz.js", "");
            ++compiled;
            std::atomic<bool> done{false};
            // The watchdog polls done and, if the script is still running after 300 ms, asks the
            // engine's debug controller to stop it. The inner catch accepts ScriptAbort as well as
            // ScriptError.
            std::thread watchdog([&] {
                QElapsedTimer t;
                t.start();
                while (!done && t.elapsed() < 300)
                    std::this_thread::yield();
                if (!done)
                    engine->debugController().requestStop();
            });
            try {
                engine->run(d);
            } catch (const ScriptError&) {
            } catch (const ScriptAbort&) {
            }
            // done must be set before the join; otherwise the watchdog keeps spinning until 300 ms
            // have passed and then stops an engine that has already finished.
            done = true;
            watchdog.join();
        } catch (const ScriptError& e) {
            EXPECT_TRUE(e.compileError);
            EXPECT_FALSE(e.description.isEmpty());
        }
    }
    // At least 50 of the 1500 mutants must compile, so the runtime path is exercised and not only
    // the parser.
    EXPECT_GT(compiled, 50);
}

// 100000 repetitions of each opening unit must make addScript throw ScriptError rather than
// exhaust the native stack.
TEST(JScriptFuzz, DeeplyNestedSourceIsAnErrorNotACrash)
{
    for (const char* unit : {"(", "[", "{", "-", "!", "function(){", "a?b:"}) {
        QString s;
        for (int i = 0; i < 100000; ++i)
            s += QString::fromUtf8(unit);
        auto engine = createJScriptEngine();
        EXPECT_THROW(engine->addScript(s, "deep.js", ""), ScriptError) << unit;
    }
}

// Backtracking-heavy patterns are run on 30 'a' or 32 'x' characters. Each must end in an error
// the script can catch: the first reports 5017 in its low 16 bits, and the whole run must finish
// within 20 seconds.
TEST(JScriptFuzz, CatastrophicRegularExpressionsStopWithAnError)
{
    auto engine = createJScriptEngine();
    Ref<Output> out(new Output);
    engine->addNamedItem("Out", Ref<Dispatch>(out.get()));
    QElapsedTimer t;
    t.start();
    engine->run(engine->addScript(
        "var s = ''; for (var i = 0; i < 30; i++) s += 'a';\n"
        "try { /(a+)+b/.test(s); Out.Write('matched?'); } catch (e) { Out.Write(e.number & 0xFFFF); }\n"
        "try { s.replace(/(a|aa)+c/g, 'x'); } catch (e) { Out.Write('replace stopped'); }\n"
        "try { new RegExp('(x+x+)+y').exec('xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'); } catch (e) { Out.Write('exec stopped'); }\n",
        "re.js", ""));
    EXPECT_EQ(out->lines, (QStringList{"5017", "replace stopped", "exec stopped"}));
    EXPECT_LT(t.elapsed(), 20000);
}
