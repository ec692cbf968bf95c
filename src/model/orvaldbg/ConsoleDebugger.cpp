/*
 * A console debugging session that turns typed command lines into calls on the shared DebuggerHub
 * and SourceManager. Execute parses a line, sends it to one Cmd method and prints any error text
 * that method returns. AttachProject installs hub callbacks that only record the break unit, line
 * and error text, then post ShowBreak or ShowError to the event loop. Those handlers mark the
 * source manager as in break, set m_stopped and wake any waiting command. Resuming commands go
 * through ResumeAndWait, which spins nested event loops in WaitFor until a stop, the end of the
 * application, a detach or the time-out.
 */
#include "model/orvaldbg/ConsoleDebugger.h"

#include "engine/CustomUnit.h"
#include "engine/DebuggerHub.h"
#include "engine/KyUnit.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "model/DebuggerOptions.h"
#include "model/orvaldbg/CommandLine.h"
#include "platform/local/remoteapplication.h"
#include "util/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

TConsoleDebugger::TConsoleDebugger(QTextStream& out, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_out(out)
    , m_timeoutMs(timeoutMs)
{
    // The default host directory is the program's own directory; SetHostDirectory can replace it
    // later.
    m_hostDirectory = QCoreApplication::applicationDirPath();
    // The console plays the watch window's part: watches follow every break.
    SourceManager->WatchItems()->WindowOpen = true;
    // The destructor unregisters an event built the same way, so both calls must name this object
    // and the same handler.
    RegisterProjectNotifier(MakeProjectNotifyEvent<TConsoleDebugger, &TConsoleDebugger::HandleProjectNotification>(this));
}

TConsoleDebugger::~TConsoleDebugger()
{
    UnregisterProjectNotifier(MakeProjectNotifyEvent<TConsoleDebugger, &TConsoleDebugger::HandleProjectNotification>(this));
    // The hub callbacks installed by AttachProject capture this, so they are cleared here to keep
    // the hub from calling into a destroyed session.
    if (DebuggerHub) {
        DebuggerHub->OnBreak = nullptr;
        DebuggerHub->OnError = nullptr;
        DebuggerHub->OnDetach = nullptr;
    }
}

void TConsoleDebugger::PrintLine(const QString& text)
{
    m_out << text << '\n';
    // Flushing after each line lets a reader see the message before the session blocks in a wait.
    m_out.flush();
}

// ---------------------------------------------------------------------------------------
// Engine events

void TConsoleDebugger::HandleProjectNotification(TScriptProject* project, TProjectNotification kind,
                                                 TCustomUnit*)
{
    // A started script is attached when its application appears, and asked to break at
    // once: the host waits for this handler before it runs a statement.
    if ((kind == pnProjectAdded || kind == pnUnitChanged) && SourceManager->LaunchPending
        && project && project != AttachedProject() && !StartedByAnotherDebugger(project)) {
        // The pending flag is cleared before attaching, so later unit-change notifications for the
        // same launch do not attach it again.
        SourceManager->LaunchPending = false;
        m_launchedProject = project;
        AttachProject(project);
        // The requested break comes back through the hub's OnBreak callback, which AttachProject
        // has just installed.
        project->CauseBreak();
    }
}

bool TConsoleDebugger::StartedByAnotherDebugger(TScriptProject* project)
{
    const ComPtr<IRemoteDebugApplication> app = project->GetApplication();
    // The cast yields null for applications that are not the platform's RemoteApplication, and
    // such a project counts as not taken by another debugger.
    auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get());
    return remote && remote->launchedByAnotherDebugger();
}

void TConsoleDebugger::DebuggerBreak(TScriptProject*, TCustomUnit* unit, int line)
{
    // A line of -1 carries no position: only the unit is opened, and no stop is recorded or shown.
    if (line == -1) {
        SourceManager->ShowUnit(unit);
        return;
    }
    // These values are read later by ShowBreak; a second break that arrives before the timer fires
    // overwrites them.
    m_breakUnit = unit;
    m_breakLine = line;
    // Shown from the event loop, outside the engine's callback.
    QTimer::singleShot(0, this, &TConsoleDebugger::ShowBreak);
}

void TConsoleDebugger::DebuggerError(TScriptProject*, const QString& message, int line,
                                     TCustomUnit* unit)
{
    if (line == -1) {
        SourceManager->ShowUnit(unit);
        return;
    }
    m_breakUnit = unit;
    m_breakLine = line;
    m_errorText = message;
    QTimer::singleShot(0, this, &TConsoleDebugger::ShowError);
}

void TConsoleDebugger::DebuggerDetach()
{
    StopDebugging();
    // The end flag is set after detaching, so a waiting ResumeAndWait sees both an ended session
    // and no attached project.
    m_ended = true;
    PrintLine(QStringLiteral("ended"));
    Wake();
}

void TConsoleDebugger::ShowBreak()
{
    TScriptProject* project = SourceManager->Project();
    if (!project)
        return;
    bool stop = false;
    try {
        // When CheckBreak returns false nothing is printed and m_stopped stays false, so a waiting
        // command keeps waiting.
        stop = project->CheckBreak(m_breakUnit, m_breakLine);
    } catch (const std::exception& e) {
        // This runs from a timer, outside Execute's try block, so engine exceptions are caught and
        // printed here.
        PrintLine(QStringLiteral("error: ") + OneLine(ExceptionMessage(e)));
        return;
    }
    if (stop)
        ShowBreakPosition(BreakReasonText());
}

void TConsoleDebugger::ShowError()
{
    // The project may have been detached between the engine callback and this timer; the error is
    // then dropped.
    if (!SourceManager->Project())
        return;
    ShowBreakPosition(BreakReasonText());
    // The error text follows the stop line, so the position is always printed first.
    PrintLine(QStringLiteral("error: ") + OneLine(m_errorText));
}

void TConsoleDebugger::ShowBreakPosition(const QString& reason)
{
    if (m_breakUnit) {
        SourceManager->ShowUnit(m_breakUnit);
        // The execution unit and line are set only when the break has a unit, but the in-break
        // state is set in every case.
        SourceManager->ExecUnit = m_breakUnit;
        SourceManager->SetExecLine(m_breakLine);
    }
    SourceManager->SetInBreak(true);
    m_stopped = true;
    // Wake only asks the nested loop to quit, so the stop line below is still printed before the
    // waiting command goes on.
    Wake();
    PrintLine(QStringLiteral("stopped at %1:%2 reason=%3")
                  .arg(UnitFileName(m_breakUnit))
                  .arg(m_breakLine + 1)
                  .arg(reason));
}

QString TConsoleDebugger::BreakReasonText() const
{
    // Only the platform's project knows why it stopped.
    const auto* project = dynamic_cast<const TOrvalProject*>(SourceManager->Project());
    if (!project)
        return QStringLiteral("other");
    // A debugger halt and a host-initiated break both print as "break", and any value not listed
    // prints as "other".
    switch (project->BreakReason()) {
    case BREAKREASON_STEP:
        return QStringLiteral("step");
    case BREAKREASON_BREAKPOINT:
        return QStringLiteral("breakpoint");
    case BREAKREASON_DEBUGGER_HALT:
    case BREAKREASON_HOST_INITIATED:
        return QStringLiteral("break");
    case BREAKREASON_LANGUAGE_INITIATED:
        return QStringLiteral("language");
    case BREAKREASON_ERROR:
        return QStringLiteral("error");
    default:
        return QStringLiteral("other");
    }
}

// ---------------------------------------------------------------------------------------
// Attaching

TScriptProject* TConsoleDebugger::AttachedProject() const
{
    return DebuggerHub ? DebuggerHub->Project() : nullptr;
}

void TConsoleDebugger::AttachProject(TScriptProject* project)
{
    // Switching to a different project first drops the old one's breakpoints and sources;
    // attaching the same project again keeps them.
    if (project != AttachedProject())
        StopDebugging();
    DebuggerHub->SetProject(project);
    DebuggerHub->OnBreak = [this](TScriptProject* p, TCustomUnit* u, int l) { DebuggerBreak(p, u, l); };
    DebuggerHub->OnError = [this](TScriptProject* p, const QString& m, int l, TCustomUnit* u) {
        DebuggerError(p, m, l, u);
    };
    DebuggerHub->OnDetach = [this]() { DebuggerDetach(); };
    SourceManager->SetProject(project);
    // Both flags are reset so that a stop or end from an earlier project cannot satisfy a new
    // wait.
    m_ended = false;
    m_stopped = false;
    // A host may have stopped before this attach, as soon as the debugger's sink was
    // connected (cscript //X does): that break went to the project while nobody showed
    // it, and will not come again. Show it now.
    auto* stopped = dynamic_cast<TOrvalProject*>(project);
    if (stopped && stopped->InBreak() && stopped->StackFrame()) {
        TKyUnit* unit = nullptr;
        int line = -1;
        try {
            // The line comes from the unit's open source: open it first.
            if (stopped->StackFrameToUnitLine(stopped->StackFrame(), false, unit, line) && unit)
                SourceManager->ShowUnit(unit);
            // The lookup is repeated now that the source is open, and the position is shown only
            // when it resolves to a non-negative line.
            if (stopped->StackFrameToUnitLine(stopped->StackFrame(), false, unit, line) && unit && line >= 0) {
                m_breakUnit = unit;
                m_breakLine = line;
                ShowBreakPosition(BreakReasonText());
            }
        } catch (const std::exception& e) {
            PrintLine(QStringLiteral("error: ") + OneLine(ExceptionMessage(e)));
        }
    }
}

bool TConsoleDebugger::ApplicationIsSuspended(TScriptProject* project)
{
    // A null project, a missing application or a failed thread enumeration all answer false.
    ComPtr<IRemoteDebugApplication> application = project ? project->GetApplication() : nullptr;
    ComPtr<IEnumRemoteDebugApplicationThreads> threads;
    if (!application || FAILED(application->EnumThreads(&threads)) || !threads)
        return false;
    ComPtr<IRemoteDebugApplicationThread> thread;
    ULONG fetched = 0;
    // Threads are fetched one at a time, and the first one whose state has the suspended bit
    // answers true.
    while (SUCCEEDED(threads->Next(1, &thread, &fetched)) && fetched == 1 && thread) {
        DWORD state = 0;
        if (SUCCEEDED(thread->GetState(&state)) && (state & THREAD_STATE_SUSPENDED))
            return true;
    }
    return false;
}

void TConsoleDebugger::StopDebugging()
{
    // Detaching clears the breakpoint list and closes every source, so nothing carries over to the
    // next attach.
    SourceManager->SetInBreak(false);
    m_stopped = false;
    if (DebuggerHub)
        DebuggerHub->SetProject(nullptr);
    SourceManager->BreakPoints()->Clear();
    SourceManager->CloseAllSources();
    SourceManager->SetProject(nullptr);
}

void TConsoleDebugger::Shutdown()
{
    // The projects are resumed even when no project is attached.
    if (AttachedProject())
        StopDebugging();
    // Nothing this session touched stays stopped at a break.
    ResumeAllProjects();
}

// ---------------------------------------------------------------------------------------
// Waiting

bool TConsoleDebugger::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before the first wait, so a condition that already holds returns
    // true at once, even with a zero time-out.
    while (!condition()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        // Events that change the state wake the loop; the tick only bounds the wait.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The tick never exceeds 100 ms: 250 ms left waits 100 ms, and 40 ms left waits 40 ms.
        tick.start(int(qMin<qint64>(left, 100)));
        // The outer loop is saved and restored because events handled here can start another
        // WaitFor; Wake always quits the innermost loop only.
        QEventLoop* outer = m_waitLoop;
        m_waitLoop = &loop;
        loop.exec();
        m_waitLoop = outer;
    }
    return true;
}

void TConsoleDebugger::Wake()
{
    if (m_waitLoop)
        m_waitLoop->quit();
}

bool TConsoleDebugger::ResumeAndWait(const std::function<void()>& resume)
{
    m_stopped = false;
    m_ended = false;
    resume();
    // The wait also ends when the hub no longer has a project, for example after a detach that did
    // not set m_ended.
    return WaitFor([this] { return m_stopped || m_ended || !AttachedProject(); }, m_timeoutMs);
}

QString TConsoleDebugger::RequireStopped() const
{
    // An empty result means a command that needs a paused application may go on.
    if (!AttachedProject())
        return QStringLiteral("not attached");
    if (!SourceManager->InBreak())
        return QStringLiteral("the application is running");
    return QString();
}

// ---------------------------------------------------------------------------------------
// Commands

bool TConsoleDebugger::Execute(const QString& line)
{
    // Events that arrived while nobody waited (a break, an application leaving) first.
    QCoreApplication::processEvents();
    const TConsoleCommand command = ParseCommandLine(line);
    // A blank line parses to an empty name and counts as success.
    if (command.Name.isEmpty())
        return true;
    const QString& a = command.Arguments;
    const QString& n = command.Name;
    QString error;
    try {
        if (n == u"apps")
            error = CmdApps(a);
        else if (n == u"launch")
            error = CmdLaunch(a);
        else if (n == u"attach")
            error = CmdAttach(a);
        else if (n == u"detach")
            error = CmdDetach(a);
        else if (n == u"quit" || n == u"exit") {
            // The session is shut down before the quit flag is set; the caller reads that flag
            // through QuitRequested.
            Shutdown();
            m_quit = true;
        } else if (n == u"break")
            error = CmdBreak(a);
        else if (n == u"breaks")
            error = CmdBreaks(a);
        else if (n == u"enable")
            error = CmdEnable(a, true);
        else if (n == u"disable")
            error = CmdEnable(a, false);
        else if (n == u"delete")
            error = CmdDelete(a);
        else if (n == u"continue" || n == u"c")
            error = CmdResume(raContinue);
        else if (n == u"step" || n == u"s")
            error = CmdResume(raStepInto);
        else if (n == u"next" || n == u"n")
            error = CmdResume(raStepOver);
        else if (n == u"finish")
            error = CmdResume(raStepOut);
        else if (n == u"until")
            error = CmdUntil(a);
        else if (n == u"pause")
            error = CmdPause(a);
        else if (n == u"where" || n == u"bt")
            error = CmdWhere(a);
        else if (n == u"locals")
            error = CmdLocals(a);
        else if (n == u"print" || n == u"p")
            error = CmdPrint(a);
        else if (n == u"set")
            error = CmdSet(a);
        else if (n == u"watch")
            error = CmdWatch(a);
        else if (n == u"watches")
            error = CmdWatches(a);
        else if (n == u"unwatch")
            error = CmdUnwatch(a);
        else if (n == u"list" || n == u"l")
            error = CmdList(a);
        else if (n == u"help")
            error = CmdHelp(a);
        else
            error = QStringLiteral("unknown command \"%1\" (try help)").arg(n);
    } catch (const std::exception& e) {
        // An exception from any command becomes its error text and is printed like a returned
        // error.
        error = ExceptionMessage(e);
    }
    if (!error.isEmpty()) {
        PrintLine(QStringLiteral("error: ") + OneLine(error));
        // False is returned only after the error line has been printed.
        return false;
    }
    return true;
}
