// The VBScript engine as a host drives it: compile errors, runtime errors with their
// position, quitting, stack exhaustion, objects handed in and out.

#include "vbs_fixture.h"

using namespace vbstest;

namespace {

// One expected compile failure: the script text, error number, description, and the 0-based line
// and column the error points to.
struct CompileCase {
    const char* text;
    int number;
    const char* description;
    int line, column;
};

TEST(VbsEngineCompile, ErrorsCarryNumberTextLineAndColumn)
{
    const CompileCase cases[] = {
        {"x = 1\ny = (2 + 3\n", 1006, "Expected ')'", 1, 10},
        {"If x Then\n  y = 1\n", 1014, "Expected 'End'", 2, 0},
        {"s = \"open\n", 1033, "Unterminated string constant", 0, 4},
        {"For i = 1 To\nNext\n", 1023, "Expected expression", 0, 12},
        {"Sub A\nEnd Function\n", 1016, "Expected 'Sub'", 1, 4},
        {"x = 1 2\n", 1025, "Expected end of statement", 0, 6},
        {"Loop\n", 1038, "'loop' without 'do'", 0, 0},
        {"Exit Do\n", 1039, "Invalid 'exit' statement", 0, 0},
        {"Foo(1, 2)\n", 1044, "Cannot use parentheses when calling a Sub", 0, 0},
        {"x = $\n", 1032, "Invalid character", 0, 4},
        {"Class C\n  Public Default Sub A : End Sub\n  Public Default Sub B : End Sub\nEnd Class\n", 1052,
         "Cannot have multiple default property/method in a Class", 2, 17},
    };
    for (const auto& c : cases) {
        // A fresh engine per case, so an earlier failure cannot affect the next one.
        Engine e;
        try {
            e.compile(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ScriptError& err) {
            EXPECT_TRUE(err.compileError) << c.text;
            EXPECT_EQ(err.number, c.number) << c.text;
            EXPECT_EQ(str(err.description), c.description) << c.text;
            EXPECT_EQ(str(err.source), "VBScript compilation error");
            EXPECT_EQ(err.line, c.line) << c.text;
            EXPECT_EQ(err.column, c.column) << c.text;
            // hresult places the number in the low bits of 0x800A0000; for example, 1006 gives
            // 0x800A03EE.
            EXPECT_EQ(err.hresult(), 0x800A0000u | uint32_t(c.number));
        }
    }
}

TEST(VbsEngineRun, RuntimeErrorIsPositionedAtTheFailingStatement)
{
    Engine e;
    try {
        e.run(QStringLiteral("Dim a(2)\nWScript.Echo \"before\"\n  a(5) = 1\nWScript.Echo \"after\"\n"));
        FAIL();
    } catch (const ScriptError& err) {
        EXPECT_FALSE(err.compileError);
        EXPECT_EQ(err.number, 9);
        EXPECT_EQ(str(err.description), "Subscript out of range");
        EXPECT_EQ(str(err.source), "VBScript runtime error");
        EXPECT_EQ(err.line, 2);
        EXPECT_EQ(err.column, 2);
        EXPECT_EQ(str(err.sourceLine), "  a(5) = 1");
        ASSERT_TRUE(err.document);
        EXPECT_EQ(str(err.document->name()), "test.vbs");
    }
    // Output from before the failing statement is kept, and the line after it never runs.
    EXPECT_EQ(str(e.capture.out), "before\n");
}

TEST(VbsEngineRun, OptionExplicitUndefinedVariable)
{
    Engine e;
    try {
        e.run(QStringLiteral("Option Explicit\nDim a\na = 1\nb = 2\n"));
        FAIL();
    } catch (const ScriptError& err) {
        EXPECT_EQ(err.number, 500);
        EXPECT_EQ(str(err.description), "Variable is undefined: 'b'");
        EXPECT_EQ(err.line, 3);
    }
}

TEST(VbsEngineRun, DeepRecursionIsOutOfStackSpaceNotACrash)
{
    Engine e;
    try {
        // F has no base case, so it recurses until the engine reports error 28 as a ScriptError.
        e.run(QStringLiteral("Function F(n)\n  F = F(n + 1) + 1\nEnd Function\nWScript.Echo F(1)\n"));
        FAIL();
    } catch (const ScriptError& err) {
        EXPECT_EQ(err.number, 28);
        EXPECT_EQ(str(err.description), "Out of stack space");
    }
    // The engine is usable afterwards.
    e.run(QStringLiteral("WScript.Echo \"still here\"\n"));
    // Nothing from the first run was echoed because Echo F(1) never completed, so out holds only
    // this line.
    EXPECT_EQ(str(e.capture.out), "still here\n");
}

TEST(VbsEngineRun, DeepRecursionOnASmallThreadStack)
{
    // Hosts may run the interpreter on a thread with a small stack.
    Engine e;
    std::string message;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The test passes only if exhaustion on this 512 KiB stack still surfaces as an "Out of stack
    // space" ScriptError.
    pthread_attr_setstacksize(&attr, 512 * 1024);
    struct Ctx {
        Engine* e;
        std::string* message;
    } ctx{&e, &message};
    pthread_t t;
    // A captureless lambda converts to the function pointer pthread_create needs; the engine and
    // the result string reach it through ctx.
    ASSERT_EQ(pthread_create(&t, &attr, [](void* p) -> void* {
        auto* c = static_cast<Ctx*>(p);
        try {
            c->e->run(QStringLiteral("Sub R(n)\n  R n + 1\nEnd Sub\nR 0\n"));
        } catch (const ScriptError& err) {
            *c->message = err.description.toStdString();
        }
        return nullptr;
    }, &ctx), 0);
    // Joining before reading message makes the thread's write visible here.
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(message, "Out of stack space");
}

class Recorder : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Recorder"); }
    Variant invoke(const QString& name, unsigned kinds, std::vector<Variant>& args) override
    {
        // Each call is logged as name/kinds/argument count; the expected log below pins the kinds
        // values for a method call, a plain assignment, a Set assignment and a default-member
        // read.
        calls << name + u'/' + QString::number(kinds) + u'/' + QString::number(args.size());
        // An empty name is a default-member request, answered with a string, so Host & "!" echoes
        // "default!".
        if (name.isEmpty())
            return Variant(QStringLiteral("default"));
        if (name.compare(QStringLiteral("Take"), Qt::CaseInsensitive) == 0)
            kept = args.at(0);
        if (name.compare(QStringLiteral("Quit"), Qt::CaseInsensitive) == 0)
            throw ScriptQuit{3};
        // Other members return their argument count, so Host.Count(1, 2) echoes 2.
        return Variant(int32_t(args.size()));
    }
    QStringList calls;
    Variant kept;
};

TEST(VbsEngineObjects, HostCallsPropertyPutsAndDefaultMembers)
{
    Engine e;
    Ref<Recorder> rec(new Recorder);
    // The Recorder is shared, so the test can still read calls and kept after the script has used
    // it.
    e.engine->addNamedItem(QStringLiteral("Host"), Ref<Dispatch>(rec));
    e.run(QStringLiteral(
        "Class K\n  Public V\n  Public Default Property Get Value : Value = \"k\" & V : End Property\nEnd Class\n"
        "WScript.Echo Host.Count(1, 2)\n"
        "Host.Name = \"n\"\n"
        "Set Host.Obj = Host\n"
        "WScript.Echo Host & \"!\"\n"
        "Set obj = New K : obj.V = 7\n"
        "Host.Take obj\n"));
    EXPECT_EQ(str(rec->calls.join(u',')), "Count/3/2,Name/4/1,Obj/8/1,/3/0,Take/3/1");
    EXPECT_EQ(str(e.capture.out), "2\ndefault!\n");
    // A script object handed to the host keeps working through the same interface.
    ASSERT_TRUE(rec->kept.isObject());
    std::vector<Variant> none;
    // Invoking with an empty name runs the default Property Get Value, giving "k" & 7.
    EXPECT_EQ(str(rec->kept.rawObject()->invoke(QString(), InvokePropertyGet, none).toString()), "k7");
    EXPECT_EQ(str(rec->kept.rawObject()->typeName()), "K");
    EXPECT_EQ(str(rec->kept.toString()), "k7");
    // The quit comes out of run as its own thrown type, and the following Echo never executes.
    EXPECT_THROW(e.run(QStringLiteral("Host.Quit\nWScript.Echo \"not reached\"\n")), ScriptQuit);
    EXPECT_EQ(str(e.capture.out), "2\ndefault!\n");
    // The object outlives the engine without touching it.
    e.engine.reset();
    EXPECT_EQ(str(rec->kept.rawObject()->typeName()), "K");
    EXPECT_THROW(rec->kept.rawObject()->invoke(QStringLiteral("V"), InvokePropertyGet, none), ScriptError);
}

TEST(VbsEngineObjects, HostRequestedStopEndsARunningLoop)
{
    Engine e;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // requestStop is called from another thread while run is still inside the endless Do loop,
        // and run then throws ScriptAbort.
        e.ctl().requestStop();
    });
    EXPECT_THROW(e.run(QStringLiteral("Do\n  x = x + 1\nLoop\n")), ScriptAbort);
    // The stopper holds a reference to e, so it is joined before e goes out of scope.
    stopper.join();
}

} // namespace

namespace {

TEST(VbsEngineRun, LongObjectChainsAndDeepArrayNestingDoNotExhaustTheStack)
{
    Engine e;
    // 50000 linked nodes are released by dropping head, and each Class_Terminate bumps freed.
    // Arrays are then nested 2000 deep, and the expected output shows that nesting stopped with
    // error 28, caught by On Error Resume Next rather than thrown.
    e.run(QStringLiteral(
        "Class Node\n  Public NextNode\n  Private Sub Class_Terminate : freed = freed + 1 : End Sub\nEnd Class\n"
        "freed = 0\nSet head = Nothing\n"
        "For i = 1 To 50000\n  Set n = New Node\n  Set n.NextNode = head\n  Set head = n\nNext\n"
        "Set n = Nothing\nSet head = Nothing\nWScript.Echo freed\n"
        "x = Array(0)\nOn Error Resume Next\n"
        "For i = 1 To 2000\n  y = Array(0)\n  y(0) = x\n  x = y\nNext\nWScript.Echo Err.Number\n"));
    EXPECT_EQ(str(e.capture.out), "50000\n28\n");
}

} // namespace
