// orvaldbg --batch sessions against real cscript hosts: the console debugger drives the same
// engine and model as the main window, so these are end-to-end runs of a debugging session.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString BinDir = QStringLiteral(ORVAL_BIN_DIR);
const QString ScriptDir = QStringLiteral(ORVAL_TEST_SCRIPTS);
const QString ExampleDir = QStringLiteral(ORVAL_EXAMPLES);

struct TSessionResult {
    int ExitCode = -1;
    QString Output;  // orvaldbg's lines and whatever the debugged scripts printed
    QString OutputFile;

    QStringList Lines() const { return Output.split(u'\n', Qt::SkipEmptyParts); }
    bool Has(const QString& line) const { return Lines().contains(line); }
    // Index of the first line that starts with the text, after `from`; -1 when none.
    int Find(const QString& start, int from = 0) const
    {
        const QStringList lines = Lines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    }
    // The debugged script may still be writing after orvaldbg has ended: wait, bounded.
    bool WaitForText(const QString& text, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!Output.contains(text) && clock.elapsed() < ms) {
            QThread::msleep(50);
            QFile f(OutputFile);
            if (f.open(QIODevice::ReadOnly))
                Output = QString::fromUtf8(f.readAll());
        }
        return Output.contains(text);
    }
};

class OrvaldbgSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(BinDir + QStringLiteral("/cscript")).isExecutable())
            GTEST_SKIP() << "cscript is not built";
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.filePath("mdm"));
        QFile::setPermissions(m_dir.filePath("mdm"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    TSessionResult Run(const QStringList& commands, int timeoutSeconds = 10)
    {
        TSessionResult result;
        const QString batch = m_dir.filePath(QStringLiteral("session%1.txt").arg(++m_runs));
        QFile file(batch);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(commands.join(u'\n').toUtf8() + "\n");
        file.close();
        result.OutputFile = m_dir.filePath(QStringLiteral("out%1.txt").arg(m_runs));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVAL_MDM_DIR", m_dir.filePath("mdm"));
        env.insert("ORVAL_REGISTRY_FILE", m_dir.filePath("registry.json"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(ScriptDir);
        // A file rather than a pipe: the scripts inherit it and may write after we return.
        process.setStandardOutputFile(result.OutputFile);
        process.start(BinDir + QStringLiteral("/orvaldbg"),
                      {"--batch", batch, "--timeout", QString::number(timeoutSeconds)});
        EXPECT_TRUE(process.waitForStarted(10000));
        EXPECT_TRUE(process.waitForFinished(120000)) << "orvaldbg did not end";
        result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile out(result.OutputFile);
        if (out.open(QIODevice::ReadOnly))
            result.Output = QString::fromUtf8(out.readAll());
        return result;
    }

    static QString Script(const char* name) { return ScriptDir + u'/' + QString::fromLatin1(name); }

    QTemporaryDir m_dir;
    int m_runs = 0;
};

#define EXPECT_LINE(result, line) \
    EXPECT_TRUE((result).Has(QStringLiteral(line))) << "missing \"" << line << "\" in:\n" << (result).Output.toStdString()

// The first hit of a breakpoint with a pass count of 2 and a condition: the condition is
// evaluated on every second hit only, and stops the first time it holds there.
TEST_F(OrvaldbgSession, ConditionalBreakPointWithPassCountStopsAtTheRightHit)
{
    for (const auto& [script, name, line, condition] :
         {std::tuple{"loop.vbs", "loop.vbs", 4, "i > 2"}, std::tuple{"loop.js", "loop.js", 3, "i > 2"}}) {
        SCOPED_TRACE(script);
        TSessionResult r = Run({
            QStringLiteral("launch ") + Script(script),
            QStringLiteral("break %1:%2 if %3 pass 2").arg(name).arg(line).arg(condition),
            "continue",
            "print i",
            "continue",
            "print i",
            "quit",
        });
        EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
        EXPECT_LINE(r, "i = 4");
        EXPECT_LINE(r, "i = 6");
        EXPECT_NE(r.Find(QStringLiteral("stopped at %1:%2 reason=breakpoint").arg(name).arg(line)), -1)
            << r.Output.toStdString();
        // launch stops at the script's first statement, before anything else stops it.
        const int first = r.Find("stopped at ");
        ASSERT_NE(first, -1) << r.Output.toStdString();
        EXPECT_TRUE(r.Lines()[first].startsWith("stopped at " + QString::fromLatin1(name) + ":"));
        EXPECT_TRUE(r.Lines()[first].endsWith(" reason=break")) << r.Output.toStdString();
    }
}

TEST_F(OrvaldbgSession, LocalsAndWatchesFollowTheSteps)
{
    TSessionResult r = Run({
        "launch " + Script("calls.vbs"),
        "break calls.vbs:3",
        "watch n * 10",
        "continue",
        "locals",
        "watches",
        "next",
        "locals r",
        "where",
        "finish",
        "print v",
        "quit",
    });
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    EXPECT_LINE(r, "stopped at calls.vbs:3 reason=breakpoint");
    EXPECT_LINE(r, "1: n * 10 = 210");
    EXPECT_NE(r.Find("n = 21 : "), -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("r = 42 : "), -1) << r.Output.toStdString();
    EXPECT_LINE(r, "stopped at calls.vbs:4 reason=step");
    // Two frames, the outermost first.
    const QStringList lines = r.Lines();
    const int outer = int(lines.indexOf(QRegularExpression("^1: .* at calls\\.vbs:8( .*)?$")));
    const int inner = int(lines.indexOf(QRegularExpression("^2: .* at calls\\.vbs:4( .*)?$")));
    EXPECT_NE(outer, -1) << r.Output.toStdString();
    EXPECT_EQ(inner, outer + 1) << r.Output.toStdString();
}

TEST_F(OrvaldbgSession, AnAssignmentChangesWhatTheScriptPrints)
{
    for (const auto& [script, line] : {std::pair{"loop.vbs", 4}, std::pair{"loop.js", 3}}) {
        SCOPED_TRACE(script);
        TSessionResult r = Run({
            "launch " + Script(script),
            QStringLiteral("break %1:%2").arg(script).arg(line),
            "continue",
            "set total = 100",
            "delete 1",
            "continue",
            "quit",
        });
        EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
        EXPECT_LINE(r, "total = 100");
        EXPECT_LINE(r, "ended");
        // 100 + 1 + 2 + ... + 10
        EXPECT_TRUE(r.WaitForText("total=155")) << r.Output.toStdString();
    }
}

TEST_F(OrvaldbgSession, AScriptErrorStopsWithItsMessage)
{
    for (const auto& [script, line] : {std::pair{"fail.vbs", 3}, std::pair{"fail.js", 3}}) {
        SCOPED_TRACE(script);
        TSessionResult r = Run({"launch " + Script(script), "continue", "quit"});
        EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
        const int stop = r.Find(QStringLiteral("stopped at %1:%2 reason=error").arg(script).arg(line));
        ASSERT_NE(stop, -1) << r.Output.toStdString();
        ASSERT_GT(r.Lines().size(), stop + 1);
        EXPECT_TRUE(r.Lines()[stop + 1].startsWith("error: ")) << r.Output.toStdString();
        EXPECT_GT(r.Lines()[stop + 1].size(), 10);
    }
}

TEST_F(OrvaldbgSession, DetachingLetsTheScriptFinish)
{
    TSessionResult r = Run({
        "launch " + Script("loop.vbs"),
        "break loop.vbs:4",
        "continue",
        "detach",
        "breaks",
        "print i",
        "quit",
    });
    // After detaching nothing can be inspected: the print is the failing command.
    EXPECT_EQ(r.ExitCode, 1) << r.Output.toStdString();
    EXPECT_LINE(r, "error: process not accesible");
    EXPECT_EQ(r.Find("1: loop.vbs"), -1) << "breakpoints outlived the attachment";
    EXPECT_TRUE(r.WaitForText("total=55")) << r.Output.toStdString();
}

TEST_F(OrvaldbgSession, UntilAndStepInto)
{
    TSessionResult r = Run({
        "launch " + Script("calls.vbs"),
        "until 8",
        "step",
        "where",
        "until 6",
        "quit",
    });
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    // Run to a line arrives as a breakpoint of the engine's own.
    EXPECT_LINE(r, "stopped at calls.vbs:8 reason=breakpoint");
    // Into the function, on its first statement.
    EXPECT_LINE(r, "stopped at calls.vbs:2 reason=step");
    EXPECT_NE(r.Find("2: Twice at calls.vbs:2"), -1) << r.Output.toStdString();
    // Line 6 is never reached again: the script ends first, and the run still counts as
    // done ("ended"), not as a time-out.
    EXPECT_LINE(r, "ended");
}

// A script that was started without the debugger: listed, attached, paused while it runs,
// changed, and let go.
TEST_F(OrvaldbgSession, AttachToARunningScriptAndPauseIt)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVAL_MDM_DIR", m_dir.filePath("mdm"));
    env.insert("ORVAL_REGISTRY_FILE", m_dir.filePath("registry.json"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(BinDir + "/cscript", {"//D", Script("sleeper.vbs")});
    ASSERT_TRUE(host.waitForStarted(10000));
    // The host publishes itself in the directory once it is debuggable.
    QElapsedTimer clock;
    clock.start();
    while (QDir(m_dir.filePath("mdm")).entryList(QDir::System | QDir::Files).isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(20);

    TSessionResult r = Run({"apps", "attach 1", "pause", "set stopNow = True", "detach", "quit"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    EXPECT_NE(r.Find("1: "), -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("  1.1: "), -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("attached to "), -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("stopped at sleeper.vbs:"), -1) << r.Output.toStdString();
    EXPECT_LINE(r, "stopNow = True");

    const bool finished = host.waitForFinished(10000);
    if (!finished)
        host.kill();
    EXPECT_TRUE(finished) << "the script kept running after the debugger let it go";
    EXPECT_TRUE(QString::fromUtf8(host.readAll()).contains("stopped after "));
}

// A host started with //X waits for a debugger and stops at its first statement for it:
// attaching shows that stop, and the commands that need one work at once.
TEST_F(OrvaldbgSession, AttachShowsTheFirstStopOfAHostThatWaitsForADebugger)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVAL_MDM_DIR", m_dir.filePath("mdm"));
    env.insert("ORVAL_REGISTRY_FILE", m_dir.filePath("registry.json"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(BinDir + "/cscript", {"//Nologo", "//X", Script("calls.vbs")});
    ASSERT_TRUE(host.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    while (QDir(m_dir.filePath("mdm")).entryList({"app-*.sock"}, QDir::System).isEmpty() && clock.elapsed() < 60000)
        QThread::msleep(20);

    TSessionResult r = Run({"apps", "attach 1", "where", "continue", "quit"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    const int stop = r.Find("stopped at calls.vbs:");
    EXPECT_NE(stop, -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("1: Global code at calls.vbs:", stop), -1) << r.Output.toStdString();
    const bool finished = host.waitForFinished(20000);
    if (!finished)
        host.kill();
    EXPECT_TRUE(finished) << "the script stayed stopped";
}

// The sample scripts a new user debugs first, with what their comments suggest trying.
TEST_F(OrvaldbgSession, TheExamplesStopWhereTheirCommentsSay)
{
    const QString vbsLoop = ExampleDir + "/vbscript/loop.vbs", jsLoop = ExampleDir + "/jscript/loop.js";
    const QString vbsError = ExampleDir + "/vbscript/error.vbs", jsError = ExampleDir + "/jscript/error.js";
    // The examples ship with the program: one that is missing is a failure, not a reason
    // to test nothing.
    for (const QString& f : {vbsLoop, jsLoop, vbsError, jsError})
        ASSERT_TRUE(QFileInfo::exists(f)) << "example missing: " << f.toStdString();

    TSessionResult r = Run({"launch " + vbsLoop, "break loop.vbs:18 if start = 27", "continue", "print start",
                            "print steps", "watch longest", "quit"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    EXPECT_LINE(r, "stopped at loop.vbs:18 reason=breakpoint");
    EXPECT_LINE(r, "start = 27");
    EXPECT_LINE(r, "steps = 0");
    EXPECT_LINE(r, "1: longest = 23");  // start 25 has the longest run below 27

    r = Run({"launch " + jsLoop, "break loop.js:15 if n == 101", "continue", "print n", "print count", "quit"});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.toStdString();
    EXPECT_LINE(r, "n = 101");
    EXPECT_LINE(r, "count = 25");

    r = Run({"launch " + vbsError, "continue", "where", "quit"});
    EXPECT_LINE(r, "stopped at error.vbs:14 reason=error");
    EXPECT_NE(r.Find("error: VBScript runtime error: "), -1) << r.Output.toStdString();
    EXPECT_NE(r.Find("2: Average at error.vbs:14"), -1) << r.Output.toStdString();

    r = Run({"launch " + jsError, "continue", "quit"});
    EXPECT_LINE(r, "stopped at error.js:9 reason=error");
    EXPECT_NE(r.Find("error: JScript runtime error: "), -1) << r.Output.toStdString();
}

TEST_F(OrvaldbgSession, FailingCommandEndsTheBatchWithStatusOne)
{
    TSessionResult r = Run({"breaks", "frobnicate", "apps"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Lines(), QStringList{"error: unknown command \"frobnicate\" (try help)"});
}

}  // namespace
