// Code compiled while a script runs (Execute, eval, a debugger's evaluation) is freed once
// nothing can reach it, and kept while something can: a procedure, class or function it
// declared, a debugger that was told of its document, an error that names its place.

#include "script/runtime/scriptengine.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace orval::script;

namespace {

class Out : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Out"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        lines << (args.empty() ? QString() : args[0].toString());
        return Variant();
    }
    QStringList lines;
};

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

struct Host {
    explicit Host(bool jscript) : engine(jscript ? createJScriptEngine() : createVBScriptEngine())
    {
        engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(out.get()));
    }
    ScriptError run(const QString& text)
    {
        try {
            engine->run(engine->addScript(text, QStringLiteral("main"), QString()));
        } catch (const ScriptError& e) {
            return e;
        }
        return ScriptError();
    }
    size_t documents() const { return engine->documents().size(); }
    Ref<Out> out{new Out};
    std::unique_ptr<ScriptEngine> engine;
};

TEST(RuntimeCode, CodeThatDeclaresNothingIsFreedAfterItRuns)
{
    Host vbs(false);
    EXPECT_EQ(vbs.run(QStringLiteral("Sub S\n  Execute \"y = y + 1\"\nEnd Sub\n"
                                     "For i = 1 To 500\n  Execute \"x = \" & i\n  ExecuteGlobal \"z = x\"\n  S\nNext\n"
                                     "Out.Put x & \" \" & y & \" \" & z")).number, 0);
    EXPECT_EQ(vbs.out->lines, QStringList{QStringLiteral("500 500 500")});
    EXPECT_EQ(vbs.documents(), 1u);

    Host js(true);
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
    EXPECT_EQ(vbs.documents(), 3u);

    Host js(true);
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
    EXPECT_EQ(e.document->text().mid(e.document->lineStart(e.line), 9), QStringLiteral("z = 1 / 0"));

    Host js(true);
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

} // namespace
