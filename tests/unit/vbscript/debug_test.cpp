// The debug hook of the VBScript engine as a debug server uses it: statements of a text
// range, breakpoints, steps, frames, locals, properties and evaluation in a frame.

#include "vbs_fixture.h"

#include <QMap>
#include <atomic>
#include <thread>

using namespace vbstest;

namespace {

// The numbers in the trailing comments are zero-based script lines, the ones lineStart and
// statementAt take below.
const QString kScript = QStringLiteral(
    "Dim total, arr(2)\n"                                  // 0
    "Class Point\n"                                        // 1
    "  Public X, Y\n"                                      // 2
    "  Private secret\n"                                   // 3
    "  Public Function Sum()\n"                            // 4
    "    Sum = X + Y\n"                                    // 5
    "  End Function\n"                                     // 6
    "End Class\n"                                          // 7
    "Function Twice(n)\n"                                  // 8
    "  Dim r\n"                                            // 9
    "  r = n * 2\n"                                        // 10
    "  Twice = r\n"                                        // 11
    "End Function\n"                                       // 12
    "Set p = New Point : p.X = 1 : p.Y = 2\n"              // 13
    "arr(0) = \"a\" : arr(2) = 3.5\n"                      // 14
    "total = Twice(p.Sum())\n"                             // 15
    "If total > 1 Then total = total + 1 Else total = 0\n" // 16
    "WScript.Echo total\n");                               // 17

TEST(VbsDebugStatements, EveryPartOfALineIsAStatementInTextOrder)
{
    Engine e;
    Document* doc = e.compile(kScript);
    QStringList texts;
    const uint32_t from = doc->lineStart(13), to = doc->lineStart(17);
    for (Statement* s : doc->statementsStartingIn(from, to - from))
        texts << Engine::textOf(s);
    // Colon-separated parts and the Then and Else parts of a one-line If each count as a statement
    // of their own.
    EXPECT_EQ(str(texts.join(u'|')),
              "Set p = New Point|p.X = 1|p.Y = 2|arr(0) = \"a\"|arr(2) = 3.5|total = Twice(p.Sum())|"
              "If total > 1 Then|total = total + 1|total = 0");
    // Back from a position to the statement that holds it.
    const uint32_t inside = doc->lineStart(15) + 10;
    EXPECT_EQ(str(Engine::textOf(doc->statementAt(inside))), "total = Twice(p.Sum())");
    // Block headers and the end of a procedure are places to stop as well.
    EXPECT_EQ(str(Engine::textOf(Engine::statementAt(doc, 12))), "End Function");
}

TEST(VbsDebugBreakpoints, BreakpointStopsWithFramesAndLocals)
{
    Engine e;
    Document* doc = e.compile(kScript);
    e.debug();
    // Twice = r, reached once, when total = Twice(p.Sum()) runs.
    Statement* bp = Engine::statementAt(doc, 11);
    ASSERT_TRUE(bp);
    e.ctl().setBreakpoint(bp, BreakpointState::Enabled);
    int hits = 0;
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        if (info.reason != BreakReason::Breakpoint)
            return ResumeAction::Continue;
        ++hits;
        EXPECT_EQ(info.statement, bp);
        // Frames are innermost first: Twice, then the global code stopped at the calling
        // statement.
        auto frames = e.engine->frames();
        EXPECT_EQ(frames.size(), 2u);
        EXPECT_EQ(str(frames[0]->description()), "Twice");
        EXPECT_EQ(str(frames[0]->language()), "VBScript");
        EXPECT_EQ(frames[0]->statement(), bp);
        EXPECT_EQ(str(frames[1]->description()), "Global code");
        EXPECT_EQ(str(Engine::textOf(frames[1]->statement())), "total = Twice(p.Sum())");

        QMap<QString, QString> locals;
        for (auto& m : frames[0]->locals()->members())
            locals[m->name()] = m->type() + u' ' + m->value(10) + u' ' + m->fullName();
        // n is 3 because p.Sum() returns 1 + 2, r is 6, and the function's own result variable is
        // still Empty before Twice = r runs.
        EXPECT_EQ(str(locals.value(QStringLiteral("n"))), "Integer 3 n");
        EXPECT_EQ(str(locals.value(QStringLiteral("r"))), "Integer 6 r");
        EXPECT_EQ(str(locals.value(QStringLiteral("Twice"))), "Empty Empty Twice");

        // Globals of the outer frame, with members and full names that reach them again.
        QMap<QString, Ref<DebugProperty>> globals;
        for (auto& m : frames[1]->locals()->members())
            globals[m->name()] = m;
        if (!globals.contains(QStringLiteral("arr"))) {
            ADD_FAILURE() << "no arr among the globals";
            return ResumeAction::Continue;
        }
        auto arr = globals[QStringLiteral("arr")];
        // Dim arr(2) gives indices 0 to 2, hence three members; arr(1) was never assigned and is
        // not checked.
        EXPECT_EQ(str(arr->type()), "Variant()");
        EXPECT_TRUE(arr->expandable());
        auto elems = arr->members();
        EXPECT_EQ(elems.size(), 3u);
        EXPECT_EQ(str(elems[0]->fullName() + u'=' + elems[0]->value(10)), "arr(0)=\"a\"");
        EXPECT_EQ(str(elems[2]->fullName() + u'=' + elems[2]->type()), "arr(2)=Double");
        auto p = globals[QStringLiteral("p")];
        EXPECT_EQ(str(p->type()), "Point");
        QStringList fields;
        for (auto& m : p->members())
            fields << m->fullName() + u'=' + m->value(10);
        // The private field is listed along with the public ones, in declaration order.
        EXPECT_EQ(str(fields.join(u',')), "p.X=1,p.Y=2,p.secret=Empty");
        return ResumeAction::Continue;
    };
    e.engine->run(doc);
    EXPECT_EQ(hits, 1);
    // Twice returns 6, and the Then branch adds 1 because 6 > 1.
    EXPECT_EQ(str(e.capture.out), "7\n");

    // A disabled breakpoint does not stop.
    e.ctl().setBreakpoint(bp, BreakpointState::Disabled);
    hits = 0;
    e.engine->run(doc);
    EXPECT_EQ(hits, 0);
}

TEST(VbsDebugSteps, IntoOverAndOutFollowFrameDepth)
{
    Engine e;
    Document* doc = e.compile(kScript);
    e.debug();
    Statement* start = Engine::statementAt(doc, 15);
    e.ctl().setBreakpoint(start, BreakpointState::Enabled);

    // Each stop answers the next action of the plan and records where it stopped.
    std::vector<ResumeAction> plan;
    QStringList seen;
    QStringList totals; // `total` at each stop in global code
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        auto frames = e.engine->frames();
        seen << frames[0]->description() + u':' + Engine::textOf(info.statement);
        // Only stops in global code record total, evaluated in the top frame.
        if (frames.size() == 1)
            totals << frames[0]->evaluate(QStringLiteral("total"), 4)->value(10);
        if (plan.empty())
            return ResumeAction::Continue;
        ResumeAction a = plan.front();
        plan.erase(plan.begin());
        return a;
    };

    // Seven actions for eight stops. The first stop is the breakpoint, each later stop is where
    // the preceding action lands, and the last gets Continue.
    plan = {ResumeAction::StepInto, ResumeAction::StepInto, ResumeAction::StepOut, ResumeAction::StepInto,
            ResumeAction::StepOver, ResumeAction::StepOut, ResumeAction::StepOver};
    e.engine->run(doc);
    EXPECT_EQ(str(seen.join(u'\n')),
              "Global code:total = Twice(p.Sum())\n"
              "Point.Sum:Sum = X + Y\n"      // into the method called first
              "Point.Sum:End Function\n"
              "Global code:total = Twice(p.Sum())\n" // out of Sum: back on the call, Twice still to run
              "Twice:Dim r\n"
              "Twice:r = n * 2\n"
              "Global code:total = Twice(p.Sum())\n" // out of Twice: the assignment still to run
              "Global code:If total > 1 Then");
    // Stepping out stops before the rest of the calling statement: total is assigned after.
    EXPECT_EQ(str(totals.join(u',')), "Empty,Empty,Empty,6");

    // The breakpoint is still set, so this run stops there first. Three StepOvers then pass over
    // the calls, enter the Then branch and skip total = 0.
    seen.clear();
    plan = {ResumeAction::StepOver, ResumeAction::StepOver, ResumeAction::StepOver};
    e.engine->run(doc);
    EXPECT_EQ(str(seen.join(u'\n')),
              "Global code:total = Twice(p.Sum())\n"
              "Global code:If total > 1 Then\n"
              "Global code:total = total + 1\n"
              "Global code:WScript.Echo total");
}

TEST(VbsDebugEvaluate, FrameScopesAssignmentAndRefusals)
{
    Engine e;
    Document* doc = e.compile(kScript);
    e.debug();
    // Stops at Twice = r, where n = 3 and r = 6.
    e.ctl().setBreakpoint(Engine::statementAt(doc, 11), BreakpointState::Enabled);
    QStringList results;
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        if (info.reason != BreakReason::Breakpoint)
            return ResumeAction::Continue;
        auto frames = e.engine->frames();
        // Each result is recorded as its value, prefixed with "error: " when evaluation failed.
        // With flags 4 the calls and the assignment come back refused and with 0 they run, as the
        // expected results show.
        auto eval = [&](int frame, const QString& text, unsigned flags) {
            auto r = frames[size_t(frame)]->evaluate(text, flags);
            results << (r->isError() ? QStringLiteral("error: ") : QString()) + r->value(10);
        };
        // r + n is 6 + 3 = 9; arr(2) * 2 on the next line is 3.5 * 2 = 7.
        eval(0, QStringLiteral("r + n"), 4);               // locals and arguments
        eval(0, QStringLiteral("arr(2) * 2"), 4);          // globals from a procedure
        eval(1, QStringLiteral("p.X & \"-\" & Len(\"abc\")"), 4); // fields and pure built-ins
        eval(1, QStringLiteral("r"), 4);                   // not visible in global code
        eval(0, QStringLiteral("Twice(1)"), 4);            // a user call is refused
        eval(1, QStringLiteral("p.Sum()"), 4);
        eval(0, QStringLiteral("r = 100"), 4);             // so is an assignment
        // r becomes 100 in the Twice frame, so Twice returns 100 and the script later prints 101.
        eval(0, QStringLiteral("r = 100"), 0);             // allowed with side effects
        eval(1, QStringLiteral("arr(0) = \"z\""), 0);      // full name = new value
        eval(1, QStringLiteral("p.Y = 40"), 0);
        eval(0, QStringLiteral("1 +"), 0);                 // bad syntax
        eval(0, QStringLiteral("1 / 0"), 0);
        // "z40" shows that the two assignments above changed the running script's array and
        // object.
        eval(1, QStringLiteral("arr(0) & p.Y"), 4);
        // r is 100 by now, so the comparison yields True.
        eval(0, QStringLiteral("r = 100"), 0x10000);       // a breakpoint condition compares
        return ResumeAction::Continue;
    };
    e.engine->run(doc);
    EXPECT_EQ(str(results.join(u'\n')),
              "9\n7\n\"1-3\"\nerror: Variable is undefined: 'r'\n"
              "error: Evaluation refused: calling 'Twice' could have side effects\n"
              "error: Evaluation refused: calling 'Point.Sum' could have side effects\n"
              "error: Evaluation refused: an assignment is a side effect\n"
              "100\n\"z\"\n40\nerror: Expected expression\nerror: Division by zero\n\"z40\"\nTrue");
    // The assignment to r changed what the function returned.
    EXPECT_EQ(str(e.capture.out), "101\n");
}

TEST(VbsDebugEvaluate, RunawayEvaluationStopsWhenAborted)
{
    Engine e;
    // Stop raises a LanguageInitiated break; Spin never returns on its own.
    Document* doc = e.compile(QStringLiteral("Function Spin()\n  Do : Loop\nEnd Function\nStop\nWScript.Echo \"after\"\n"));
    e.debug();
    QString result;
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        EXPECT_EQ(info.reason, BreakReason::LanguageInitiated);
        std::atomic<bool> done{false};
        // After 100 ms this thread aborts the evaluation spinning in Spin, which then returns an
        // error result.
        std::thread watchdog([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            e.ctl().abortEvaluation();
            done = true;
        });
        auto r = e.engine->frames()[0]->evaluate(QStringLiteral("Spin()"), 0);
        watchdog.join();
        result = r->value(10);
        EXPECT_TRUE(r->isError());
        auto r2 = e.engine->frames()[0]->evaluate(QStringLiteral("Execute(\"Do : Loop\")"), 0);
        (void)r2; // not reached without an abort: guarded below
        return ResumeAction::Continue;
    };
    // The second evaluation needs its own abort: a watchdog for the whole run.
    std::atomic<bool> stop{false};
    // From its seventh pass, about 350 ms in, it calls abortEvaluation every 50 ms until the run
    // ends, for at most 400 passes.
    std::thread second([&] {
        for (int i = 0; i < 400 && !stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (i >= 6)
                e.ctl().abortEvaluation();
        }
    });
    e.engine->run(doc);
    stop = true;
    second.join();
    EXPECT_EQ(str(result), "Evaluation aborted");
    EXPECT_EQ(str(e.capture.out), "after\n"); // the script itself goes on
}

TEST(VbsDebugBreaks, ErrorBreakOnlyWhenNoHandlerAndCauseBreakFromAnotherThread)
{
    Engine e;
    e.debug();
    std::vector<std::pair<BreakReason, QString>> breaks;
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        if (info.reason == BreakReason::Error)
            breaks.emplace_back(info.reason, info.error->source + QStringLiteral(": ") + info.error->description + QStringLiteral(" @") +
                                                 Engine::textOf(info.statement));
        else if (info.reason != BreakReason::Step)
            breaks.emplace_back(info.reason, Engine::textOf(info.statement));
        return ResumeAction::Continue;
    };
    // The division error is handled by On Error Resume Next, so no Error break is reported.
    e.run(QStringLiteral("On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nWScript.Echo \"handled\"\n"));
    EXPECT_TRUE(breaks.empty());
    try {
        e.run(QStringLiteral("Sub Inner\n  y = CLng(\"abc\")\nEnd Sub\nInner\n"));
        FAIL() << "expected an error";
    } catch (const ScriptError& err) {
        EXPECT_EQ(err.number, 13);
        EXPECT_EQ(err.line, 1);
    }
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(str(breaks[0].second), "VBScript runtime error: Type mismatch @y = CLng(\"abc\")");

    // A break requested while an empty loop spins, then Abort ends the script.
    breaks.clear();
    e.listener.onBreakFn = [&](const BreakInfo& info) {
        breaks.emplace_back(info.reason, Engine::textOf(info.statement));
        return ResumeAction::Abort;
    };
    // The break is requested from another thread after 50 ms while the empty loop runs. It lands
    // on Loop, and Abort ends the run with ScriptAbort.
    std::thread requester([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        e.ctl().causeBreak();
    });
    EXPECT_THROW(e.run(QStringLiteral("Do\nLoop\n")), ScriptAbort);
    requester.join();
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].first, BreakReason::DebuggerHalt);
    EXPECT_EQ(str(breaks[0].second), "Loop");
}

TEST(VbsDebugDocuments, ExecuteCompilesANamedBlockAndTellsTheListener)
{
    Engine e;
    e.debug();
    // Execute and ExecuteGlobal each compile a new document named "VBScript block" with a running
    // number and report it to the listener. With the main script, the engine holds three
    // documents. G, defined by ExecuteGlobal, is callable from the main script and prints 5.
    e.run(QStringLiteral("Execute \"WScript.Echo 1 + 1\"\nExecuteGlobal \"Function G : G = 5 : End Function\"\nWScript.Echo G\n"));
    EXPECT_EQ(str(e.capture.out), "2\n5\n");
    ASSERT_EQ(e.listener.added.size(), 2u);
    EXPECT_EQ(str(e.listener.added[0]->name()), "VBScript block 1");
    EXPECT_EQ(str(e.listener.added[1]->name()), "VBScript block 2");
    EXPECT_EQ(e.engine->documents().size(), 3u);
}

} // namespace
