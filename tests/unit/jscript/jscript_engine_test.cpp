// The JScript engine as a host uses it: compile errors, runtime errors, host objects.
#include "jstest.h"

#include "script/runtime/objectfactory.h"

#include <gtest/gtest.h>

using namespace jstest;

namespace {

// Outcome of one script run: the lines written through Out, and, when the run threw a ScriptError,
// that error with failed set to true.
struct RunResult {
    QStringList lines;
    ScriptError error;
    bool failed = false;
};

// Builds a fresh engine for every call, so no globals or host objects carry over between cases,
// and exposes an Output object to the script as the named item Out. The lines are copied after the
// try, so any output written before a runtime error is kept.
RunResult runScript(const QString& text)
{
    auto engine = createJScriptEngine();
    Ref<Output> out(new Output);
    engine->addNamedItem(QStringLiteral("Out"), Ref<Dispatch>(out.get()));
    RunResult r;
    try {
        // addScript sits inside the try because compile errors are thrown there, while runtime
        // errors come from run. Both reach the same catch and are told apart only by
        // error.compileError.
        engine->run(engine->addScript(text, QStringLiteral("t.js"), QString()));
    } catch (const ScriptError& e) {
        r.error = e;
        r.failed = true;
    }
    r.lines = out->lines;
    return r;
}

} // namespace

// Line and column are zero-based. In "if (x {}", column 6 is the index of '{', where ')' was
// expected. In the first case the error is on the second line, so line is 1.
TEST(JScriptEngine, SyntaxErrorsHaveNumbersTextsAndPositions)
{
    struct Case {
        const char* text;
        int number;
        const char* message;
        int line, column;
    };
    const Case cases[] = {
        {"var a = 1\nvar b = (2;", 1006, "Expected ')'", 1, 10},
        {"if (x {}", 1006, "Expected ')'", 0, 6},
        {"var = 3;", 1010, "Expected identifier", 0, 4},
        {"x = 1 2;", 1004, "Expected ';'", 0, 6},
        {"function f( {", 1010, "Expected identifier", 0, 12},
        {"var s = 'abc;", 1015, "Unterminated string constant", 0, 8},
        {"/* open", 1016, "Unterminated comment", 0, 0},
        {"a = {b: 1", 1009, "Expected '}'", 0, 9},
        {"return 1;", 1018, "'return' statement outside of function", 0, 0},
        {"break;", 1019, "Can't have 'break' outside of loop", 0, 0},
        {"x = /a(/;", 5020, "Expected ')' in regular expression", 0, 4},
        {"x = 1 # 2", 1014, "Invalid character", 0, 6},
        {"@if (1) x = 1;", 1030, "Conditional compilation is turned off", 0, 0},
    };
    for (const Case& c : cases) {
        RunResult r = runScript(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.failed) << c.text;
        EXPECT_TRUE(r.error.compileError) << c.text;
        EXPECT_EQ(r.error.source, "JScript compilation error");
        EXPECT_EQ(r.error.number, c.number) << c.text;
        EXPECT_EQ(r.error.description.toStdString(), c.message) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text;
        EXPECT_EQ(r.error.column, c.column) << c.text;
        // sourceLine must be the whole text of the erring line, for example "var b = (2;" in the
        // first case. QStringList::value returns an empty string if line is past the last line.
        EXPECT_EQ(r.error.sourceLine, QString::fromUtf8(c.text).split('\n').value(c.line));
    }
}

// Only the number, the description and the zero-based line of the throwing statement are checked.
// Thrown values that are not Error objects, such as a string or a TypeError, report 5022 with
// their own text as the description. Error(42, 'custom') keeps 42.
TEST(JScriptEngine, UncaughtRuntimeErrorsReachTheHost)
{
    struct Case {
        const char* text;
        int number;
        const char* message;
        int line;
    };
    const Case cases[] = {
        {"var a;\nnosuch + 1;", 5009, "'nosuch' is undefined", 1},
        {"var o = null;\no.x = 1;", 5007, "Object expected", 1},
        {"var o = {};\no.method();", 438, "Object doesn't support this property or method", 1},
        {"var n = 5;\nn();", 5002, "Function expected", 1},
        {"throw new Error(42, 'custom');", 42, "custom", 0},
        {"throw new TypeError('bad type');", 5022, "bad type", 0},
        {"throw 'plain text';", 5022, "plain text", 0},
        {"function r() { r(); }\nr();", 28, "Out of stack space", 0},
        {"new Array(-1);", 5029, "Array length must be a finite positive integer", 0},
        {"(1).toFixed(50);", 5026, "The number of fractional digits is out of range", 0},
        {"new ActiveXObject('No.Such.Thing');", 429, "Automation server can't create object", 0},
    };
    for (const Case& c : cases) {
        RunResult r = runScript(QString::fromUtf8(c.text));
        ASSERT_TRUE(r.failed) << c.text;
        EXPECT_FALSE(r.error.compileError);
        EXPECT_EQ(r.error.source, "JScript runtime error") << c.text;
        EXPECT_EQ(r.error.number, c.number) << c.text;
        EXPECT_EQ(r.error.description.toStdString(), c.message) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text;
    }
}

// Dividing by zero yields the values Infinity and NaN rather than a ScriptError, so the run
// completes and both lines are written.
TEST(JScriptEngine, DivisionByZeroIsNotAnError)
{
    RunResult r = runScript("Out.Write(String(1 / 0)); Out.Write(String(-1 % 0));");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.lines, (QStringList{"Infinity", "NaN"}));
}

namespace {

// A small host collection: Count, Item(i), Add(v), and enumeration.
class Bag : public Dispatch {
public:
    // Values in the order Add received them. Count reports their number, and both Item and the
    // enumerator read from here.
    std::vector<Variant> items;
    QString typeName() const override { return QStringLiteral("Bag"); }
    // Names are matched case-insensitively and tried in this order. Count ignores the call kind
    // and the arguments. Any name not handled here throws 438, which script code can catch.
    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        if (name.compare("Count", Qt::CaseInsensitive) == 0)
            return Variant(int32_t(items.size()));
        if (name.compare("Add", Qt::CaseInsensitive) == 0 && args.size() == 1) {
            items.push_back(args[0]);
            return Variant();
        }
        // An empty name is the default member, so the script's b(2) reaches this branch like
        // b.Item(2). It is accepted only for method or property-get calls with one argument. With
        // the items added in the test, b(2) gives 2.5.
        if ((name.isEmpty() || name.compare("Item", Qt::CaseInsensitive) == 0) && args.size() == 1 && (kinds & (InvokeMethod | InvokePropertyGet)))
            return items.at(size_t(args[0].toLong()));
        // Re-enters script while a host call is still running. args[0] is invoked as a default
        // method with args[1]; in the test, function (x) { return x * 2; } called with 21 returns
        // 42.
        if (name.compare("Call", Qt::CaseInsensitive) == 0 && args.size() == 2) {
            // calls back into script: args[0] is a function, args[1] its argument
            std::vector<Variant> cb{args[1]};
            return args[0].rawObject()->invoke(QString(), InvokeMethod, cb);
        }
        // The script's catch sees this error with the same description, but its number is the
        // wider -2146828283 rather than the bare 5.
        if (name.compare("Fail", Qt::CaseInsensitive) == 0)
            throw ScriptError(5, QStringLiteral("Invalid procedure call or argument"));
        throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
    }
    // Each call returns a new enumerator with its own cursor starting at 0, so separate Enumerator
    // objects in script do not disturb each other. next returns false once the cursor reaches
    // items.size() and leaves out untouched.
    Ref<Enumerator> newEnum() override
    {
        class E : public Enumerator {
        public:
            explicit E(Bag* b) : bag(b) {}
            bool next(Variant& out) override
            {
                if (i >= bag->items.size())
                    return false;
                out = bag->items[i++];
                return true;
            }
            Ref<Bag> bag;
            size_t i = 0;
        };
        return Ref<Enumerator>(new E(this));
    }
};

} // namespace

// Registering "Test.Bag" lets both new ActiveXObject and GetObject('', 'Test.Bag') build a Bag. In
// the expected lines, null enumerates as "null", Item(1) is a string, and Item(0) + 1 is the
// number 2. GetObject's Count of 0 shows it received a new, empty Bag rather than b.
TEST(JScriptEngine, HostObjectsAcrossTheBoundary)
{
    ObjectFactory::instance().registerClass("Test.Bag", [] { return Ref<Dispatch>(new Bag); });
    RunResult r = runScript(
        "var b = new ActiveXObject('Test.Bag');\n"
        "b.Add(1); b.Add('two'); b.Add(2.5); b.Add(null); b.Add(true);\n"
        "Out.Write(b.Count);\n"
        "var seen = [];\n"
        "for (var e = new Enumerator(b); !e.atEnd(); e.moveNext()) seen.push(String(e.item()));\n"
        "Out.Write(seen.join('|'));\n"
        "Out.Write(typeof b.Item(1), b.Item(0) + 1, b(2));\n"
        "Out.Write(b.Call(function (x) { return x * 2; }, 21));\n"
        "try { b.Fail(); } catch (err) { Out.Write(err.description, err.number); }\n"
        "try { b.Nope(); } catch (err) { Out.Write(err.description); }\n"
        "var same = GetObject('', 'Test.Bag'); Out.Write(same.Count);\n");
    ASSERT_FALSE(r.failed) << r.error.description.toStdString();
    EXPECT_EQ(r.lines, (QStringList{"5", "1|two|2.5|null|true", "string 2 2.5", "42",
                                    "Invalid procedure call or argument -2146828283",
                                    "Object doesn't support this property or method", "0"}));
}

// Script values handed to a host arrive as Dispatch objects. The object's properties match names
// case-insensitively ("SIZE" reads 3), a put is seen by a later get, a function runs as its
// empty-named default method, an array yields an enumerator starting at its first element, and an
// unknown member throws ScriptError.
TEST(JScriptEngine, ScriptObjectsHandedToAHostAreDispatch)
{
    auto engine = createJScriptEngine();
    Ref<Output> out(new Output);
    engine->addNamedItem("Out", Ref<Dispatch>(out.get()));
    Ref<Bag> bag(new Bag);
    engine->addNamedItem("Bag", Ref<Dispatch>(bag.get()));
    engine->run(engine->addScript("Bag.Add({name: 'n', size: 3}); Bag.Add([1,2]); Bag.Add(function(){ return 7; });", "t.js", ""));
    ASSERT_EQ(bag->items.size(), 3u);
    ASSERT_TRUE(bag->items[0].isObject());
    Dispatch* obj = bag->items[0].rawObject();
    std::vector<Variant> none;
    EXPECT_EQ(obj->invoke("name", InvokePropertyGet, none).rawString(), "n");
    EXPECT_EQ(obj->invoke("SIZE", InvokePropertyGet, none).rawLong(), 3);
    std::vector<Variant> put{Variant(int32_t(9))};
    obj->invoke("size", InvokePropertyPut, put);
    EXPECT_EQ(obj->invoke("size", InvokePropertyGet, none).rawLong(), 9);
    EXPECT_EQ(bag->items[2].rawObject()->invoke("", InvokeMethod, none).rawLong(), 7);
    Ref<Enumerator> en = bag->items[1].rawObject()->newEnum();
    ASSERT_TRUE(en);
    Variant v;
    ASSERT_TRUE(en->next(v));
    EXPECT_EQ(v.rawLong(), 1);
    EXPECT_THROW(obj->invoke("missing", InvokeMethod, none), ScriptError);
}

// The third argument of addNamedItem makes Out's members callable without the Out prefix.
// Write('direct') therefore reaches Output::invoke, and Lines is read before the second Write
// runs, so it is 1.
TEST(JScriptEngine, GlobalMembersOfANamedItemAreVisibleUnqualified)
{
    auto engine = createJScriptEngine();
    Ref<Output> out(new Output);
    engine->addNamedItem("Out", Ref<Dispatch>(out.get()), true);
    engine->run(engine->addScript("Write('direct'); Out.Write(Lines);", "t.js", ""));
    EXPECT_EQ(out->lines, (QStringList{"direct", "1"}));
}

// Huge array lengths must end in an error. Joining an array of length 4000000000 fails with "Out
// of memory", and passing such an array to apply fails with "Out of stack space".
TEST(JScriptEngine, HugeLengthsFailInsteadOfRunningForHours)
{
    RunResult r = runScript("var a = new Array(4000000000);\nvar s = a.join('');");
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(r.error.description, "Out of memory");
    r = runScript("var a = [];\na.length = 4000000000;\nMath.max.apply(null, a);");
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(r.error.description, "Out of stack space");
}
