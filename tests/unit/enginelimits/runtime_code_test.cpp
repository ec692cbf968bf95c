// Code compiled while a script runs (Execute, eval, a debugger's evaluation) is freed once
// nothing can reach it, and kept while something can: a procedure, class or function it
// declared, a debugger that was told of its document, an error that names its place.

#include "RunTimeCodeHost.h"
#include "script/runtime/scriptengine.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace orval::script;
using namespace runtimecodetest;

namespace {

// Runs onStop at each break and counts each document the engine reports to it.
class Listener : public DebugListener {
public:
    std::function<void()> onStop;
    int added = 0;
    ResumeAction onBreak(const BreakInfo&) override
    {
        if (onStop)
            onStop();
        return ResumeAction::Continue;
    }
    void onDocumentAdded(Document*) override { ++added; }
};

// Keeps the last value it was given, as an object that outlives the engine would.
class Holder : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Holder"); }
    // Each Put replaces what was kept, so only the last value stays held.
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        if (!args.empty())
            kept = args[0];
        return Variant();
    }
    Variant kept;
};

TEST(RuntimeCode, CodeThatDeclaresNothingIsFreedAfterItRuns)
{
    Host vbs(false);
    // Execute, ExecuteGlobal and an Execute inside S each run 500 times. None of them declares
    // anything, so only the main script's document remains.
    EXPECT_EQ(vbs.run(QStringLiteral("Sub S\n  Execute \"y = y + 1\"\nEnd Sub\n"
                                     "For i = 1 To 500\n  Execute \"x = \" & i\n  ExecuteGlobal \"z = x\"\n  S\nNext\n"
                                     "Out.Put x & \" \" & y & \" \" & z")).number, 0);
    EXPECT_EQ(vbs.out->lines, QStringList{QStringLiteral("500 500 500")});
    EXPECT_EQ(vbs.documents(), 1u);

    Host js(true);
    // x ends at 499 + 1. f(1) adds 2 per round, giving 1000. The indirect eval sets global g, last
    // to 499. The 50 syntax errors are thrown and caught without leaving documents behind.
    EXPECT_EQ(js.run(QStringLiteral("var x = 0, o = {n: 0};\n"
                                    "function f(k) { return eval('k * 2'); }\n"
                                    "for (var i = 0; i < 500; i++) { x = eval('i + 1'); o.n += f(1); (0, eval)('var g = i'); }\n"
                                    "for (var j = 0; j < 50; j++) try { eval('syntax error here'); } catch (e) {}\n"
                                    "Out.Put(x + ' ' + o.n + ' ' + g);")).number, 0);
    EXPECT_EQ(js.out->lines, QStringList{QStringLiteral("500 1000 499")});
    EXPECT_EQ(js.documents(), 1u);
}

TEST(RuntimeCode, CodeThatDeclaresProceduresOrFunctionsStays)
{
    Host vbs(false);
    EXPECT_EQ(vbs.run(QStringLiteral("Execute \"Function Twice(n) : Twice = 2 * n : End Function\"\n"
                                     "ExecuteGlobal \"Class Box : Public V : End Class\"\n"
                                     "Execute \"x = 1\"\n"
                                     "Set b = New Box\nb.V = Twice(21)\nOut.Put b.V")).number, 0);
    EXPECT_EQ(vbs.out->lines, QStringList{QStringLiteral("42")});
    // The script, Twice's code and Box's code remain; the code for "x = 1" is gone.
    EXPECT_EQ(vbs.documents(), 3u);

    Host js(true);
    // Six documents: the script, twice, thrice and the three fs functions. The text for plain is
    // freed. The printed sum is 4 + 6 + 0 + 1 + 2 + 1 = 14.
    EXPECT_EQ(js.run(QStringLiteral("eval('function twice(n) { return 2 * n; }');\n"
                                    "var thrice = eval('(function (n) { return 3 * n; })');\n"
                                    "var fs = [];\n"
                                    "for (var i = 0; i < 3; i++) fs.push(eval('(function () { return ' + i + '; })'));\n"
                                    "eval('var plain = 1');\n"
                                    "Out.Put(twice(2) + thrice(2) + fs[0]() + fs[1]() + fs[2]() + plain);")).number, 0);
    EXPECT_EQ(js.out->lines, QStringList{QStringLiteral("14")});
    EXPECT_EQ(js.documents(), 6u);
}

TEST(RuntimeCode, AnErrorInRunTimeCodeStillNamesItsPlace)
{
    Host vbs(false);
    ScriptError e = vbs.run(QStringLiteral("x = 1\nExecute \"y = 2\" & vbCrLf & \"z = 1 / 0\"\n"));
    EXPECT_EQ(e.number, 11);
    ASSERT_NE(e.document, nullptr);
    // The error is on the second line of the executed text: line counts restart in that document.
    EXPECT_EQ(e.document->text().mid(e.document->lineStart(e.line), 9), QStringLiteral("z = 1 / 0"));

    Host js(true);
    // The JScript "\n" escape becomes a real newline in the evaluated text, so nope() sits on its
    // own line.
    e = js.run(QStringLiteral("var x = 1;\neval('var y = 2;\\nnope();');\n"));
    EXPECT_EQ(e.description, QStringLiteral("'nope' is undefined"));
    ASSERT_NE(e.document, nullptr);
    EXPECT_EQ(e.document->lineText(e.line), QStringLiteral("nope();"));
}

TEST(RuntimeCode, ADebuggerKeepsTheDocumentsItWasToldOf)
{
    for (bool jscript : {false, true}) {
        SCOPED_TRACE(jscript ? "JScript" : "VBScript");
        Host h(jscript);
        Listener listener;
        h.engine->debugController().setListener(&listener);
        const QString script = jscript ? QStringLiteral("for (var i = 0; i < 20; i++) eval('var x = i');\nOut.Put(x);")
                                       : QStringLiteral("For i = 1 To 20\n  Execute \"x = i\"\nNext\nOut.Put x");
        EXPECT_EQ(h.run(script).number, 0);
        h.engine->debugController().setListener(nullptr);
        // All 20 run-time compiles were reported to the listener, and each stays with its text: 20
        // plus the script makes 21.
        EXPECT_EQ(listener.added, 20);
        EXPECT_EQ(h.documents(), 21u);
        for (Document* d : h.engine->documents())
            EXPECT_FALSE(d->text().isEmpty());
    }
}

TEST(RuntimeCode, FunctionsMadeByADebuggerEvaluationOutliveIt)
{
    Host js(true);
    Listener listener;
    listener.onStop = [&] {
        auto frames = js.engine->frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_FALSE(frames[0]->evaluate(QStringLiteral("keep = function () { return 'kept'; }"), 0)->isError());
        // Made a function, then failed: the function must still work.
        EXPECT_TRUE(frames[0]->evaluate(QStringLiteral("keep2 = function () { return 'kept2'; }, nope()"), 0)->isError());
        EXPECT_EQ(frames[0]->evaluate(QStringLiteral("1 + 2"), 0)->value(), QStringLiteral("3"));
    };
    js.engine->debugController().setListener(&listener);
    EXPECT_EQ(js.run(QStringLiteral("var keep, keep2;\ndebugger;\nOut.Put(keep() + ' ' + keep2());")).number, 0);
    js.engine->debugController().setListener(nullptr);
    EXPECT_EQ(js.out->lines, QStringList{QStringLiteral("kept kept2")});
}

TEST(RuntimeCode, FunctionsMadeAtRunTimeTakeTheirCodeWithThemWhenTheyGo)
{
    Host js(true);
    EXPECT_EQ(js.run(QStringLiteral(
                  "var s = 0, f, keep, n = 0;\n"
                  "for (var i = 0; i < 300; i++) {\n"
                  "  f = new Function('a', 'return a + ' + i);\n"
                  "  s += f(1);\n"
                  "  eval('function g() { return ' + i + '; }');\n"
                  // a function made by eval inside a function made by new Function keeps both
                  "  keep = (new Function('return eval(\"(function () { return ' + i + '; })\")'))();\n"
                  "  try { eval('nope(' + i + ')'); } catch (e) { n++; }\n"
                  "  try { new Function('throw new Error(' + i + ')')(); } catch (e) { n++; }\n"
                  "}\n"
                  "Out.Put(s + ' ' + g() + ' ' + keep() + ' ' + n + ' ' + f(1));\n")).number, 0);
    // s sums 1 + i for i from 0 to 299, giving 45150. Two errors are caught per round, 600 in all.
    // f(1) is 1 + 299 = 300.
    EXPECT_EQ(js.out->lines, QStringList{QStringLiteral("45150 299 299 600 300")});
    // The script, the last f, the last g and the two documents behind keep.
    EXPECT_EQ(js.documents(), 5u);
    // Dropping the last holders frees their code. The documents left are the two scripts this host
    // ran.
    EXPECT_EQ(js.run(QStringLiteral("f = null; g = null; keep = null;")).number, 0);
    EXPECT_EQ(js.documents(), 2u); // the two scripts
}

TEST(RuntimeCode, AnErrorThrownInAFunctionThatIsGoneStillNamesItsPlace)
{
    Host js(true);
    // The function is a temporary that is released while the exception unwinds.
    ScriptError e = js.run(QStringLiteral("var x = 1;\nnew Function('var y = 2;\\nnope();')();\n"));
    EXPECT_EQ(e.description, QStringLiteral("'nope' is undefined"));
    ASSERT_NE(e.document, nullptr);
    EXPECT_EQ(e.document->lineText(e.line), QStringLiteral("nope();"));
}

TEST(RuntimeCode, AFunctionHeldOutsideOutlivesItsEngine)
{
    Ref<Holder> holder(new Holder);
    {
        Host js(true);
        js.engine->addNamedItem(QStringLiteral("Holder"), Ref<Dispatch>(holder.get()));
        // The second Put replaces the first, so only the eval-made function is held when the
        // engine goes away at the end of the block.
        EXPECT_EQ(js.run(QStringLiteral("Holder.Put(new Function('return 1;'));\n"
                                        "Holder.Put(eval('(function () { return 2; })'));")).number, 0);
        ASSERT_TRUE(holder->kept.isObject());
    }
    // The engine is gone; letting go of the function frees its code without touching it.
    holder->kept = Variant();
}

TEST(RuntimeCode, ExecutedCodeWhoseErrorWasHandledIsFreed)
{
    Host vbs(false);
    // Each round handles three errors, so 300 rounds count 900. y and z are assigned before their
    // errors, ending at 300. The ' comment with i makes each inner Execute text differ.
    EXPECT_EQ(vbs.run(QStringLiteral("Sub U(i)\n  Execute \"y = \" & i & \" : x = 1 / 0\"\nEnd Sub\n"
                                     "On Error Resume Next\n"
                                     "For i = 1 To 300\n"
                                     "  ExecuteGlobal \"z = \" & i & \" : Err.Raise 5\"\n"
                                     "  If Err.Number = 5 Then n = n + 1\n"
                                     "  U i\n"
                                     "  If Err.Number = 11 Then n = n + 1\n"
                                     "  Execute \"Execute \"\"Err.Raise 6 ' \" & i & \"\"\"\"\n"
                                     "  If Err.Number = 6 Then n = n + 1\n"
                                     "Next\n"
                                     "Out.Put n & \" \" & y & \" \" & z")).number, 0);
    EXPECT_EQ(vbs.out->lines, QStringList{QStringLiteral("900 300 300")});
    // None of the failed code stays.
    EXPECT_EQ(vbs.documents(), 1u);
}

// Memory, not just the document list: a leak of a few KB per iteration shows as tens of MB.
TEST(RuntimeCode, RunTimeCodeInALoopDoesNotGrowMemory)
{
    const struct {
        bool jscript;
        const char* script;
    } cases[] = {
        {true, "for (var i = 0; i < 20000; i++) { var f = new Function('a', 'return a + ' + i); f(1); }"},
        {true, "for (var i = 0; i < 20000; i++) eval('function g() { return ' + i + '; }');"},
        {true, "for (var i = 0; i < 20000; i++) try { eval('nope(' + i + ')'); } catch (e) {}"},
        {false, "On Error Resume Next\nFor i = 1 To 20000\n  ExecuteGlobal \"z = \" & i & \" : Err.Raise 5\"\nNext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Host h(c.jscript);
        // Memory an earlier case freed would hide this one's growth: give it back first.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const long before = residentKb();
        // residentKb returns -1 when VmRSS cannot be read, so a positive value is required before
        // comparing.
        ASSERT_GT(before, 0);
        EXPECT_EQ(h.run(QString::fromUtf8(c.script)).number, 0);
        const long grown = residentKb() - before;
        // The growth limit is 12 MB (12 * 1024 KB) per case.
        EXPECT_LT(grown, 12 * 1024);
    }
}

} // namespace
