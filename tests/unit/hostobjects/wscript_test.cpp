/*
 * Tests the WScript object created directly from a WScriptInfo. The host environment's output,
 * error, input and stop callbacks write into or read from fixture members, so each test can
 * inspect what the object printed, feed it input lines and stop it from another thread. SetUp
 * installs the environment and then builds the object with a fixed script path, host path and four
 * arguments. TearDown clears the environment because the callbacks capture this.
 */
#include "invoke_helpers.h"

#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/wscriptobject.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

using namespace hosttest;
using namespace orval::script::host;

namespace {

class WScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostEnvironment env;
        env.writeOut = [this](const QString& t) { out += t; };
        env.writeErr = [this](const QString& t) { err += t; };
        env.readLine = [this](QString& line) {
            if (input.isEmpty())
                return false;
            line = input.takeFirst();
            return true;
        };
        // stop is atomic because the Sleep test sets it from another thread while the main thread
        // waits inside Sleep.
        env.stopRequested = [this] { return stop.load(); };
        setHostEnvironment(env);
        WScriptInfo info;
        info.scriptFullName = QStringLiteral("/scripts/demo.vbs");
        info.hostFullName = QStringLiteral("/opt/orvaler/bin/cscript");
        // The two slash arguments become named ones (verbose with no value, level with the value
        // 3) and the other two stay unnamed. All four stay in Arguments in their original order.
        info.arguments = QStringList{"first", "/verbose", "/level:3", "two words"};
        ws = Ref<Dispatch>(new WScriptObject(info));
    }
    void TearDown() override { setHostEnvironment({}); }

    QString out, err;
    QStringList input;
    std::atomic<bool> stop{false};
    Ref<Dispatch> ws;
};

TEST_F(WScript, EchoJoinsItsArgumentsWithSpaces)
{
    // Each value is written as its script text (true as True, null as Null), and the values are
    // joined by single spaces. Echo with no arguments prints just the line end.
    call(ws, "Echo", {u"a", int32_t(1), true, Variant::null(), 2.5});
    call(ws, "Echo");
    EXPECT_EQ(out, QStringLiteral("a 1 True Null 2.5\n\n"));
}

TEST_F(WScript, NamesOfScriptAndHost)
{
    EXPECT_EQ(call(ws, "ScriptName").toString(), QStringLiteral("demo.vbs"));
    EXPECT_EQ(call(ws, "ScriptFullName").toString(), QStringLiteral("/scripts/demo.vbs"));
    EXPECT_EQ(call(ws, "FullName").toString(), QStringLiteral("/opt/orvaler/bin/cscript"));
    // Path is FullName without its last component.
    EXPECT_EQ(call(ws, "Path").toString(), QStringLiteral("/opt/orvaler/bin"));
    EXPECT_EQ(call(ws, "Name").toString(), QStringLiteral("Orvaler Script Host"));
    // The empty member name reaches the default member, which returns the same value as Name.
    EXPECT_EQ(call(ws, "").toString(), QStringLiteral("Orvaler Script Host"));
    EXPECT_FALSE(call(ws, "Version").toString().isEmpty());
}

TEST_F(WScript, ArgumentsNamedAndUnnamed)
{
    Variant args = call(ws, "Arguments");
    EXPECT_EQ(call(args, "Count").toLong(), 4);
    EXPECT_EQ(call(args, "Length").toLong(), 4);
    EXPECT_EQ(call(args, "Item", {3}).toString(), QStringLiteral("two words"));
    EXPECT_EQ(call(args, "", {0}).toString(), QStringLiteral("first"));
    // Indexes are zero-based, so 4 is one past the last of four items and raises error 9.
    EXPECT_EQ(errorOf([&] { call(args, "Item", {4}); }), 9);
    EXPECT_EQ(texts(forEach(args)), (QStringList{"first", "/verbose", "/level:3", "two words"}));

    Variant named = call(args, "Named");
    EXPECT_EQ(call(named, "Count").toLong(), 2);
    EXPECT_TRUE(call(named, "Exists", {u"VERBOSE"}).toBool());
    EXPECT_FALSE(call(named, "Exists", {u"quiet"}).toBool());
    EXPECT_EQ(call(named, "Item", {u"level"}).toString(), QStringLiteral("3"));
    // A named switch given without a value yields an Empty value.
    EXPECT_TRUE(call(named, "", {u"verbose"}).isEmpty());

    // WScript.Arguments(3) and Arguments.Named("level"): arguments of a collection property
    // go to the collection's default member
    EXPECT_EQ(call(ws, "Arguments", {3}).toString(), QStringLiteral("two words"));
    EXPECT_EQ(call(args, "Named", {u"level"}).toString(), QStringLiteral("3"));
    EXPECT_EQ(errorOf([&] { call(ws, "Arguments", {9}); }), 9);

    Variant unnamed = call(args, "Unnamed");
    EXPECT_EQ(call(unnamed, "Count").toLong(), 2);
    EXPECT_EQ(call(unnamed, "Item", {1}).toString(), QStringLiteral("two words"));
}

TEST_F(WScript, QuitUnwindsWithItsCode)
{
    // Quit never returns. It throws ScriptQuit carrying the exit code, which is 0 when no code is
    // given.
    try {
        call(ws, "Quit", {int32_t(3)});
        FAIL() << "Quit returned";
    } catch (const ScriptQuit& q) {
        EXPECT_EQ(q.exitCode, 3);
    }
    try {
        call(ws, "Quit");
        FAIL() << "Quit returned";
    } catch (const ScriptQuit& q) {
        EXPECT_EQ(q.exitCode, 0);
    }
}

TEST_F(WScript, SleepWaitsAndEndsEarlyWhenStopped)
{
    QElapsedTimer timer;
    timer.start();
    call(ws, "Sleep", {int32_t(50)});
    // The lower bound is slightly below the 50 ms requested.
    EXPECT_GE(timer.elapsed(), 45);

    timer.restart();
    std::thread stopper([this] {
        QThread::msleep(100);
        stop = true;
    });
    // A one-minute sleep must end soon after stop turns true at 100 ms, which the 30 s bound
    // checks. A negative duration is refused afterwards.
    call(ws, "Sleep", {int32_t(60000)});
    stopper.join();
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(errorOf([&] { call(ws, "Sleep", {int32_t(-1)}); }), 5);
}

TEST_F(WScript, StandardStreams)
{
    input = QStringList{"typed line"};
    // Both StdIn calls read through the fixture's readLine callback, so once the single line is
    // taken the stream reports its end.
    EXPECT_EQ(call(call(ws, "StdIn"), "ReadLine").toString(), QStringLiteral("typed line"));
    EXPECT_TRUE(call(call(ws, "StdIn"), "AtEndOfStream").toBool());
    call(call(ws, "StdOut"), "WriteLine", {u"to out"});
    call(call(ws, "StdErr"), "Write", {u"to err"});
    // StdOut's WriteLine goes to writeOut ending in LF, and StdErr's Write goes to writeErr
    // unchanged.
    EXPECT_EQ(out, QStringLiteral("to out\n"));
    EXPECT_EQ(err, QStringLiteral("to err"));
}

TEST_F(WScript, CreateObjectAndUnsupportedEventSinks)
{
    Variant d = call(ws, "CreateObject", {u"Scripting.Dictionary"});
    EXPECT_EQ(d.toObject()->typeName(), QStringLiteral("Dictionary"));
    // GetObject with an empty path and a ProgID creates that object, matching the ProgID without
    // regard to case.
    EXPECT_EQ(call(ws, "GetObject", {u"", u"scripting.dictionary"}).toObject()->typeName(), QStringLiteral("Dictionary"));
    EXPECT_EQ(errorOf([&] { call(ws, "CreateObject", {u"Nothing.Here"}); }), 429);
    // A second argument to CreateObject requests event sinks, which is refused, as is
    // ConnectObject. GetObject on a file path fails because no object can be made for it.
    EXPECT_EQ(errorOf([&] { call(ws, "CreateObject", {u"Scripting.Dictionary", u"sink_"}); }), 438);
    EXPECT_EQ(errorOf([&] { call(ws, "ConnectObject", {d, u"sink_"}); }), 438);
    EXPECT_EQ(errorOf([&] { call(ws, "GetObject", {u"/some/file.xls"}); }), 429);
}

TEST_F(WScript, InspectionShowsNamesWithoutSideEffects)
{
    // inspect lists the members without invoking them, so nothing is echoed to out. The first
    // entry's access text is .Name.
    const auto members = ws->inspect();
    ASSERT_FALSE(members.empty());
    EXPECT_EQ(members[0].access, QStringLiteral(".Name"));
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
