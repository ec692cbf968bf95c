// The engine against real `node --inspect-brk` processes: the same calls the main window
// makes for a script host, through the DevTools protocol platform.

#include "FakeSourceManager.h"
#include "engine/CustomBreakPoint.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "engine/EvalResult.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "platform/cdp/cdpexpression.h"
#include "platform/cdp/cdpregistry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs the debug engine against real node processes and checks stops, breakpoints, steps, locals,
// evaluation, detaching, and attaching to an inspector that is already listening. SetUp points the
// engine's machine debug manager directory and registry file at a temporary directory. It then
// creates the debugger hub and sends its break, error and detach callbacks into Stops and
// Detached. LaunchStopped creates the debug manager and sets BreakOnAdd, so Notify attaches and
// breaks the new project as soon as it is added; it then launches node on a written script and
// waits for the first stop. The tests wait on Stops and Detached through WaitFor, and the QString
// PrintTo shows values in quotes in gtest failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using orval::platform::cdp::CdpRegistry;
using orval::platform::cdp::NodeLaunch;

// Lines count from 0.
const QString Script = QStringLiteral(
    "function addUp(n) {\n"                          // 0
    "  const k = n * 2;\n"                           // 1
    "  total += k;\n"                                // 2
    "  return k;\n"                                  // 3
    "}\n"                                            // 4
    "let total = 0;\n"                               // 5
    "const point = { x: 1, y: 2, name: \"p\" };\n"   // 6
    "for (let i = 1; i <= 10; i++) {\n"              // 7
    "  addUp(i);\n"                                  // 8
    "}\n"                                            // 9
    "console.log(\"total=\" + total);\n");           // 10

// Returns true at once if the condition already holds; otherwise it runs queued Qt events for up
// to 20 ms between checks, and returns false once boundMs has passed without the condition
// holding.
bool WaitFor(const std::function<bool()>& condition, int boundMs = 15000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Without running events here, nothing queued to the main thread would be delivered while
        // the test waits, so the callbacks that fill Stops could not run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One entry recorded by a hub callback: Kind is "break" or "error", Line is the 0-based line the
// callback gave, and Message is set only for errors.
struct Stop {
    QString Kind;
    TCustomUnit* Unit = nullptr;
    int Line = -1;
    QString Message;
};

// Fixture for every node test; CdpFirstStop reuses it for the parameterised first-stop cases.
class CdpEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without node on the PATH the tests are skipped, not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(m_dir.isValid());
        const QString mdm = m_dir.filePath(QStringLiteral("mdm"));
        QDir().mkpath(mdm);
        QFile::setPermissions(mdm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both variables are set before any debug manager is created and are unset again in
        // TearDown.
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(mdm));
        qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.json"))));

        CreateDebuggerHub();
        // A line of -1 asks for the unit to be opened, as the main window does, and is not
        // recorded as a stop; every other break adds one entry.
        DebuggerHub->OnBreak = [this](TScriptProject* project, TCustomUnit* unit, int line) {
            if (line == -1) {
                Sources.OpenSource(project, unit);
                return;
            }
            Stops.append({QStringLiteral("break"), unit, line, QString()});
        };
        DebuggerHub->OnError = [this](TScriptProject*, const QString& message, int line, TCustomUnit* unit) {
            Stops.append({QStringLiteral("error"), unit, line, message});
        };
        DebuggerHub->OnDetach = [this] { ++Detached; };
        // When the engine asks to activate a project, that project becomes the hub's current one.
        ActivateProjectHook = [](TScriptProject* project, TCustomUnit*) { DebuggerHub->SetProject(project); };
        // TearDown must unregister the same event, built the same way from this fixture.
        RegisterProjectNotifier(MakeProjectNotifyEvent<CdpEngine, &CdpEngine::Notify>(this));
    }

    void TearDown() override
    {
        // m_launch is null in tests that never call LaunchStopped, such as the endpoint test.
        if (m_launch && m_launch->process().state() != QProcess::NotRunning) {
            m_launch->process().kill();
            m_launch->process().waitForFinished(5000);
        }
        // Let the removal of a killed process reach the engine before it goes.
        WaitFor([] { return !DebugManager || DebugManager->Projects().isEmpty(); }, 5000);
        // Teardown roughly reverses creation: first the manager, then the notifier and hook, then
        // the hub.
        FreeDebugManager();
        UnregisterProjectNotifier(MakeProjectNotifyEvent<CdpEngine, &CdpEngine::Notify>(this));
        ActivateProjectHook = nullptr;
        FreeDebuggerHub();
        qunsetenv("ORVAL_MDM_DIR");
        qunsetenv("ORVAL_REGISTRY_FILE");
    }

    void Notify(TScriptProject* project, TProjectNotification kind, TCustomUnit*)
    {
        // Only after LaunchStopped has set BreakOnAdd. The added project becomes the hub's and is
        // told to break, so node, waiting under --inspect-brk, stops at its first statement.
        if (kind == pnProjectAdded && BreakOnAdd) {
            DebuggerHub->SetProject(project);
            project->CauseBreak();
        }
    }

    // Writes the text as UTF-8 into the temporary directory and returns the full path. A failed
    // open is reported, but the path is still returned.
    QString WriteScript(const QString& text, const QString& name = QStringLiteral("test.js"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Leaves the fixture stopped at the script's first statement with Project and Unit set. The
    // wait ends on the first recorded stop or on the launch failing, and node's output is printed
    // if it fails.
    void LaunchStopped(const QString& text = Script, const QString& name = QStringLiteral("test.js"))
    {
        CreateDebugManager();
        ASSERT_NE(DebugManager, nullptr);
        BreakOnAdd = true;
        Path = WriteScript(text, name);
        m_launch = CdpRegistry::instance().launchNode(Path);
        ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty() || m_launch->failed(); }))
            << m_launch->output().toStdString();
        ASSERT_FALSE(m_launch->failed()) << m_launch->error().toStdString() << m_launch->output().toStdString();
        // The launched script's project is taken to be the newest one in the manager.
        Project = DebugManager->Projects().last();
        ASSERT_EQ(Project->Units().size(), 1);
        Unit = Project->Units().first();
    }

    // Returns true once any new stop, break or error, is recorded after the resume; the kind and
    // line are not checked.
    bool ResumeAndWait(int action)
    {
        const qsizetype before = Stops.size();
        Project->Resume(action);
        return WaitFor([&] { return Stops.size() > before; });
    }

    // Continues until a break that CheckBreak accepts, or any error, is recorded; up to 50
    // rejected breaks are skipped. The loop never resumes after a rejected break, so each further
    // stop has to arrive without another Resume call.
    bool ContinueToShownBreak()
    {
        qsizetype seen = Stops.size();
        Project->Resume(raContinue);
        for (int i = 0; i < 50; ++i) {
            if (!WaitFor([&] { return Stops.size() > seen; }))
                return false;
            seen = Stops.size();
            const Stop& last = Stops.last();
            // With a condition or pass count, a break the engine reaches may not be one to show;
            // CheckBreak decides, as it does for the main window.
            if (last.Kind != QLatin1String("break") || Project->CheckBreak(last.Unit, last.Line))
                return true;
        }
        return false;
    }

    // Gives the evaluated value as text, or an empty string when Evaluate returned no result.
    // sideEffects lets calls and assignments run, and timeoutMs bounds the wait.
    QString ValueOf(const QString& expression, bool sideEffects = false, int timeoutMs = 5000)
    {
        ComPtr<IkyEvalResult> result;
        Project->Evaluate(expression, timeoutMs, result, sideEffects);
        return result ? result->GetValue() : QString();
    }

    // Only meaningful after LaunchStopped has set m_launch.
    bool ProcessEnded() { return m_launch->process().state() == QProcess::NotRunning; }

    QTemporaryDir m_dir;
    std::shared_ptr<NodeLaunch> m_launch;
    fake::FakeSourceManager Sources;
    // Every break with a line and every error, in arrival order. Tests compare the size before and
    // after a resume to detect new entries.
    QList<Stop> Stops;
    int Detached = 0;
    // Stays false in the endpoint test, so the project found there is not broken on arrival and
    // the script keeps running.
    bool BreakOnAdd = false;
    QString Path;
    TOrvalProject* Project = nullptr;
    TKyUnit* Unit = nullptr;
};

}  // namespace

TEST_F(CdpEngine, LaunchStopsAtTheFirstStatementWithTheScriptAsItsUnit)
{
    LaunchStopped();
    ASSERT_EQ(Stops.size(), 1);
    EXPECT_EQ(Stops[0].Kind, QStringLiteral("break"));
    EXPECT_EQ(Stops[0].Unit, Unit);
    EXPECT_EQ(Stops[0].Line, 5);
    EXPECT_EQ(Unit->FileName(), Path);
    EXPECT_EQ(Unit->Name(), QStringLiteral("test.js"));
    QString text;
    Project->GetUnitText(Unit, text);
    EXPECT_EQ(text, Script);
    EXPECT_TRUE(Project->CanSetBreakPoint(Unit, 2));
    EXPECT_FALSE(Project->CanSetBreakPoint(Unit, 40));
}

TEST_F(CdpEngine, BreakPointByLineStopsWithTheCallStackAndLocals)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 2);
    Project->AddBreakPoint(bp);
    EXPECT_FALSE(bp->IsNotValid());
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Line, 2);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_BREAKPOINT);

    QStringList frames;
    int count = -1;
    // The first call of the callback carries the frame count in its line argument. Each later call
    // is one frame, listed outermost first, as the expected list shows.
    Project->GetStackFrames([&](TCustomUnit* unit, int line, const QString& description, const QString& language) {
        if (count < 0) {
            count = line;
            return;
        }
        frames.append(QStringLiteral("%1:%2:%3:%4").arg(unit == Unit ? "unit" : "none", description).arg(line).arg(language));
    });
    // The runtime's own frames (the module loader below the script) are left out.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(frames, (QStringList{"unit:Global code:8:JavaScript", "unit:addUp:2:JavaScript"}));

    TEvalResultList locals;
    Project->GetLocals(&locals);
    QStringList names;
    for (const auto& local : locals)
        names.append(local->GetName() + QLatin1Char('=') + local->GetValue());
    // In addUp(1), n is 1 and k is n*2, which is 2, so k + 40 evaluates to 42.
    EXPECT_TRUE(names.contains(QStringLiteral("n=1"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("k=2"))) << names.join(u' ').toStdString();
    EXPECT_EQ(ValueOf(QStringLiteral("k + 40")), QStringLiteral("42"));
}

TEST_F(CdpEngine, LocalsOfTheModuleWithAnObjectExpanded)
{
    LaunchStopped();
    Project->RunToCursor(Unit, 8);
    ASSERT_TRUE(WaitFor([&] { return Stops.size() > 1; }));
    ASSERT_EQ(Stops.last().Line, 8);
    ASSERT_TRUE(Project->CheckBreak(Unit, 8));
    TEvalResultList locals;
    Project->GetLocals(&locals);
    ComPtr<IkyEvalResult> point;
    QStringList names;
    for (const auto& local : locals) {
        names.append(local->GetName());
        if (local->GetName() == QLatin1String("point"))
            point = local;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("i"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("total"))) << names.join(u' ').toStdString();
    ASSERT_TRUE(point) << names.join(u' ').toStdString();
    EXPECT_EQ(point->GetType(), QStringLiteral("Object"));
    // point has three properties: x, y and name. Each member's full name is its path from point,
    // for example point.x.
    EXPECT_EQ(point->GetMemberCount(), 3);
    QStringList members;
    for (const auto& m : GetPropertyMembers(point->GetDebugProperty().get(), ResultFieldsForTree))
        members.append(QStringLiteral("%1=%2 (%3)").arg(m->GetName(), m->GetValue(),
                                                          GetPropertyFullName(m->GetDebugProperty().get())));
    EXPECT_EQ(members, (QStringList{"x=1 (point.x)", "y=2 (point.y)", "name=\"p\" (point.name)"}));
}

TEST_F(CdpEngine, StepIntoOverAndOut)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 8);
    Project->AddBreakPoint(bp);
    ASSERT_TRUE(ContinueToShownBreak());
    ASSERT_EQ(Stops.last().Line, 8);
    ASSERT_TRUE(ResumeAndWait(raStepInto));
    EXPECT_EQ(Stops.last().Line, 1);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_STEP);
    ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, 2);
    ASSERT_TRUE(ResumeAndWait(raStepOut));
    EXPECT_TRUE(Stops.last().Line == 8 || Stops.last().Line == 7) << Stops.last().Line;
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Line, 8);
    // The second round of the loop stops at the breakpoint again, so i is 2.
    EXPECT_EQ(ValueOf(QStringLiteral("i")), QStringLiteral("2"));
}

TEST_F(CdpEngine, EvaluationWithAndWithoutSideEffectsAndATimeOut)
{
    LaunchStopped();
    Project->RunToCursor(Unit, 8);
    ASSERT_TRUE(WaitFor([&] { return Stops.size() > 1; }));
    ASSERT_TRUE(Project->CheckBreak(Unit, 8));
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    // Without side effects a call and an assignment are refused, with them they run.
    EXPECT_EQ(ValueOf(QStringLiteral("addUp(5)")),
              QStringLiteral("Calls are not allowed in an evaluation without side effects"));
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    // With side effects, addUp(5) runs: it returns 5*2 = 10 and adds it to total, which becomes 0
    // + 10 = 10.
    EXPECT_EQ(ValueOf(QStringLiteral("addUp(5)"), true), QStringLiteral("10"));
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("10"));
    EXPECT_EQ(ValueOf(QStringLiteral("point.name")), QStringLiteral("\"p\""));
    EXPECT_EQ(ValueOf(QStringLiteral("nosuchname")), QStringLiteral("ReferenceError: nosuchname is not defined"));

    // The runtime ends an endless evaluation at the time-out the debugger waits for, not
    // at a fixed bound of its own: the next evaluation is not kept waiting behind it.
    QElapsedTimer clock;
    clock.start();
    // The endless call must give up within 5000 ms of its 500 ms time-out, and the next evaluation
    // must still answer.
    EXPECT_EQ(ValueOf(QStringLiteral("(() => { for (;;) {} })()"), true, 500),
              QStringLiteral("Evaluate timeout. Script engine is not responding"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(ValueOf(QStringLiteral("1 + 1"), false, 3000), QStringLiteral("2"));
}

TEST_F(CdpEngine, ConditionAndPassCount)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 1, true, QStringLiteral("n > 4"), 3);
    Project->AddBreakPoint(bp);
    QStringList seen;
    while (seen.size() < 2) {
        ASSERT_TRUE(ContinueToShownBreak());
        ASSERT_EQ(Stops.last().Kind, QStringLiteral("break"));
        seen.append(ValueOf(QStringLiteral("n")));
    }
    EXPECT_EQ(seen, (QStringList{"6", "9"}));
}

TEST_F(CdpEngine, UncaughtExceptionStopsWithItsMessage)
{
    LaunchStopped(QStringLiteral("let a = 1;\nconst o = null;\na = o.f;\nconsole.log('after');\n"));
    ASSERT_TRUE(ResumeAndWait(raContinue));
    const Stop& stop = Stops.last();
    ASSERT_EQ(stop.Kind, QStringLiteral("error"));
    EXPECT_EQ(stop.Line, 2);
    EXPECT_EQ(stop.Unit, Unit);
    // The message is the exception's kind, then CR LF, then its text.
    EXPECT_EQ(stop.Message,
              QStringLiteral("Uncaught TypeError\r\nCannot read properties of null (reading 'f')"));
}

TEST_F(CdpEngine, TheProcessEndingRemovesTheApplication)
{
    LaunchStopped();
    ASSERT_EQ(DebuggerHub->Project(), Project);
    // With no breakpoints the script runs to its end, and that ending detaches and removes the
    // project.
    Project->Resume(raContinue);
    ASSERT_TRUE(WaitFor([&] { return Detached > 0; }));
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_TRUE(DebugManager->Projects().isEmpty());
    EXPECT_EQ(ProjectCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return ProcessEnded(); }));
    // total is 2*(1+2+...+10) = 110.
    EXPECT_TRUE(m_launch->output().contains("total=110")) << m_launch->output().toStdString();
    EXPECT_FALSE(m_launch->failed()) << m_launch->error().toStdString();
}

TEST_F(CdpEngine, DetachingLeavesTheScriptRunning)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 2);
    Project->AddBreakPoint(bp);
    ASSERT_TRUE(ContinueToShownBreak());
    const qsizetype stops = Stops.size();
    // Stop Debugging: the breakpoint and the stop go, the script runs to its end.
    DebuggerHub->SetProject(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ProcessEnded(); }));
    EXPECT_TRUE(m_launch->output().contains("total=110")) << m_launch->output().toStdString();
    EXPECT_EQ(Stops.size(), stops);
}

TEST_F(CdpEngine, AScriptAtAListedEndpointIsFoundAttachedAndLetGo)
{
    // A free port of the loopback for the script's inspector.
    QTcpServer probe;
    // Listening on port 0 makes the system pick a free port, which is released again for node to
    // use.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString path = WriteScript(QStringLiteral(
        "let ticks = 0;\n"                       // 0
        "const timer = setInterval(() => {\n"    // 1
        "  ticks++;\n"                           // 2
        "  if (ticks === 200) {\n"               // 3
        "    clearInterval(timer);\n"            // 4
        "    console.log(\"ticks=\" + ticks);\n" // 5
        "  }\n"                                  // 6
        "}, 25);\n"), QStringLiteral("ticker.js"));
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    // Uses --inspect rather than --inspect-brk, so the script starts running at once.
    node.start(QStringLiteral("node"), {QStringLiteral("--inspect=127.0.0.1:%1").arg(port), path});
    // Waits for node to report that its inspector is listening before the engine is told where to
    // look.
    ASSERT_TRUE(WaitFor([&] { return node.peek(4096).contains("Debugger listening"); }));
    qputenv("ORVAL_CDP_ENDPOINTS", QStringLiteral("127.0.0.1:%1").arg(port).toUtf8());

    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    // The manager finds the script at the listed endpoint by itself, and the variable is then
    // unset.
    ASSERT_TRUE(WaitFor([&] { return !DebugManager->Projects().isEmpty(); }));
    qunsetenv("ORVAL_CDP_ENDPOINTS");
    Project = DebugManager->Projects().first();
    ASSERT_EQ(Project->Units().size(), 1);
    Unit = Project->Units().first();
    EXPECT_EQ(Unit->FileName(), path);

    // As the main window does when the user picks the script in the running scripts window.
    DebuggerHub->SetProject(Project);
    Sources.OpenSource(Project, Unit);
    // Break at Next Statement stops the script in its next timer callback.
    ASSERT_TRUE(SUCCEEDED(Project->CauseBreak()));
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }));
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_DEBUGGER_HALT);
    // Somewhere in the callback, its closing brace (the return) included.
    EXPECT_TRUE(Stops.last().Line >= 2 && Stops.last().Line <= 7) << Stops.last().Line;
    // Stops is cleared so the next wait sees only the breakpoint's stop.
    Stops.clear();
    Project->Resume(raContinue);

    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 2);
    Project->AddBreakPoint(bp);
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }));
    EXPECT_EQ(Stops.last().Line, 2);
    ASSERT_TRUE(Project->CheckBreak(Unit, 2));
    const int ticks = ValueOf(QStringLiteral("ticks")).toInt();
    // ticks below 200 shows the interval had not finished when the script stopped.
    EXPECT_LT(ticks, 200);
    QStringList frames;
    Project->GetStackFrames([&](TCustomUnit* unit, int line, const QString& description, const QString&) {
        if (unit)
            frames.append(QStringLiteral("%1:%2").arg(description).arg(line));
    });
    // The timer's callback has no name; the runtime's timer code under it is left out.
    EXPECT_EQ(frames, (QStringList{"(anonymous function):2"}));

    // Stop Debugging: the script goes on to its end, and its ending removes it.
    DebuggerHub->SetProject(nullptr);
    // 200 ticks 25 ms apart take about 5 s of running, inside WaitFor's default 15 s bound.
    ASSERT_TRUE(WaitFor([&] { return node.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(node.readAll().contains("ticks=200"));
    // The node process ending is what removes the project from the manager.
    ASSERT_TRUE(WaitFor([&] { return DebugManager->Projects().isEmpty(); }));
}

// An ES module waits at its very first character; the stop is at its first statement,
// wherever that is, and breakpoints and steps work in it as in a script.
struct FirstStopCase {
    const char* name;
    const char* file;
    const char* text;
    // 0-based line of the expected first stop.
    int line;
};

// Prints only the case's name in gtest messages.
void PrintTo(const FirstStopCase& c, std::ostream* os)
{
    *os << c.name;
}

class CdpFirstStop : public CdpEngine, public ::testing::WithParamInterface<FirstStopCase> {};

TEST_P(CdpFirstStop, StopsAtTheFirstStatement)
{
    // The extension decides how node loads the file: .mjs as an ES module, .js as a script.
    LaunchStopped(QString::fromUtf8(GetParam().text), QString::fromLatin1(GetParam().file));
    ASSERT_EQ(Stops.size(), 1);
    EXPECT_EQ(Stops[0].Unit, Unit);
    EXPECT_EQ(Stops[0].Line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CdpFirstStop,
    ::testing::Values(
        FirstStopCase { "ModuleStartingWithAStatement", "s.mjs", "let a = 1;\nlet b = 2;\n", 0 },
        FirstStopCase { "ModuleStartingWithAComment", "c.mjs", "// first\nlet a = 1;\n", 1 },
        FirstStopCase { "ModuleWithBlankLinesAndABlockComment", "b.mjs", "\n/* a\n   b */\n\nconst a = [1];\n", 4 },
        FirstStopCase { "ModuleStartingWithAFunction", "f.mjs", "// f\nfunction f() {\n  return 1;\n}\nf();\n", 4 },
        FirstStopCase { "ScriptStartingWithAComment", "c.js", "// first\nlet a = 1;\n", 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdpEngine, ModuleBreakpointStepAndLocals)
{
    LaunchStopped(QStringLiteral("// A module.\n"                        // 0
                                 "function twice(n) {\n"                 // 1
                                 "  const r = n * 2;\n"                  // 2
                                 "  return r;\n"                         // 3
                                 "}\n"                                   // 4
                                 "const box = { v: 3, list: [1, 2] };\n" // 5
                                 "const got = twice(box.v);\n"           // 6
                                 "console.log(got);\n"),                 // 7
                  QStringLiteral("m.mjs"));
    ASSERT_EQ(Stops.last().Line, 5);
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 2);
    Project->AddBreakPoint(bp);
    EXPECT_FALSE(bp->IsNotValid());
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Line, 2);
    // twice(box.v) passes box.v, which is 3.
    EXPECT_EQ(ValueOf(QStringLiteral("n")), QStringLiteral("3"));
    ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, 3);
    // r is 3 * 2 = 6.
    EXPECT_EQ(ValueOf(QStringLiteral("r")), QStringLiteral("6"));
    // Out of the call: back on the caller's line for the rest of it, or on the next one.
    ASSERT_TRUE(ResumeAndWait(raStepOut));
    ASSERT_TRUE(Stops.last().Line == 6 || Stops.last().Line == 7) << Stops.last().Line;
    if (Stops.last().Line == 6)
        ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, 7);
    TEvalResultList locals;
    Project->GetLocals(&locals);
    QStringList names;
    for (const auto& local : locals)
        names.append(local->GetName() + QLatin1Char('=') + local->GetValue());
    EXPECT_TRUE(names.contains(QStringLiteral("got=6"))) << names.join(u' ').toStdString();
    // box is an object, so it is shown as {...} rather than with its members; got is twice(3) = 6.
    EXPECT_TRUE(names.contains(QStringLiteral("box={...}"))) << names.join(u' ').toStdString();
}
