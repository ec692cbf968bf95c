// The engine against real `cscript //D` hosts, found through a temporary machine debug
// manager directory: the same calls the main window makes, checked at the script's side.

#include "FakeSourceManager.h"
#include "engine/CustomBreakPoint.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "util/trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString CscriptPath = QStringLiteral(ORVAL_BIN_DIR "/cscript");

// Lines count from 0.
const QString Script = QStringLiteral(
    "Dim total\n"                  // 0
    "total = 0\n"                  // 1
    "Sub AddUp(n)\n"               // 2
    "  Dim k\n"                    // 3
    "  k = n * 2\n"                // 4
    "  total = total + k\n"        // 5
    "End Sub\n"                    // 6
    "Function Forever()\n"         // 7
    "  Do\n"                       // 8
    "  Loop\n"                     // 9
    "End Function\n"               // 10
    "For i = 1 To 10\n"            // 11
    "  AddUp i\n"                  // 12
    "Next\n"                       // 13
    "WScript.Echo \"total=\" & total\n");  // 14

bool WaitFor(const std::function<bool()>& condition, int boundMs = 10000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Stop {
    QString Kind;  // "break" or "error"
    TCustomUnit* Unit = nullptr;
    int Line = -1;
    QString Message;
};

class EngineHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(CscriptPath).isExecutable())
            GTEST_SKIP() << "cscript is not built";
        ASSERT_TRUE(m_dir.isValid());
        const QString mdm = m_dir.filePath(QStringLiteral("mdm"));
        QDir().mkpath(mdm);
        QFile::setPermissions(mdm, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ORVAL_MDM_DIR", QFile::encodeName(mdm));
        qputenv("ORVAL_REGISTRY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("registry.json"))));

        CreateDebuggerHub();
        DebuggerHub->OnBreak = [this](TScriptProject* project, TCustomUnit* unit, int line) {
            if (line == -1) {
                // As the main window does: open the unit at once.
                Sources.OpenSource(project, unit);
                ++Opened;
                return;
            }
            Stops.append({QStringLiteral("break"), unit, line, QString()});
        };
        DebuggerHub->OnError = [this](TScriptProject*, const QString& message, int line, TCustomUnit* unit) {
            Stops.append({QStringLiteral("error"), unit, line, message});
        };
        DebuggerHub->OnDetach = [this] { ++Detached; };
        ActivateProjectHook = [](TScriptProject* project, TCustomUnit*) { DebuggerHub->SetProject(project); };
        RegisterProjectNotifier(MakeProjectNotifyEvent<EngineHost, &EngineHost::Notify>(this));
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        FreeDebugManager();
        UnregisterProjectNotifier(MakeProjectNotifyEvent<EngineHost, &EngineHost::Notify>(this));
        ActivateProjectHook = nullptr;
        FreeDebuggerHub();
        qunsetenv("ORVAL_MDM_DIR");
        qunsetenv("ORVAL_REGISTRY_FILE");
    }

    void Notify(TScriptProject* project, TProjectNotification kind, TCustomUnit*)
    {
        // Attaching and asking for a break while the host waits for its announcement to
        // be acknowledged stops the script at its first statement.
        if (kind == pnProjectAdded && BreakOnAdd) {
            DebuggerHub->SetProject(project);
            project->CauseBreak();
        }
    }

    QString WriteScript(const QString& text, const QString& name = QStringLiteral("test.vbs"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    void StartHost(const QString& path)
    {
        m_process.setProgram(CscriptPath);
        m_process.setArguments({QStringLiteral("//D"), QStringLiteral("//Nologo"), path});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(5000));
    }

    // Creates the debug manager, starts the script and waits for its first stop.
    void LaunchStopped(const QString& text = Script)
    {
        CreateDebugManager();
        ASSERT_NE(DebugManager, nullptr);
        BreakOnAdd = true;
        StartHost(WriteScript(text));
        ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); })) << m_process.readAll().toStdString();
        Project = DebugManager->Projects().last();
        ASSERT_FALSE(Project->Units().isEmpty());
        Unit = Project->Units().first();
    }

    // Resumes with an action and waits for the next stop the main window would show.
    bool ResumeAndWait(int action)
    {
        const qsizetype before = Stops.size();
        Project->Resume(action);
        return WaitFor([&] { return Stops.size() > before; });
    }

    // Resumes and waits for the next break that CheckBreak says is to be shown (the engine
    // resumes the others itself), or for an error.
    bool ContinueToShownBreak()
    {
        qsizetype seen = Stops.size();
        Project->Resume(raContinue);
        for (int i = 0; i < 50; ++i) {
            if (!WaitFor([&] { return Stops.size() > seen; }))
                return false;
            seen = Stops.size();
            const Stop& last = Stops.last();
            if (last.Kind != QLatin1String("break") || Project->CheckBreak(last.Unit, last.Line))
                return true;
        }
        return false;
    }

    QString ValueOf(const QString& expression, bool sideEffects = false, int timeoutMs = 5000)
    {
        ComPtr<IkyEvalResult> result;
        Project->Evaluate(expression, timeoutMs, result, sideEffects);
        return result ? result->GetValue() : QString();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    fake::FakeSourceManager Sources;
    QList<Stop> Stops;
    int Opened = 0;
    int Detached = 0;
    bool BreakOnAdd = false;
    TOrvalProject* Project = nullptr;
    TKyUnit* Unit = nullptr;
};

}  // namespace

TEST_F(EngineHost, FindsARunningHostAndOpensItsUnits)
{
    const QString path = WriteScript(QStringLiteral("WScript.Sleep 120000\n"), QStringLiteral("sleeper.vbs"));
    StartHost(path);
    // The host publishes itself; a debug manager created afterwards finds it by enumeration.
    // A host that starts slowly on a loaded machine is waited for by its socket, so the
    // bound below is about finding it, not about how long it took to start.
    const QString mdm = QFile::decodeName(qgetenv("ORVAL_MDM_DIR"));
    ASSERT_TRUE(WaitFor([&] { return !QDir(mdm).entryList({QStringLiteral("app-*.sock")}, QDir::System).isEmpty(); },
                        120000))
        << m_process.readAll().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        CreateDebugManager();
        if (DebugManager && !DebugManager->Projects().isEmpty())
            return true;
        FreeDebugManager();
        return false;
    }));
    TOrvalProject* project = DebugManager->Projects().first();
    ASSERT_EQ(project->Units().size(), 1);
    TKyUnit* unit = project->Units().first();
    EXPECT_EQ(unit->FileName(), path);
    EXPECT_FALSE(unit->Name().isEmpty());
    QString text;
    project->GetUnitText(unit, text);
    EXPECT_EQ(text, QStringLiteral("WScript.Sleep 120000\n"));
    QStringList lines;
    project->LoadUnitText(unit, lines);
    EXPECT_EQ(lines, QStringList{"WScript.Sleep 120000"});
    QString name;
    project->GetName(name);
    EXPECT_FALSE(name.isEmpty());
}

TEST_F(EngineHost, LineMapOfTheOpenedUnit)
{
    LaunchStopped();
    EXPECT_EQ(Opened, 1);
    ASSERT_EQ(Stops.size(), 1);
    EXPECT_EQ(Stops[0].Unit, Unit);
    EXPECT_EQ(Stops[0].Line, 0);  // the first statement
    TOrvalParser* map = Project->GetUnitParser(Unit);
    EXPECT_EQ(map->LineCount(), 15);
    EXPECT_EQ(map->LineStart(1), 10);
    EXPECT_EQ(map->LineLength(1), 10);
    EXPECT_TRUE(Project->CanSetBreakPoint(Unit, 4));
    EXPECT_FALSE(Project->CanSetBreakPoint(Unit, 20));
}

TEST_F(EngineHost, BreakPointStopsTheScriptWithFramesAndLocals)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 5);
    Project->AddBreakPoint(bp);
    EXPECT_FALSE(bp->IsNotValid());
    ASSERT_TRUE(ContinueToShownBreak());
    EXPECT_EQ(Stops.last().Line, 5);
    EXPECT_EQ(Project->BreakReason(), BREAKREASON_BREAKPOINT);

    QStringList frames;
    int count = -1;
    Project->GetStackFrames([&](TCustomUnit* unit, int line, const QString& description, const QString& language) {
        if (count < 0) {
            count = line;
            return;
        }
        frames.append(QStringLiteral("%1:%2:%3").arg(unit == Unit ? "unit" : "none").arg(line).arg(language));
        Q_UNUSED(description);
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(frames, (QStringList{"unit:12:VBScript", "unit:5:VBScript"}));

    TEvalResultList locals;
    Project->GetLocals(&locals);
    QStringList names;
    for (const auto& local : locals)
        names.append(local->GetName() + QLatin1Char('=') + local->GetValue());
    EXPECT_TRUE(names.contains(QStringLiteral("n=1"))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("k=2"))) << names.join(u' ').toStdString();

    EXPECT_EQ(ValueOf(QStringLiteral("k + 40")), QStringLiteral("42"));
    EXPECT_EQ(ValueOf(QStringLiteral("k,h")), QStringLiteral("2"));  // the suffix is not the engine's
}

TEST_F(EngineHost, ConditionAndPassCount)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 4, true, QStringLiteral("n > 4"), 3);
    Project->AddBreakPoint(bp);
    QStringList seen;
    while (seen.size() < 2) {
        ASSERT_TRUE(ContinueToShownBreak());
        ASSERT_EQ(Stops.last().Kind, QStringLiteral("break"));
        seen.append(ValueOf(QStringLiteral("n")));
    }
    // Hits 3, 6, 9 reach the condition; n > 4 holds on the last two.
    EXPECT_EQ(seen, (QStringList{"6", "9"}));
}

TEST_F(EngineHost, EvaluationWithAndWithoutSideEffectsAndATimeOut)
{
    LaunchStopped();
    // Step over the declarations until "total = 0" has run.
    for (int i = 0; i < 5 && Stops.last().Line < 11; ++i)
        ASSERT_TRUE(ResumeAndWait(raStepOver));
    ASSERT_EQ(Stops.last().Line, 11);
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    // Without side effects an assignment is refused, with them it happens.
    ValueOf(QStringLiteral("total = 5"), false);
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("0"));
    ValueOf(QStringLiteral("total = 5"), true);
    EXPECT_EQ(ValueOf(QStringLiteral("total")), QStringLiteral("5"));

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ValueOf(QStringLiteral("Forever()"), true, 300),
              QStringLiteral("Evaluate timeout. Script engine is not responding"));
    EXPECT_LT(clock.elapsed(), 5000);
    // The host is still there and answers.
    EXPECT_EQ(ValueOf(QStringLiteral("1 + 1")), QStringLiteral("2"));
}

TEST_F(EngineHost, ResumeWithEachStepAction)
{
    LaunchStopped();
    TCustomBreakPoint* bp = Sources.AddUserBreakPoint(Unit, 12);
    Project->AddBreakPoint(bp);
    ASSERT_TRUE(ContinueToShownBreak());
    ASSERT_EQ(Stops.last().Line, 12);
    ASSERT_TRUE(ResumeAndWait(raStepInto));
    const int first = Stops.last().Line;  // the first statement of AddUp
    EXPECT_TRUE(first == 3 || first == 4) << first;
    ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, first + 1);
    ASSERT_TRUE(ResumeAndWait(raStepOut));
    EXPECT_TRUE(Stops.last().Line == 12 || Stops.last().Line == 13) << Stops.last().Line;
    ASSERT_TRUE(ContinueToShownBreak());  // the next round stops at the breakpoint again
    EXPECT_EQ(Stops.last().Line, 12);
    EXPECT_EQ(ValueOf(QStringLiteral("i")), QStringLiteral("2"));
    // Continue and abort end the script.
    Project->RemoveBreakPoint(bp);
    Project->Resume(raAbort);
    EXPECT_TRUE(m_process.waitForFinished(10000));
}

TEST_F(EngineHost, RunToCursor)
{
    LaunchStopped();
    Project->RunToCursor(Unit, 5);
    ASSERT_TRUE(WaitFor([&] { return Stops.size() > 1; }));
    EXPECT_EQ(Stops.last().Line, 5);
    EXPECT_TRUE(Project->CheckBreak(Unit, 5));
    EXPECT_FALSE(Project->RunToCursorPending());
    EXPECT_EQ(ValueOf(QStringLiteral("n")), QStringLiteral("1"));
    // The temporary breakpoint is gone: the script runs to its end.
    Project->Resume(raContinue);
    ASSERT_TRUE(m_process.waitForFinished(10000));
    EXPECT_TRUE(m_process.readAll().contains("total=110"));
    EXPECT_EQ(Stops.size(), 1 + 1);
}

TEST_F(EngineHost, ErrorBreakReachesOnError)
{
    LaunchStopped(QStringLiteral("Dim x\nx = 1\nx = x / 0\nWScript.Echo \"after\"\n"));
    ASSERT_TRUE(ResumeAndWait(raContinue));
    const Stop& stop = Stops.last();
    ASSERT_EQ(stop.Kind, QStringLiteral("error"));
    EXPECT_EQ(stop.Line, 2);
    EXPECT_EQ(stop.Unit, Unit);
    const QStringList parts = stop.Message.split(QStringLiteral("\r\n"));
    ASSERT_EQ(parts.size(), 2) << stop.Message.toStdString();
    EXPECT_FALSE(parts[0].isEmpty());
    EXPECT_TRUE(parts[1].contains(QStringLiteral("zero"), Qt::CaseInsensitive)) << stop.Message.toStdString();
}

TEST_F(EngineHost, HostThatExitsWhileAttachedEndsInOnDetach)
{
    LaunchStopped(QStringLiteral("Dim a\na = 1\n"));
    ASSERT_EQ(DebuggerHub->Project(), Project);
    Project->Resume(raContinue);
    ASSERT_TRUE(WaitFor([&] { return Detached > 0; }));
    EXPECT_EQ(Detached, 1);
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_TRUE(DebugManager->Projects().isEmpty());
    EXPECT_EQ(ProjectCount(), 0);
}

TEST_F(EngineHost, OnlyOneNewHostIsTakenWhileIdle)
{
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    // While idle (no source open, nothing attached) the debugger connects to one new host by
    // itself; a second one that starts meanwhile is left alone, to be picked by the user,
    // rather than connected and stopped where nobody sees it.
    StartHost(WriteScript(QStringLiteral("WScript.Sleep 2000\nStop\nWScript.Echo \"first done\"\n"),
                          QStringLiteral("first.vbs")));
    ASSERT_TRUE(WaitFor([&] { return DebugManager->Projects().size() == 1; }));
    QProcess second;
    second.start(CscriptPath, {QStringLiteral("//D"), QStringLiteral("//Nologo"),
                               WriteScript(QStringLiteral("WScript.Sleep 20000\n"), QStringLiteral("second.vbs"))});
    ASSERT_TRUE(second.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return DebugManager->Projects().size() == 2; }));
    TOrvalProject* first = DebugManager->Projects()[0];
    EXPECT_EQ(DebugManager->AppDebugger()->RoutedTo, first);
    ComPtr<IApplicationDebugger> secondsDebugger;
    EXPECT_TRUE(FAILED(DebugManager->Projects()[1]->GetApplication()->GetDebugger(&secondsDebugger)))
        << "the second host was connected too";

    // The first host's Stop is its own project's break, shown; run on, it finishes.
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }, 15000));
    EXPECT_EQ(DebuggerHub->Project(), first);
    first->Resume(raContinue);
    ASSERT_TRUE(WaitFor([&] { return m_process.state() == QProcess::NotRunning; }, 15000));
    EXPECT_TRUE(m_process.readAll().contains("first done"));
    EXPECT_EQ(Stops.size(), 1);
    second.kill();
    second.waitForFinished(5000);
}

TEST_F(EngineHost, BreakOfAnUnattachedHostAttachesItWithoutLosingTheBreak)
{
    CreateDebugManager();
    ASSERT_NE(DebugManager, nullptr);
    // //X waits for a debugger and stops at the first statement; the new project's sink is
    // connected but not attached, so the break goes through ActivateProjectHook.
    m_process.setProgram(CscriptPath);
    m_process.setArguments({QStringLiteral("//D"), QStringLiteral("//X"), QStringLiteral("//Nologo"),
                            WriteScript(QStringLiteral("Dim a\na = 1\nWScript.Echo \"a=\" & a\n"))});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    ASSERT_TRUE(m_process.waitForStarted(5000));
    ASSERT_TRUE(WaitFor([&] { return !Stops.isEmpty(); }));
    Project = DebugManager->Projects().last();
    EXPECT_EQ(DebuggerHub->Project(), Project);
    EXPECT_TRUE(Project->Attached());
    EXPECT_TRUE(Project->InBreak());
    EXPECT_EQ(Stops.last().Line, 0);
    // Still stopped: a step goes to the next statement.
    ASSERT_TRUE(ResumeAndWait(raStepOver));
    EXPECT_EQ(Stops.last().Line, 1);
    Project->Resume(raContinue);
    ASSERT_TRUE(m_process.waitForFinished(10000));
    EXPECT_TRUE(m_process.readAll().contains("a=1"));
}
