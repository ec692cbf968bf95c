// cscript as a user runs it: options, output, exit codes, error messages, time limit, and
// the registry switches that decide whether it offers its script to a debugger.

#include "hosttestsupport.h"

#include "hosts/cscript/hostoptions.h"
#include "hosts/cscript/scripthost.h"
#include "platform/protocol/mdmdirectory.h"
#include "util/registry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace hosttest;
using orval::hosts::HostOptions;

namespace {

// Runs the cscript option parser and the error formatter directly, and starts the host as a child
// process in a Sandbox through runCscript or HostProcess to check its standard output, standard
// error and exit code. The exit codes expected here are 0 for success and for usage output, 1 for
// a script error, 2 for bad options or input, 3 for an exceeded time limit, and otherwise the
// value given to WScript.Quit. kIEMain is the registry key under which the debug test sets the
// "Disable Script Debugger" value.
const char* kIEMain = "Software\\Microsoft\\Internet Explorer\\Main";

TEST(CscriptOptions, ParsesHostOptionsCaseInsensitivelyUpToTheScript)
{
    HostOptions o;
    QString error;
    // Options match without regard to case (//NOLOGO, //b), and option parsing stops at the first
    // argument without a leading double slash. That argument becomes the script, and every later
    // one goes to the script. The engine name is stored lower-cased, while scriptLanguage returns
    // the engine's display spelling.
    ASSERT_TRUE(orval::hosts::parseHostOptions({"//NOLOGO", "//b", "//E:JScript", "//t:15", "//X", "a.txt", "//D", "x y"}, o, error));
    EXPECT_FALSE(o.logo);
    EXPECT_TRUE(o.batch);
    EXPECT_EQ(o.engine, "jscript");
    EXPECT_EQ(o.timeoutSeconds, 15);
    EXPECT_TRUE(o.debug);
    EXPECT_TRUE(o.breakFirst);
    EXPECT_EQ(o.script, "a.txt");
    // Everything after the script belongs to the script, "//D" included.
    EXPECT_EQ(o.arguments, QStringList({"//D", "x y"}));
    EXPECT_EQ(orval::hosts::scriptLanguage(o), "JScript");
}

TEST(CscriptOptions, RejectsMalformedOptions)
{
    // Each entry fails for its own reason: an unknown switch, a non-numeric timeout, a negative
    // timeout, an unknown engine, an unknown //H value, or a bare double slash. A script name
    // follows each one, so a failure can't come from a missing script, and every failure must
    // leave a message.
    for (const char* bad : {"//Q", "//T:abc", "//T:-1", "//E:perl", "//H:bash", "//"}) {
        HostOptions o;
        QString error;
        EXPECT_FALSE(orval::hosts::parseHostOptions({bad, "x.vbs"}, o, error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(CscriptErrorText, NamesFileLineColumnSourceAndDescription)
{
    orval::hosts::ScriptErrorView e;
    e.documentUrl = "/home/u/x.vbs";
    e.line = 2;
    e.column = 4;
    e.source = "VBScript runtime error";
    e.description = "Type mismatch";
    EXPECT_EQ(orval::hosts::formatScriptError("/home/u/x.vbs", e), "/home/u/x.vbs(3, 5) VBScript runtime error: Type mismatch");
    e.documentUrl.clear();
    // With no URL, the document name stands where the path would be, and the path argument isn't
    // used.
    e.documentName = "VBScript block 1";
    EXPECT_EQ(orval::hosts::formatScriptError("/home/u/x.vbs", e), "VBScript block 1(3, 5) VBScript runtime error: Type mismatch");
}

TEST(Cscript, EchoesArgumentsAndHonoursTheLogoSwitch)
{
    Sandbox box;
    const QString vbs = box.writeScript("args.vbs",
                                        "WScript.Echo \"count\", WScript.Arguments.Count\n"
                                        "For Each a In WScript.Arguments\n"
                                        "  WScript.Echo \"[\" & a & \"]\"\n"
                                        "Next\n"
                                        "WScript.Echo WScript.ScriptName\n");
    // "two words" arrives as one argument, so Count is 2. ScriptName is the file name without its
    // directory.
    RunResult r = runCscript(box, {"//Nologo", vbs, "one", "two words"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "count 2\n[one]\n[two words]\nargs.vbs\n");

    // Without //Nologo, the banner is the first thing on standard output.
    r = runCscript(box, {vbs});
    EXPECT_TRUE(r.out.startsWith("Orvaler Script Host")) << r.out.toStdString();

    const QString js = box.writeScript("args.js", "WScript.Echo('js', WScript.Arguments.length, WScript.Arguments.Item(0));\n");
    r = runCscript(box, {"//nologo", js, "a1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "js 1 a1\n");
}

TEST(Cscript, EngineOptionOverridesTheExtension)
{
    Sandbox box;
    const QString txt = box.writeScript("code.txt", "WScript.Echo 6 * 7\n");
    // No engine goes with .txt, so the run ends with exit code 2. //E:vbscript then runs the same
    // file and prints 6 * 7 = 42.
    RunResult r = runCscript(box, {"//Nologo", txt});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("no script engine")) << r.err.toStdString();
    r = runCscript(box, {"//Nologo", "//E:vbscript", txt});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "42\n");
}

TEST(Cscript, UsageAndInputErrors)
{
    Sandbox box;
    // //? prints the usage text to standard output and counts as success.
    RunResult r = runCscript(box, {"//?"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Usage: cscript")) << r.out.toStdString();

    // An unknown switch gets the same exit code 2 as a missing script, and the message names the
    // switch.
    r = runCscript(box, {"//Nologo", "//Bogus", "x.vbs"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("//Bogus")) << r.err.toStdString();

    r = runCscript(box, {"//Nologo", box.path() + "/missing.vbs"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Can not find script file")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("missing.vbs"));
}

struct ErrorCase {
    const char* name;
    const char* text;
    // The path itself is checked separately, as the prefix of standard error.
    const char* expected; // after "<path>"
};

TEST(Cscript, ErrorsNamePlaceSourceAndDescriptionAndFailTheExitCode)
{
    // Only the runtime cases pin a position. The compile case checks just the source text.
    const ErrorCase cases[] = {
        {"runtime.vbs", "Dim a\na = 1\nb = \"x\" * 2\n", "(3, 1) VBScript runtime error: Type mismatch"},
        {"compile.vbs", "Dim a\nIf a Then\n", "VBScript compilation error"},
        {"runtime.js", "var a = 1;\nundefinedFunction();\n", "(2, 1) JScript runtime error"},
    };
    Sandbox box;
    for (const ErrorCase& c : cases) {
        const QString path = box.writeScript(c.name, c.text);
        RunResult r = runCscript(box, {"//Nologo", path});
        // Every script error, at compile or run time and in either language, ends the host with
        // exit code 1 and leaves standard output empty.
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.startsWith(path)) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.expected)) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.name;

        // Batch mode keeps the exit code but prints nothing.
        r = runCscript(box, {"//Nologo", "//B", path});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.isEmpty()) << c.name << ": " << r.err.toStdString();
    }
}

TEST(Cscript, QuitSetsTheExitCode)
{
    Sandbox box;
    // Quit ends the script before "after" is echoed, and its argument becomes the process exit
    // code.
    const QString vbs = box.writeScript("quit.vbs", "WScript.Echo \"before\"\nWScript.Quit 7\nWScript.Echo \"after\"\n");
    RunResult r = runCscript(box, {"//Nologo", vbs});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.out, "before\n");
}

TEST(Cscript, TimeLimitEndsAnEndlessScript)
{
    Sandbox box;
    const QString vbs = box.writeScript("endless.vbs", "Do\nLoop\n");
    const QString sleeper = box.writeScript("sleeper.vbs", "WScript.Sleep 60000\n");
    // A busy loop and a long Sleep must both be cut off. With //T:1, each run has to finish well
    // inside the 10 second bound, while the 15000 passed to runCscript is the longer wait the test
    // itself allows.
    for (const QString& path : {vbs, sleeper}) {
        QElapsedTimer timer;
        timer.start();
        RunResult r = runCscript(box, {"//Nologo", "//T:1", path}, 15000);
        ASSERT_TRUE(r.finished) << path.toStdString();
        // Exit code 3 sets a timeout apart from the 1 of a script error.
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(r.err.contains("Script execution time was exceeded")) << r.err.toStdString();
        EXPECT_LT(timer.elapsed(), 10000);
    }
}

TEST(Cscript, DebugSwitchPublishesTheApplicationUnlessTheDebuggerIsDisabled)
{
    Sandbox box;
    // The 1.5 second sleep keeps the host alive long enough for its socket to be seen.
    const QString vbs = box.writeScript("wait.vbs", "WScript.Sleep 1500\nWScript.Echo \"done\"\n");

    HostProcess host(box);
    ASSERT_TRUE(host.start({"//Nologo", "//D", vbs}));
    EXPECT_FALSE(host.waitForSocket().isEmpty());
    ASSERT_TRUE(host.waitFinished());
    EXPECT_EQ(host.exitCode(), 0);
    // A host that ends removes its socket.
    EXPECT_TRUE(orval::protocol::mdm::listEntries(box.mdmDir(), orval::protocol::mdm::EntryKind::Application).isEmpty());

    // The value is set only after the first run, so that run still publishes. With it set, //D is
    // ignored, standard error names the value, and the script still runs to its end.
    ASSERT_TRUE(TRegistry::writeString(RegHive::CurrentUser, kIEMain, "Disable Script Debugger", "yes"));
    HostProcess disabled(box);
    ASSERT_TRUE(disabled.start({"//Nologo", "//D", vbs}));
    // No socket is expected here, so the shorter 1000 ms wait is enough.
    EXPECT_TRUE(disabled.waitForSocket(1000).isEmpty());
    ASSERT_TRUE(disabled.waitFinished());
    EXPECT_EQ(disabled.exitCode(), 0);
    EXPECT_TRUE(disabled.err().contains("Disable Script Debugger")) << disabled.err().toStdString();
    EXPECT_EQ(disabled.out(), "done\n");
}

struct ExampleCase {
    const char* file;
    int exitCode;
    const char* lastOutputLine;
    const char* error; // what stderr says, empty when nothing
};

// The examples a new user starts with must run as their comments say.
TEST(CscriptExamples, RunAsDescribed)
{
    // Each example runs from the examples directory. Only the last non-empty output line is
    // compared, so an example may print more before it. The two error examples print their last
    // line before failing with exit code 1.
    const ExampleCase cases[] = {
        {"vbscript/nested.vbs", 0, "Done", ""},
        {"vbscript/classes.vbs", 0, "Bob (Oslo): 80", ""},
        {"vbscript/loop.vbs", 0, "Longest Collatz sequence below 31 starts at 27 (111 steps)", ""},
        {"vbscript/error.vbs", 1, "Average of 7, 9, 4: 6.66666666666667", "error.vbs(14, 5) VBScript runtime error: Overflow"},
        {"jscript/nested.js", 0, "Done", ""},
        {"jscript/objects.js", 0, "Dan (2004), child of Ben, 0 children", ""},
        {"jscript/loop.js", 0, "There are 46 primes below 200; the largest is 199", ""},
        {"jscript/error.js", 1, "window: 640 x 480", "error.js(9, 5) JScript runtime error"},
    };
    Sandbox box;
    for (const ExampleCase& c : cases) {
        const QString path = QStringLiteral(ORVAL_EXAMPLES_DIR "/") + c.file;
        RunResult r = runCscript(box, {"//Nologo", path});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.file << ": " << r.err.toStdString();
        // SkipEmptyParts drops the empty piece after the final newline, so last() is the last
        // printed line. With no output, the comparison uses an empty string.
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.isEmpty() ? QString() : lines.last(), QString::fromUtf8(c.lastOutputLine)) << c.file;
        // An empty expected error means standard error must stay empty.
        if (*c.error)
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.error))) << c.file << ": " << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.isEmpty()) << c.file << ": " << r.err.toStdString();
    }
}

} // namespace
