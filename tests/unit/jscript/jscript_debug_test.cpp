// The debug hook of the JScript engine, driven through the engine API as a debug server does.
#include "jstest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

using namespace jstest;

namespace {

// Every test gets a fresh engine with an Output object registered as Out, so the script's
// Out.Write calls collect in out->lines. The Recorder listens on the debug controller, records
// each break and decides how to resume through its onStop callback.
class JScriptDebug : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = createJScriptEngine();
        out = Ref<Output>(new Output);
        engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(out.get()));
        rec.engine = engine.get();
        // rec is declared after engine, so it is destroyed first and never holds a pointer to a
        // destroyed engine.
        engine->debugController().setListener(&rec);
    }
    Document* load(const QString& text) { return engine->addScript(text, QStringLiteral("test.js"), QString()); }

    std::unique_ptr<ScriptEngine> engine;
    Ref<Output> out;
    Recorder rec;
};

// The numbers in the comments are the one-based lines that statementOnLine and rec.lines() use.
const char* program =
    "var total = 0;\n"                                  // 1
    "function add(a, b) {\n"                            // 2
    "    var sum = a + b;\n"                            // 3
    "    return sum;\n"                                 // 4
    "}\n"                                               // 5
    "function twice(x) {\n"                             // 6
    "    var r = add(x, x);\n"                          // 7
    "    return r;\n"                                   // 8
    "}\n"                                               // 9
    "total = twice(2);\n"                               // 10
    "Out.Write(total);\n";                              // 11

} // namespace

TEST_F(JScriptDebug, StatementsKnowTheirExactRanges)
{
    // Simple statements are listed whole. For if and for, only the header up to the closing
    // parenthesis is listed, so the body statement appears separately.
    Document* d = load("var a = 1; if (a) {\n  a++;\n}\nfor (var i = 0; i < 2; i++) a += i;");
    QStringList texts;
    for (Statement* s : d->statementsStartingIn(0, uint32_t(d->text().size())))
        texts << d->text().mid(s->start, s->length);
    EXPECT_EQ(texts, (QStringList{"var a = 1;", "if (a)", "a++;", "for (var i = 0; i < 2; i++)", "a += i;"}));
    // Only those starting in the range
    auto line2 = d->statementsStartingIn(d->lineStart(1), d->lineStart(2) - d->lineStart(1));
    ASSERT_EQ(line2.size(), 1u);
    EXPECT_EQ(d->text().mid(line2[0]->start, line2[0]->length), "a++;");
}

TEST_F(JScriptDebug, BreakpointStopsWithFramesAndLocals)
{
    Document* d = load(program);
    engine->debugController().setBreakpoint(statementOnLine(d, 4), BreakpointState::Enabled);
    QStringList descriptions;
    QString sumValue, aType, outerR;
    rec.onStop = [&](const BreakInfo& info, Recorder&) {
        EXPECT_EQ(info.reason, BreakReason::Breakpoint);
        auto frames = engine->frames();
        for (auto& f : frames)
            descriptions << f->description() + "/" + f->language();
        auto locals = frames[0]->locals();
        sumValue = member(locals, "sum")->value();
        aType = member(locals, "a")->type();
        EXPECT_EQ(member(locals, "arguments")->type(), "Object");
        outerR = member(frames[1]->locals(), "r")->value();
        EXPECT_EQ(frames[0]->statement(), info.statement);
        return ResumeAction::Continue;
    };
    engine->run(d);
    // Frames are listed innermost first, and the outermost is the global code.
    EXPECT_EQ(descriptions, (QStringList{"add/JScript", "twice/JScript", "Global code/JScript"}));
    EXPECT_EQ(sumValue, "4");
    EXPECT_EQ(aType, "Number");
    EXPECT_EQ(outerR, "undefined");
    EXPECT_EQ(out->lines, QStringList{"4"});
}

TEST_F(JScriptDebug, StepsIntoOverAndOut)
{
    Document* d = load(program);
    engine->debugController().setBreakpoint(statementOnLine(d, 10), BreakpointState::Enabled);
    std::vector<ResumeAction> actions = {ResumeAction::StepInto, ResumeAction::StepInto, ResumeAction::StepOver,
                                         ResumeAction::StepOut, ResumeAction::StepOver, ResumeAction::Continue};
    size_t next = 0;
    // Each stop takes the next action in the list, and once the list is used up the script simply
    // continues.
    rec.onStop = [&](const BreakInfo&, Recorder&) { return next < actions.size() ? actions[next++] : ResumeAction::Continue; };
    engine->run(d);
    // 10 -> into twice (7) -> into add (3) -> over (4) -> out: back in twice on the line of
    // the call (7), before the rest of it runs -> over to the next statement (8)
    EXPECT_EQ(rec.lines(), (QStringList{"10", "7", "3", "4", "7", "8"}));
}

TEST_F(JScriptDebug, StepOverAFunctionCallStaysInTheFrame)
{
    Document* d = load(program);
    engine->debugController().setBreakpoint(statementOnLine(d, 7), BreakpointState::Enabled);
    rec.onStop = [&](const BreakInfo&, Recorder& r) {
        return r.breaks.size() < 3 ? ResumeAction::StepOver : ResumeAction::Continue;
    };
    engine->run(d);
    EXPECT_EQ(rec.lines(), (QStringList{"7", "8", "11"}));
}

TEST_F(JScriptDebug, StepsThroughClosuresAndFinally)
{
    Document* d = load(
        "function counter() {\n"          // 1
        "    var n = 0;\n"                // 2
        "    return function () {\n"      // 3
        "        n++;\n"                  // 4
        "        return n;\n"             // 5
        "    };\n"                        // 6
        "}\n"                             // 7
        "var c = counter();\n"            // 8
        "try {\n"                         // 9
        "    c();\n"                      // 10
        "} finally {\n"                   // 11
        "    Out.Write(c());\n"           // 12
        "}\n");                           // 13
    engine->debugController().setBreakpoint(statementOnLine(d, 10), BreakpointState::Enabled);
    QString closureN, frame0;
    rec.onStop = [&](const BreakInfo&, Recorder& r) {
        if (r.breaks.size() == 2) {
            auto frames = engine->frames();
            frame0 = frames[0]->description();
            closureN = member(frames[0]->locals(), "n")->value();
        }
        return r.breaks.size() < 5 ? ResumeAction::StepInto : ResumeAction::Continue;
    };
    engine->run(d);
    EXPECT_EQ(rec.lines(), (QStringList{"10", "4", "5", "12", "4"}));
    EXPECT_EQ(frame0, "anonymous function");
    EXPECT_EQ(closureN, "0");
    EXPECT_EQ(out->lines, QStringList{"2"});
}

TEST_F(JScriptDebug, MembersCarryFullNames)
{
    Document* d = load(
        "var obj = {a: 1, \"odd key\": 'x', inner: {deep: true}};\n"
        "var arr = [10, 20, 30];\n"
        "function f() {}\n"
        "debugger;\n");
    std::map<QString, QString> full;
    std::map<QString, QString> types;
    rec.onStop = [&](const BreakInfo& info, Recorder&) {
        // The debugger statement stops with the language-initiated reason, and no breakpoint is
        // needed.
        EXPECT_EQ(info.reason, BreakReason::LanguageInitiated);
        auto locals = engine->frames()[0]->locals();
        // Walks two levels below the locals without descending into functions, recording each
        // member's full name. Plain names are joined with a dot, keys that are not identifiers use
        // brackets and quotes, and array indexes use brackets.
        std::function<void(const Ref<DebugProperty>&, int)> walk = [&](const Ref<DebugProperty>& p, int depth) {
            for (auto& m : p->members()) {
                full[m->fullName()] = m->value();
                types[m->fullName()] = m->type();
                if (depth < 2 && m->type() != "Function")
                    walk(m, depth + 1);
            }
        };
        walk(locals, 0);
        return ResumeAction::Continue;
    };
    engine->run(d);
    EXPECT_EQ(full["obj.a"], "1");
    EXPECT_EQ(full["obj[\"odd key\"]"], "\"x\"");
    EXPECT_EQ(full["obj.inner.deep"], "true");
    EXPECT_EQ(full["arr[2]"], "30");
    EXPECT_EQ(full["arr.length"], "3");
    EXPECT_EQ(types["arr"], "Array");
    EXPECT_EQ(types["f"], "Function");
    EXPECT_EQ(full["f"], "function f() {...}");
    EXPECT_EQ(types["obj"], "Object");
}

TEST_F(JScriptDebug, EvaluatesInAnOuterFrameWithAndWithoutSideEffects)
{
    Document* d = load(program);
    engine->debugController().setBreakpoint(statementOnLine(d, 4), BreakpointState::Enabled);
    QString inner, outer, refused, refusedCall, assigned, error;
    bool refusedIsError = false;
    rec.onStop = [&](const BreakInfo&, Recorder&) {
        auto frames = engine->frames();
        // With 0 the expression may assign, so sum = 40 changes the local. With 4, both the
        // assignment and the call are refused, and the result is marked as an error whose text
        // says they are not allowed.
        inner = frames[0]->evaluate("sum * 10", 0)->value();
        // frames[1] is twice, where x is 2, so x + 100 gives 102. In the inner frame sum is 4, so
        // sum * 10 gives 40.
        outer = frames[1]->evaluate("x + 100", 0)->value();
        auto r = frames[0]->evaluate("sum = 99", 4);
        refused = r->value();
        refusedIsError = r->isError();
        refusedCall = frames[0]->evaluate("add(1, 2)", 4)->value();
        assigned = frames[0]->evaluate("sum = 40", 0)->value();
        // An error in the expression comes back as the result's value text instead of being
        // thrown.
        error = frames[0]->evaluate("nosuch + 1", 0)->value();
        return ResumeAction::Continue;
    };
    engine->run(d);
    EXPECT_EQ(inner, "40");
    EXPECT_EQ(outer, "102");
    EXPECT_TRUE(refusedIsError);
    EXPECT_TRUE(refused.contains("not allowed")) << refused.toStdString();
    EXPECT_TRUE(refusedCall.contains("not allowed")) << refusedCall.toStdString();
    EXPECT_EQ(assigned, "40");
    EXPECT_EQ(error, "'nosuch' is undefined");
    // The assignment changed what the function returned.
    EXPECT_EQ(out->lines, QStringList{"40"});
}

TEST_F(JScriptDebug, AbortsAnEndlessLoopInsideAnEvaluation)
{
    Document* d = load("var x = 1;\ndebugger;\nOut.Write('done');\n");
    QString result;
    qint64 elapsed = 0;
    rec.onStop = [&](const BreakInfo&, Recorder&) {
        std::atomic<bool> finished{false};
        // The aborter gives the loop up to 200 ms and then calls abortEvaluation from another
        // thread. finished lets it stop waiting early if evaluate has already returned. Only the
        // evaluation ends: the run goes on and writes done.
        std::thread aborter([&] {
            QElapsedTimer t;
            t.start();
            while (!finished && t.elapsed() < 200)
                std::this_thread::yield();
            engine->debugController().abortEvaluation();
        });
        QElapsedTimer t;
        t.start();
        result = engine->frames()[0]->evaluate("while (true) { x++; }", 0)->value();
        elapsed = t.elapsed();
        finished = true;
        aborter.join();
        return ResumeAction::Continue;
    };
    engine->run(d);
    EXPECT_EQ(result, "Evaluation aborted");
    EXPECT_LT(elapsed, 10000);
    EXPECT_EQ(out->lines, QStringList{"done"});
}

TEST_F(JScriptDebug, UncaughtErrorsBreakWithTheirDescriptionCaughtOnesDoNot)
{
    Document* d = load(
        "try { missing1; } catch (e) { Out.Write('caught'); }\n"
        "function f() { return missing2; }\n"
        "f();\n");
    EXPECT_THROW(engine->run(d), ScriptError);
    ASSERT_EQ(rec.breaks.size(), 1u);
    EXPECT_EQ(rec.breaks[0].reason, BreakReason::Error);
    EXPECT_EQ(rec.breaks[0].error, "'missing2' is undefined");
    EXPECT_EQ(rec.breaks[0].line, 2);
    EXPECT_EQ(rec.breaks[0].depth, 2);
    EXPECT_EQ(out->lines, QStringList{"caught"});
}

TEST_F(JScriptDebug, AbortFromABreakEndsTheScript)
{
    Document* d = load("Out.Write(1);\ndebugger;\nOut.Write(2);\n");
    // Aborting from the stop ends run with ScriptAbort, so the statement after debugger never
    // writes.
    rec.onStop = [](const BreakInfo&, Recorder&) { return ResumeAction::Abort; };
    EXPECT_THROW(engine->run(d), ScriptAbort);
    EXPECT_EQ(out->lines, QStringList{"1"});
}

TEST_F(JScriptDebug, CauseBreakStopsAnEndlessLoop)
{
    Document* d = load("var n = 0;\nwhile (true) {\n  n++;\n}\n");
    // causeBreak is called from another thread while the loop is running, and the resulting stop
    // carries the DebuggerHalt reason.
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine->debugController().causeBreak();
    });
    QString n;
    rec.onStop = [&](const BreakInfo& info, Recorder&) {
        EXPECT_EQ(info.reason, BreakReason::DebuggerHalt);
        // Evaluating n > 0 at the stop shows that the loop had run before the break arrived.
        n = engine->frames()[0]->evaluate("n > 0", 4)->value();
        return ResumeAction::Abort;
    };
    EXPECT_THROW(engine->run(d), ScriptAbort);
    breaker.join();
    EXPECT_EQ(n, "true");
}

TEST_F(JScriptDebug, EvalCodeBecomesANewDocument)
{
    // The eval code and the Function constructor body each become a new document, named in order
    // of creation after the loaded script, so documents() holds three. The eval text contains two
    // statements.
    Document* d = load("eval('var q = 1;\\nOut.Write(q);');\nnew Function('return 2')();\n");
    engine->run(d);
    EXPECT_EQ(rec.documentsAdded, (std::vector<QString>{"JScript block 1", "JScript block 2"}));
    auto docs = engine->documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[1]->name(), "JScript block 1");
    EXPECT_EQ(docs[1]->statements().size(), 2u);
}
