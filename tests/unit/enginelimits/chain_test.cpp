// Long chains the grammar accepts (1+1+..., f()()..., a.b.c..., a["b"]...) must end in "Out of
// stack space", never in a crash: when compiled, when run on a short stack, when evaluated
// by a debugger in a stopped script.

#include "script/runtime/scriptengine.h"

#include <QStringList>

#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using namespace orval::script;

namespace {

// Standard output and error text both go into out; readLine reports no input.
class Site : public ScriptSite {
public:
    void writeOut(const QString& text) override { out += text; }
    void writeErr(const QString& text) override { out += text; }
    bool readLine(QString&) override { return false; }
    QString out;
};

// `Out.Put(x)` records the text of x.
class Out : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Out"); }
    // The member name is ignored, so any call records its first argument's text, or an empty line
    // when there is none.
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        lines << (args.empty() ? QString() : args[0].toString());
        return Variant();
    }
    QStringList lines;
};

// Runs fn at each break, then always lets the script continue.
class OnBreak : public DebugListener {
public:
    std::function<void()> fn;
    ResumeAction onBreak(const BreakInfo&) override
    {
        if (fn)
            fn();
        return ResumeAction::Continue;
    }
    void onDocumentAdded(Document*) override {}
};

struct Host {
    explicit Host(bool jscript) : engine(jscript ? createJScriptEngine() : createVBScriptEngine())
    {
        // Site and Out are set before any script is added. The engine is declared last, so it is
        // destroyed before site and out, which it refers to.
        engine->setSite(&site);
        engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(out.get()));
    }
    // Compiles and runs; the error that ended the script, or number 0.
    ScriptError run(const QString& text)
    {
        try {
            engine->run(engine->addScript(text, QStringLiteral("chain"), QString()));
        } catch (const ScriptError& e) {
            return e;
        }
        return ScriptError();
    }
    Site site;
    Ref<Out> out{new Out};
    std::unique_ptr<ScriptEngine> engine;
};

QString repeat(const QString& s, int n)
{
    QString r;
    // Reserving avoids regrowth over 40000 appends; n of 0 yields an empty string.
    r.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const QString kStackError = QStringLiteral("Out of stack space");

// prefix defines the chain's head, link is repeated, and suffix prints one line only if the whole
// chain ran.
struct Chain {
    const char* name;
    bool jscript;
    QString prefix, link, suffix;
};

// The head of each chain is defined so that a short chain runs.
const Chain kChains[] = {
    {"VBScript +", false, "x = 1", "+1", "\nOut.Put x"},
    {"VBScript &", false, "x = 1", " & 1", "\nOut.Put Len(x)"},
    {"VBScript And", false, "x = True", " And True", "\nOut.Put x"},
    {"VBScript call", false,
     "Class K\nPublic Default Function Item(i)\nSet Item = Me\nEnd Function\nEnd Class\nSet k1 = New K\nSet x = k1", "(1)",
     "\nOut.Put TypeName(x)"},
    {"VBScript member", false, "Class K\nPublic o\nEnd Class\nSet k1 = New K\nSet k1.o = k1\nSet x = k1", ".o", "\nOut.Put TypeName(x)"},
    {"VBScript indexed member", false,
     "Class K\nPublic Default Function Item(i)\nSet Item = Me\nEnd Function\nEnd Class\nSet k1 = New K\nSet x = k1", ".Item(1)",
     "\nOut.Put TypeName(x)"},
    {"JScript +", true, "var x = 1", "+1", ";\nOut.Put(x);"},
    {"JScript &&", true, "var x = 1", "&&1", ";\nOut.Put(x);"},
    {"JScript call", true, "function f() { return f; }\nvar x = f", "()", ";\nOut.Put(typeof x);"},
    {"JScript member", true, "var o = {}; o.o = o;\nvar x = o", ".o", ";\nOut.Put(typeof x);"},
    {"JScript index", true, "var o = {}; o.o = o;\nvar x = o", "[\"o\"]", ";\nOut.Put(typeof x);"},
    {"JScript new", true, "function F() { return F; }\nvar x = new F", "()", ";\nOut.Put(typeof x);"},
};

TEST(EngineChains, LongChainsAreRefusedWithOutOfStackSpace)
{
    for (const Chain& c : kChains) {
        SCOPED_TRACE(c.name);
        Host h(c.jscript);
        // 40000 links must give error 28 with the stack message. The empty output shows the suffix
        // never ran.
        ScriptError e = h.run(c.prefix + repeat(c.link, 40000) + c.suffix);
        EXPECT_EQ(e.number, 28);
        EXPECT_EQ(e.description, kStackError);
        EXPECT_TRUE(h.out->lines.isEmpty());
    }
}

TEST(EngineChains, ChainsOfSomeHundredLinksStillRun)
{
    for (const Chain& c : kChains) {
        SCOPED_TRACE(c.name);
        Host h(c.jscript);
        // 400 links must run cleanly and print exactly once.
        ScriptError e = h.run(c.prefix + repeat(c.link, 400) + c.suffix);
        EXPECT_EQ(e.number, 0) << e.description.toStdString();
        EXPECT_EQ(h.out->lines.size(), 1);
    }
    Host js(true);
    // One plus 500 "+1" links must print 501 in both languages.
    js.run(QStringLiteral("Out.Put(1") + repeat(QStringLiteral("+1"), 500) + QStringLiteral(");"));
    Host vbs(false);
    vbs.run(QStringLiteral("Out.Put 1") + repeat(QStringLiteral("+1"), 500));
    EXPECT_EQ(js.out->lines, QStringList{QStringLiteral("501")});
    EXPECT_EQ(vbs.out->lines, QStringList{QStringLiteral("501")});
}

TEST(EngineChains, CodeCompiledAtRunTimeIsRefusedToo)
{
    Host vbs(false);
    // Space(99999) with each blank replaced by "1+", then a final "1", gives 100000 ones for Eval.
    // Execute gets "y = 1" with 40000 "+1". On Error Resume Next catches both, so the script
    // itself ends with number 0.
    ScriptError e = vbs.run(QStringLiteral("On Error Resume Next\nx = Eval(Replace(Space(99999), \" \", \"1+\") & \"1\")\n"
                                           "Out.Put Err.Number & \" \" & Err.Description\n"
                                           "Err.Clear\nExecute \"y = 1\" & Replace(Space(40000), \" \", \"+1\")\n"
                                           "Out.Put Err.Number & \" \" & Err.Description"));
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(vbs.out->lines, (QStringList{QStringLiteral("28 Out of stack space"), QStringLiteral("28 Out of stack space")}));

    Host js(true);
    // new Array(40001).join('()') yields 40000 "()". The number is masked to its low 16 bits,
    // where 28 is expected. new Function must fail while compiling, before any call.
    e = js.run(QStringLiteral("var t = 'f' + new Array(40001).join('()');\n"
                              "function f() { return f; }\n"
                              "try { eval(t); } catch (x) { Out.Put((x.number & 0xFFFF) + ' ' + x.description); }\n"
                              "try { new Function('return ' + t); } catch (x) { Out.Put((x.number & 0xFFFF) + ' ' + x.description); }"));
    EXPECT_EQ(e.number, 0);
    EXPECT_EQ(js.out->lines, (QStringList{QStringLiteral("28 Out of stack space"), QStringLiteral("28 Out of stack space")}));
}

// Recursion down to the end of a short stack, evaluating a tall (but accepted) chain at
// every level: the chain's own recursion must be caught as well as the calls.
TEST(EngineChains, TallExpressionsAtTheEndOfAShortStackRaiseAnError)
{
    struct Case {
        bool jscript;
        QString script;
    };
    // JScript's tall function holds g with 989 "()" (Array(990).join). VBScript's tall holds 991
    // ones. n > 10 shows several levels ran before the stack ran out.
    const Case cases[] = {
        {true, QStringLiteral("function g() { return g; }\n"
                              "var tall = new Function('return g' + new Array(990).join('()') + ';');\n"
                              "var n = 0;\n"
                              "function r() { n++; tall(); r(); }\n"
                              "try { r(); } catch (e) { Out.Put(e.description); }\nOut.Put(n > 10);")},
        {false, QStringLiteral("Dim n, tall\ntall = \"1\" & Replace(Space(990), \" \", \"+1\")\n"
                               "Sub R()\n  n = n + 1\n  Dim v\n  v = Eval(tall)\n  R\nEnd Sub\n"
                               "On Error Resume Next\nR\nOut.Put Err.Description\nOut.Put n > 10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jscript ? "JScript" : "VBScript");
        Host h(c.jscript);
        ScriptError e;
        // Runs on a thread with a 512 KB stack, which must be set before start. wait() joins
        // before e and h are read.
        QThread* t = QThread::create([&] { e = h.run(c.script); });
        t->setStackSize(512 * 1024);
        t->start();
        ASSERT_TRUE(t->wait());
        delete t;
        // Number 0 because each script catches the stack error itself and prints its description.
        EXPECT_EQ(e.number, 0) << e.description.toStdString();
        ASSERT_EQ(h.out->lines.size(), 2);
        EXPECT_EQ(h.out->lines[0], kStackError);
        EXPECT_EQ(h.out->lines[1].toLower(), QStringLiteral("true"));
    }
}

TEST(EngineChains, DebuggerEvaluationOfALongChainReportsAnError)
{
    struct Case {
        bool jscript;
        QString script, chain, shortChain, shortValue;
    };
    const Case cases[] = {
        {true, QStringLiteral("function f() { return f; }\ndebugger;\nOut.Put('after');"),
         QStringLiteral("f") + repeat(QStringLiteral("()"), 40000), QStringLiteral("1") + repeat(QStringLiteral("+1"), 300),
         QStringLiteral("301")},
        {false, QStringLiteral("Stop\nOut.Put \"after\""), QStringLiteral("1") + repeat(QStringLiteral("+1"), 40000),
         QStringLiteral("1") + repeat(QStringLiteral("+1"), 300), QStringLiteral("301")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jscript ? "JScript" : "VBScript");
        Host h(c.jscript);
        OnBreak listener;
        QString longResult, shortResult;
        bool longIsError = false;
        listener.fn = [&] {
            auto frames = h.engine->frames();
            ASSERT_FALSE(frames.empty());
            // The long chain must come back as an error property holding the stack message. The
            // next evaluation in the same frame must still work: 300 "+1" after "1" gives 301.
            Ref<DebugProperty> p = frames[0]->evaluate(c.chain, 0);
            longIsError = p->isError();
            longResult = p->value();
            shortResult = frames[0]->evaluate(c.shortChain, 0)->value();
        };
        // The listener is set only around the run and cleared before it goes out of scope at the
        // end of the loop body.
        h.engine->debugController().setListener(&listener);
        ScriptError e = h.run(c.script);
        h.engine->debugController().setListener(nullptr);
        EXPECT_EQ(e.number, 0) << e.description.toStdString();
        EXPECT_TRUE(longIsError);
        EXPECT_EQ(longResult, kStackError);
        EXPECT_EQ(shortResult, c.shortValue);
        // The script went on after the break and printed once.
        EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("after")});
    }
}

} // namespace

namespace {

// A host object that holds the next one, like a dictionary holding a dictionary.
class Link : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Link"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>&) override { return Variant(); }
    Ref<Dispatch> next;
};

// Builds 200000-deep chains: nested objects, nested arrays and closures in script, then Link
// objects on the host side. All are dropped on a 512 KB stack. Both output lines appear only if
// every release cascade finished.
TEST(EngineChains, LongChainsOfObjectsAreFreedWithoutRecursion)
{
    Host js(true);
    ScriptError e;
    QThread* t = QThread::create([&] {
        e = js.run(QStringLiteral("var h = null, a = [], f = null;\n"
                                  "for (var i = 0; i < 200000; i++) { h = {n: h}; a = [a]; f = (function (g) { return function () { return g; }; })(f); }\n"
                                  "h = null; a = null; f = null;\nOut.Put('freed');"));
        Ref<Dispatch> head;
        for (int i = 0; i < 200000; ++i) {
            Ref<Link> l(new Link);
            l->next = head;
            head = l;
        }
        // Drops the only reference to the newest Link, which in turn holds all the others.
        head = nullptr;
        js.out->lines << QStringLiteral("host objects freed");
    });
    t->setStackSize(512 * 1024);
    t->start();
    ASSERT_TRUE(t->wait());
    delete t;
    EXPECT_EQ(e.number, 0) << e.description.toStdString();
    EXPECT_EQ(js.out->lines, (QStringList{QStringLiteral("freed"), QStringLiteral("host objects freed")}));
}

} // namespace
