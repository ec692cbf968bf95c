#pragma once
// A debugging session on the console: the same engine, source manager, breakpoint list and
// watch list as the main window, driven by typed or scripted commands. It answers the engine
// the way the main window does: breaks are recorded in the engine's callback and shown later
// from the event loop, never resumed from inside the callback.

#include "model/EngineTypes.h"
#include "model/SourceManager.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QUrl>

#include <functional>

class TCustomUnit;
class TScriptProject;

class TConsoleDebugger : public QObject {
    Q_OBJECT
public:
    TConsoleDebugger(QTextStream& out, int timeoutMs, QObject* parent = nullptr);
    ~TConsoleDebugger() override;

    // Runs one command line; false when it failed (its error has been printed then).
    bool Execute(const QString& line);
    bool QuitRequested() const { return m_quit; }
    // Detaches when attached; the program calls it before it ends.
    void Shutdown();

    // The directory where cscript is looked for (the program's own directory).
    void SetHostDirectory(const QString& directory) { m_hostDirectory = directory; }

private:
    // A host that another debugger started is never taken by this one.
    static bool StartedByAnotherDebugger(TScriptProject* project);
    // Engine events, as the main window takes them.
    void DebuggerBreak(TScriptProject* project, TCustomUnit* unit, int line);
    void DebuggerError(TScriptProject* project, const QString& message, int line, TCustomUnit* unit);
    void DebuggerDetach();
    void HandleProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);
    void ShowBreak();
    void ShowError();
    void ShowBreakPosition(const QString& reason);

    void AttachProject(TScriptProject* project);
    // Whether a thread of the project's application is stopped, as the host says.
    static bool ApplicationIsSuspended(TScriptProject* project);
    void StopDebugging();
    TScriptProject* AttachedProject() const;

    // Waiting in the event loop, bounded by the session's time-out.
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs);
    // Ends the current wait early, so that it looks at its condition at once.
    void Wake();
    // Resumes with an action (2 to 5) or through `resume`, then waits for a stop or the end.
    bool ResumeAndWait(const std::function<void()>& resume);

    // Commands; each returns an empty text on success or the error message.
    QString CmdApps(const QString& args);
    QString LaunchNode(const QString& path, const QStringList& arguments);
    QString LaunchPage(const QUrl& url, bool headless);
    QString CmdLaunch(const QString& args);
    QString CmdAttach(const QString& args);
    QString CmdDetach(const QString& args);
    QString CmdBreak(const QString& args);
    QString CmdBreaks(const QString& args);
    QString CmdEnable(const QString& args, bool enable);
    QString CmdDelete(const QString& args);
    QString CmdResume(int action);
    QString CmdUntil(const QString& args);
    QString CmdPause(const QString& args);
    QString CmdWhere(const QString& args);
    QString CmdLocals(const QString& args);
    QString CmdPrint(const QString& args);
    QString CmdSet(const QString& args);
    QString CmdWatch(const QString& args);
    QString CmdWatches(const QString& args);
    QString CmdUnwatch(const QString& args);
    QString CmdList(const QString& args);
    QString CmdHelp(const QString& args);

    QString RequireStopped() const;
    TCustomUnit* FindUnitByFile(const QString& file, QString& error) const;
    QString UnitFileName(TCustomUnit* unit) const;
    QString BreakReasonText() const;
    void PrintWatch(int index);
    void PrintLine(const QString& text);

    QTextStream& m_out;
    int m_timeoutMs;
    QString m_hostDirectory;
    bool m_quit = false;

    // The pending break, as the main window keeps it.
    TCustomUnit* m_breakUnit = nullptr;
    int m_breakLine = -1;
    QString m_errorText;
    bool m_errorPending = false;

    // What a waiting command watches for.
    bool m_stopped = false;   // a break has been shown and the application is paused
    bool m_ended = false;     // the attached application went away
    TScriptProject* m_launchedProject = nullptr;
    QEventLoop* m_waitLoop = nullptr;
};
