/*
 * Tests the WScript.Shell host object and the command-line splitter it uses. Each test calls the
 * object's members by name through the invoke helpers and compares either the returned value or
 * the raised error number. The fixture creates a fresh shell for every test and resets the host
 * environment in TearDown, so output and stop callbacks that a test installs do not outlive it.
 * Tests that change process-wide state (environment variables, the current directory, the registry
 * file variable) put it back themselves before they return.
 */
#include "invoke_helpers.h"

#include "script/hostobjects/commandline.h"
#include "script/hostobjects/hostenvironment.h"
#include "util/registry.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

using namespace hosttest;
using orval::script::host::splitCommandLine;

namespace {

// One table row: the raw command text and the exact argument list splitCommandLine must return. An
// empty list means the command held nothing but whitespace.
struct SplitCase {
    const char* command;
    QStringList expected;
};

TEST(CommandLine, SplitsWithWindowsQuotingRules)
{
    // The rows trace the quoting rules. Backslashes stay literal unless they run into a quote, so
    // in "c\\" the pair becomes one backslash and the quote closes the argument, while \" gives a
    // literal quote. Inside quotes a doubled quote yields one quote. Quoted and unquoted parts
    // join into one argument, so a"b c"d gives ab cd. An empty pair of quotes still makes an empty
    // argument.
    const SplitCase cases[] = {
        {"notepad", {"notepad"}},
        {"  prog   a  b ", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" /q)", {R"(C:\Program Files\x.exe)", "/q"}},
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog a\\b "c\\" d)", {"prog", R"(a\\b)", R"(c\)", "d"}},
        {R"(prog \"quoted\")", {"prog", R"("quoted")"}},
        {R"(prog "a ""b"" c")", {"prog", R"(a "b" c)"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog "")", {"prog", ""}},
        {R"(C:\dir\prog.exe x)", {R"(C:\dir\prog.exe)", "x"}}, // no backslash rules in the program
        {"prog\ta", {"prog", "a"}},
        {"   ", {}},
    };
    for (const SplitCase& c : cases) {
        // All rows share one EXPECT, so each failure is labelled with the command that produced
        // it.
        SCOPED_TRACE(c.command);
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(c.command)), c.expected);
    }
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override { shell = create("WScript.Shell"); }
    // Clears any HostEnvironment a test installed, because its callbacks capture that test's
    // locals and must not be called after the test returns.
    void TearDown() override { orval::script::host::setHostEnvironment({}); }
    Ref<Dispatch> shell;
};

TEST_F(Shell, EnvironmentStringsAndVariables)
{
    // Expansion matches the name without regard to case. Unknown names and a lone trailing percent
    // sign are left as written.
    qputenv("ORVAL_TEST_VAR", "value one");
    EXPECT_EQ(call(shell, "ExpandEnvironmentStrings", {u"[%ORVAL_TEST_VAR%] %orval_test_var% %NO_SUCH_VAR_X% 100%"})
                  .toString(),
              QStringLiteral("[value one] value one %NO_SUCH_VAR_X% 100%"));

    // The Process environment object reads and writes the real process environment, which the test
    // checks from the Qt side with qgetenv and qputenv.
    Variant env = call(shell, "Environment", {u"Process"});
    EXPECT_EQ(call(env, "Item", {u"ORVAL_TEST_VAR"}).toString(), QStringLiteral("value one"));
    put(env.toObject(), "Item", {u"ORVAL_TEST_VAR2"}, u"set by script");
    EXPECT_EQ(qgetenv("ORVAL_TEST_VAR2"), QByteArray("set by script"));
    bool listed = false;
    // Enumeration yields NAME=value strings, and the loop ORs the results so a match anywhere in
    // the list counts.
    for (const Variant& v : forEach(env))
        listed |= v.toString() == QStringLiteral("ORVAL_TEST_VAR2=set by script");
    EXPECT_TRUE(listed);
    call(env, "Remove", {u"ORVAL_TEST_VAR2"});
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVAL_TEST_VAR2"));
    // An empty member name reaches the default member, which gives an empty string for a removed
    // variable rather than raising an error.
    EXPECT_EQ(call(env, "", {u"ORVAL_TEST_VAR2"}).toString(), QString());
    qunsetenv("ORVAL_TEST_VAR");
}

TEST_F(Shell, CurrentDirectory)
{
    QTemporaryDir dir;
    // Saved because setting CurrentDirectory changes the working directory of the whole test
    // process.
    const QString saved = QDir::currentPath();
    put(shell, "CurrentDirectory", {}, dir.path());
    // Reading the property back gives the canonical path, so the expected value is canonicalised
    // too.
    EXPECT_EQ(call(shell, "CurrentDirectory").toString(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(errorOf([&] { put(shell, "CurrentDirectory", {}, dir.filePath("missing")); }), 76);
    QDir::setCurrent(saved);
}

TEST_F(Shell, RunStartsTheProgramDirectlyWithItsArguments)
{
    // The arguments arrive exactly as quoted: the program checks them itself.
    const QString check = R"(/bin/sh -c "test \"$1\" = \"a b\" && test \"$2\" = 'q\"q' && exit 5; exit 6" x "a b" "q\"q")";
    // With the wait flag true, Run returns the program's exit code. The result is 5 only if both
    // quoted arguments reached sh unchanged; any mismatch gives 6.
    EXPECT_EQ(call(shell, "Run", {check, 0, true}).toLong(), 5);

    // Shell syntax means nothing: ">" is an argument, no file is made.
    QTemporaryDir dir;
    const QString target = dir.filePath("made");
    // If a shell interpreted the command, the redirect would create target. Here /bin/true
    // receives ">" and the path as plain arguments and exits with 0.
    EXPECT_EQ(call(shell, "Run", {QString("/bin/true > " + target), 0, true}).toLong(), 0);
    EXPECT_FALSE(QFile::exists(target));

    // Without waiting the result is 0 at once.
    EXPECT_EQ(call(shell, "Run", {u"/bin/true"}).toLong(), 0);

    // A missing program and a blank command fail with different error numbers.
    EXPECT_EQ(errorOf([&] { call(shell, "Run", {u"/no/such/program-xyz", 0, true}); }), int32_t(0x80070002u));
    EXPECT_EQ(errorOf([&] { call(shell, "Run", {u"   "}); }), 5);
}

TEST_F(Shell, RunWithWaitEndsWhenTheScriptIsStopped)
{
    std::atomic<bool> stop{false};
    orval::script::host::HostEnvironment env;
    // The waiting Run must notice stopRequested turning true. The flag is atomic because the
    // stopper thread sets it after 200 ms while the main thread is blocked.
    env.stopRequested = [&] { return stop.load(); };
    orval::script::host::setHostEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    std::thread stopper([&] {
        QThread::msleep(200);
        stop = true;
    });
    const int32_t code = call(shell, "Run", {u"/bin/sleep 30", 0, true}).toLong();
    stopper.join();
    // The result is -1 rather than the program's exit code. The 20 s bound stays well below the 30
    // s sleep, so a Run that ignored the stop would fail the check.
    EXPECT_EQ(code, -1);
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(Shell, PopupIsAConsoleLineAnsweredByTheDefaultButton)
{
    QString out;
    orval::script::host::HostEnvironment env;
    env.writeOut = [&](const QString& t) { out += t; };
    orval::script::host::setHostEnvironment(env);
    // Each popup prints "title: text" as one line through writeOut and returns the code of its
    // default button. Without a title, only the text is printed.
    EXPECT_EQ(call(shell, "Popup", {u"Hello", 0, u"Title"}).toLong(), 1);
    EXPECT_EQ(call(shell, "Popup", {u"Sure?", 0, u"Q", 4}).toLong(), 6);          // Yes
    EXPECT_EQ(call(shell, "Popup", {u"Sure?", 0, u"Q", 4 + 256}).toLong(), 7);    // second button: No
    EXPECT_EQ(call(shell, "Popup", {u"plain"}).toLong(), 1);
    EXPECT_EQ(out, QStringLiteral("Title: Hello\nQ: Sure?\nQ: Sure?\nplain\n"));
}

TEST_F(Shell, RegistryReadWriteDelete)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("ORVAL_REGISTRY_FILE");
    // Points the registry at a file inside the temporary directory for the length of this test.
    qputenv("ORVAL_REGISTRY_FILE", dir.filePath("registry.json").toLocal8Bit());

    // Paths accept both HKCU and HKEY_CURRENT_USER. Value names are read without regard to case
    // (name against Name), and a path ending in a backslash addresses the key's default value.
    call(shell, "RegWrite", {u"HKCU\\Software\\Orval Test\\Name", u"text"});
    call(shell, "RegWrite", {u"HKEY_CURRENT_USER\\Software\\Orval Test\\Count", u"42", u"REG_DWORD"});
    call(shell, "RegWrite", {u"HKCU\\Software\\Orval Test\\", u"default"});
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Orval Test", "Count"), 42);
    EXPECT_EQ(call(shell, "RegRead", {u"HKCU\\Software\\Orval Test\\name"}).toString(), QStringLiteral("text"));
    // A REG_DWORD write of the string 42 stores an integer, so it reads back as a Long rather than
    // as text.
    EXPECT_EQ(call(shell, "RegRead", {u"HKCU\\Software\\Orval Test\\Count"}).type(), VarType::Long);
    EXPECT_EQ(call(shell, "RegRead", {u"HKCU\\Software\\Orval Test\\"}).toString(), QStringLiteral("default"));

    call(shell, "RegDelete", {u"HKCU\\Software\\Orval Test\\Name"});
    EXPECT_EQ(errorOf([&] { call(shell, "RegRead", {u"HKCU\\Software\\Orval Test\\Name"}); }), int32_t(0x80070002u));
    // Deleting the path with the trailing backslash removes the key itself, so the later delete of
    // the same path fails.
    call(shell, "RegDelete", {u"HKCU\\Software\\Orval Test\\"});
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, "Software\\Orval Test"));
    EXPECT_EQ(errorOf([&] { call(shell, "RegRead", {u"HKLM\\Software\\X"}); }), int32_t(0x80070002u));
    EXPECT_EQ(errorOf([&] { call(shell, "RegDelete", {u"HKCU\\Software\\Orval Test\\"}); }), int32_t(0x80070002u));

    if (saved.isNull())
        qunsetenv("ORVAL_REGISTRY_FILE");
    else
        qputenv("ORVAL_REGISTRY_FILE", saved);
}

} // namespace
