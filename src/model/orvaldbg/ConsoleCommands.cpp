// The console debugger's commands. Each one goes through the source manager and its lists
// exactly as the corresponding command of the main window does.

#include "model/orvaldbg/ConsoleDebugger.h"

#include "engine/CustomUnit.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "engine/ProjectRegistry.h"
#include "model/DebuggerOptions.h"
#include "model/orvaldbg/CommandLine.h"
#include "platform/local/remoteapplication.h"
#include "platform/protocol/handshake.h"
#include "util/displaytext.h"
#include "platform/cdp/cdpbrowser.h"
#include "platform/cdp/cdpregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Non-nil projects of the registry, in slot order: what `apps` numbers.
QList<TScriptProject*> ListedProjects()
{
    // Empty registry slots are skipped, so the numbers that apps prints and attach takes are
    // positions in this list, not slot numbers.
    QList<TScriptProject*> projects;
    for (int i = 0; i < ProjectCount(); ++i)
        if (TScriptProject* p = GetProject(i))
            projects.append(p);
    return projects;
}

QString ProjectTitle(TScriptProject* project)
{
    QString name, description;
    project->GetName(name);
    project->GetDescription(description);
    // A description that is empty or equal to the name adds nothing: name "a.js" with description
    // "a.js" shows as "a.js".
    if (description.isEmpty() || description == name)
        return name;
    return name + QStringLiteral(" - ") + description;
}

QStringList SplitWords(const QString& text)
{
    // Words separated by blanks; double quotes group a word with blanks in it.
    QStringList words;
    QString word;
    bool quoted = false, any = false;
    // The quote characters themselves are dropped and only toggle grouping. Setting any on a quote
    // keeps "" as an empty word; launch "my dir/x.js" 1 gives the words my dir/x.js and 1.
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words.append(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any)
        words.append(word);
    return words;
}

QString ResultLine(const QString& name, IkyEvalResult* result)
{
    // Gives "name = value : type", with the value put on one line and cut for display.
    return QStringLiteral("%1 = %2 : %3").arg(name, CutForDisplay(OneLine(result->GetValue())), result->GetType());
}

}  // namespace

QString TConsoleDebugger::CmdHelp(const QString&)
{
    static const char* const lines[] = {
        "apps                          applications and their documents",
        "launch PATH [ARGS...]         run a script under cscript //D and stop at its start",
        "launch --node PATH [ARGS...]  run a script under Node.js and stop at its start",
        "launch [--headless] URL|PAGE  open a page (.html, .htm, an address) in Chromium and stop at its first statement",
        "attach N | attach HOST:PORT | detach | quit",
        "break FILE:LINE [if COND] [pass COUNT] | breaks | enable N | disable N | delete N",
        "continue | step | next | finish | until LINE | pause",
        "where | locals [NAME[.MEMBER...]] | print [--full] EXPR | set TARGET = VALUE",
        "watch EXPR | watches | unwatch N | list [LINE]",
    };
    for (const char* line : lines)
        PrintLine(QString::fromLatin1(line));
    return QString();
}

QString TConsoleDebugger::CmdApps(const QString&)
{
    // The registry is refreshed first, so the list shows the applications as they are now.
    RefreshApplications();
    const QList<TScriptProject*> projects = ListedProjects();
    for (int i = 0; i < projects.size(); ++i) {
        TScriptProject* project = projects[i];
        PrintLine(QStringLiteral("%1: %2%3")
                      .arg(i + 1)
                      .arg(ProjectTitle(project))
                      .arg(project == AttachedProject() ? QStringLiteral(" (attached)") : QString()));
        QList<TCustomUnit*> units;
        project->GetUnits(units);
        for (int u = 0; u < units.size(); ++u) {
            QString name;
            project->GetUnitName(units[u], name);
            // Documents are numbered N.M under their application N, counting from 1.
            PrintLine(QStringLiteral("  %1.%2: %3").arg(i + 1).arg(u + 1).arg(name));
        }
    }
    return QString();
}

QString TConsoleDebugger::CmdLaunch(const QString& args)
{
    QStringList words = SplitWords(args);
    // --node must come first. --headless is only recognised as the first word and only without
    // --node, so "--node --headless x" takes --headless as the path.
    const bool node = !words.isEmpty() && words.first() == QLatin1String("--node");
    if (node)
        words.removeFirst();
    const bool headless = !node && !words.isEmpty() && words.first() == QLatin1String("--headless");
    if (headless)
        words.removeFirst();
    if (words.isEmpty())
        return QStringLiteral("usage: launch [--node] PATH [ARGS...]");
    const QString& first = words.first();
    const bool address = first.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || first.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || first.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    // Addresses go to the browser as they are. .html and .htm files, matched with case, must exist
    // and are turned into file URLs of their cleaned absolute path.
    if (!node && (address || first.endsWith(QLatin1String(".html")) || first.endsWith(QLatin1String(".htm")))) {
        if (address)
            return LaunchPage(QUrl(first), headless);
        const QFileInfo page(first);
        if (!page.exists())
            return QStringLiteral("Can't find File\"%1\".").arg(first);
        return LaunchPage(QUrl::fromLocalFile(QDir::cleanPath(page.absoluteFilePath())), headless);
    }
    const QFileInfo script(words.first());
    if (!script.exists())
        return QStringLiteral("Can't find File\"%1\".").arg(words.first());
    if (node)
        return LaunchNode(QDir::cleanPath(script.absoluteFilePath()), words.mid(1));
    // cscript is looked for only in m_hostDirectory and must be executable there.
    const QString host = QDir(m_hostDirectory).filePath(QStringLiteral("cscript"));
    if (!QFileInfo(host).isExecutable())
        return QStringLiteral("cannot find the script host %1").arg(host);
    // An attached application is let go first, so the new script becomes the one attached.
    if (AttachedProject())
        StopDebugging();

    // As open-and-run does: the next application that appears is attached and asked to
    // break. The host is started with an argument vector, never through a shell.
    SourceManager->LaunchPending = true;
    // The flags are reset before the start, so the wait below sees only events from this launch.
    m_launchedProject = nullptr;
    m_stopped = false;
    m_ended = false;
    QStringList arguments{QStringLiteral("//D"), QDir::cleanPath(script.absoluteFilePath())};
    arguments += words.mid(1);
    // The host is marked as this debugger's, so another debugger running on the machine
    // leaves it to us.
    QProcess process;
    process.setProgram(host);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable carries this process's id, the value another debugger compares to leave the
    // host alone.
    environment.insert(QString::fromLatin1(orval::protocol::kLaunchedByVariable),
                       QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    // startDetached lets the host outlive the QProcess object, which goes away when this method
    // returns.
    if (!process.startDetached()) {
        SourceManager->LaunchPending = false;
        return QStringLiteral("cannot start %1").arg(host);
    }
    // On time-out LaunchPending is cleared, so an application that appears later is not attached.
    // The message depends on whether m_launchedProject was set meanwhile.
    if (!WaitFor([this] { return m_stopped || m_ended; }, m_timeoutMs)) {
        SourceManager->LaunchPending = false;
        return m_launchedProject ? QStringLiteral("the script did not stop within the time-out")
                                 : QStringLiteral("the script's application did not appear");
    }
    return QString();
}

QString TConsoleDebugger::LaunchNode(const QString& path, const QStringList& arguments)
{
    if (AttachedProject())
        StopDebugging();
    // Node.js stands at its first statement until its application was announced; the
    // handler of that announcement attaches and asks for the break, as for cscript.
    SourceManager->LaunchPending = true;
    m_launchedProject = nullptr;
    m_stopped = false;
    m_ended = false;
    auto launch = orval::platform::cdp::CdpRegistry::instance().launchNode(path, arguments);
    // failed() ends the wait early. It is checked again afterwards because WaitFor can return true
    // on a failure.
    if (!WaitFor([&] { return m_stopped || m_ended || launch->failed(); }, m_timeoutMs) || launch->failed()) {
        SourceManager->LaunchPending = false;
        if (launch->failed())
            return launch->error();
        return m_launchedProject ? QStringLiteral("the script did not stop within the time-out")
                                 : QStringLiteral("the script's application did not appear");
    }
    return QString();
}

QString TConsoleDebugger::LaunchPage(const QUrl& url, bool headless)
{
    using orval::platform::cdp::CdpRegistry;
    if (CdpRegistry::browserProgram().isEmpty())
        return QStringLiteral("Chromium is not installed");
    if (AttachedProject())
        StopDebugging();
    // The page waits before its first script until its application was announced; the
    // handler of that announcement attaches and asks for the break, as for cscript.
    SourceManager->LaunchPending = true;
    m_launchedProject = nullptr;
    m_stopped = false;
    m_ended = false;
    // A non-empty ORVAL_BROWSER_HEADLESS forces headless, whatever the command said.
    headless = headless || !qEnvironmentVariableIsEmpty("ORVAL_BROWSER_HEADLESS");
    auto launch = CdpRegistry::instance().launchPage(url.toString(), true, headless);
    // Where the browser can be found again: it runs on when this debugger ends.
    if (WaitFor([&] { return launch->port() != 0 || launch->failed(); }, m_timeoutMs) && launch->port() != 0)
        PrintLine(QStringLiteral("Chromium: debugging port %1, process group %2")
                      .arg(launch->port())
                      .arg(launch->process().processId()));
    if (!WaitFor([&] { return m_stopped || m_ended || launch->failed(); }, m_timeoutMs) || launch->failed()) {
        SourceManager->LaunchPending = false;
        if (launch->failed())
            return launch->error();
        // A page that runs no script while it loads has nothing to stop at.
        return m_launchedProject ? QStringLiteral("the page did not stop within the time-out")
                                 : QStringLiteral("the page's application did not appear");
    }
    return QString();
}

QString TConsoleDebugger::CmdAttach(const QString& args)
{
    const QString endpoint = args.trimmed();
    if (endpoint.contains(u':')) {
        // An inspector endpoint the user typed: its Node.js debuggee is found, listed and
        // attached.
        const QList<TScriptProject*> before = ListedProjects();
        // A typed endpoint contains a colon, as in HOST:PORT, and is handed to the registry. The
        // wait polls the registry until a project appears that was not in before; if several
        // appear, the last one seen wins.
        orval::platform::cdp::CdpRegistry::instance().setEndpoints({endpoint});
        TScriptProject* found = nullptr;
        WaitFor([&] {
            RefreshApplications();
            for (TScriptProject* p : ListedProjects())
                if (!before.contains(p))
                    found = p;
            return found != nullptr;
        }, m_timeoutMs);
        if (!found)
            return QStringLiteral("no debuggee at %1").arg(endpoint);
        AttachProject(found);
        PrintLine(QStringLiteral("attached to %1").arg(ProjectTitle(found)));
        return QString();
    }
    const int n = ParsePositive(args);
    RefreshApplications();
    const QList<TScriptProject*> projects = ListedProjects();
    // Anything that is not a number from 1 to the list's size is refused, with the text as typed
    // in the message.
    if (n <= 0 || n > projects.size())
        return QStringLiteral("no application %1 (see apps)").arg(args);
    // The check is only made when switching to another application; applications that are not
    // RemoteApplication instances skip it.
    if (projects[n - 1] != AttachedProject()) {
        const ComPtr<IRemoteDebugApplication> app = projects[n - 1]->GetApplication();
        auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get());
        if (remote && remote->debuggedByAnother())
            return QStringLiteral("another debugger is already debugging %1").arg(ProjectTitle(projects[n - 1]));
    }
    PrintLine(QStringLiteral("attached to %1").arg(ProjectTitle(projects[n - 1])));
    AttachProject(projects[n - 1]);
    // A host that stops as soon as a debugger connects (cscript //X) has sent its break,
    // or is about to: wait for it to be shown when the host says it is stopped, so the
    // next command finds the application as it is.
    if (!m_stopped && !m_ended && ApplicationIsSuspended(projects[n - 1]))
        WaitFor([this] { return m_stopped || m_ended || !AttachedProject(); }, m_timeoutMs);
    return QString();
}

QString TConsoleDebugger::CmdDetach(const QString&)
{
    if (!AttachedProject())
        return QStringLiteral("not attached");
    StopDebugging();
    return QString();
}

TCustomUnit* TConsoleDebugger::FindUnitByFile(const QString& file, QString& error) const
{
    TScriptProject* project = AttachedProject();
    if (!project) {
        error = QStringLiteral("not attached");
        return nullptr;
    }
    QList<TCustomUnit*> units;
    project->GetUnits(units);
    // The document's own name first, then its last path part, then the file name.
    for (int pass = 0; pass < 3; ++pass) {
        for (TCustomUnit* unit : units) {
            QString name;
            project->GetUnitName(unit, name);
            const QString candidate = pass == 0 ? name
                : pass == 1                     ? LastPathPart(name)
                                                : unit->FileName();
            if (!candidate.isEmpty() && candidate.compare(file, Qt::CaseInsensitive) == 0)
                return unit;
            if (pass == 2 && !candidate.isEmpty()
                && LastPathPart(candidate).compare(file, Qt::CaseInsensitive) == 0)
                return unit;
        }
    }
    error = QStringLiteral("no document \"%1\" in the attached application").arg(file);
    return nullptr;
}

QString TConsoleDebugger::UnitFileName(TCustomUnit* unit) const
{
    if (!unit)
        return QStringLiteral("?");
    try {
        // GetUnitName throws once there is no project, which shows as "?".
        return LastPathPart(SourceManager->GetUnitName(unit));
    } catch (const std::exception&) {
        return QStringLiteral("?");  // no project any more
    }
}

QString TConsoleDebugger::CmdBreak(const QString& args)
{
    TBreakRequest request;
    // Parsing comes first, so a malformed request is reported even when nothing is attached.
    QString error = ParseBreakRequest(args, request);
    if (!error.isEmpty())
        return error;
    TCustomUnit* unit = FindUnitByFile(request.File, error);
    if (!unit)
        return error;
    // The unit's line map follows its editor, as in the main window where a breakpoint is
    // always set in an open source.
    SourceManager->OpenSource(unit);
    auto bp = std::make_unique<TBreakPoint>(unit, request.Line - 1, true);
    bp->SetCondition(request.Condition);
    bp->SetPassCount(request.PassCount);
    TBreakPoint* raw = bp.get();
    SourceManager->BreakPoints()->Add(std::move(bp));
    // The printed number is the breakpoint's position in the list after Add, plus one: the number
    // that breaks lists and that enable and delete take.
    const int index = SourceManager->BreakPoints()->IndexOf(raw);
    PrintLine(QStringLiteral("breakpoint %1 at %2:%3%4")
                  .arg(index + 1)
                  .arg(UnitFileName(unit))
                  .arg(request.Line)
                  .arg(raw->IsNotValid() ? QStringLiteral(" (no code on this line)") : QString()));
    return QString();
}

QString TConsoleDebugger::CmdBreaks(const QString&)
{
    TBreakPoints* list = SourceManager->BreakPoints();
    for (int i = 0; i < list->Count(); ++i) {
        TBreakPoint* bp = list->Items(i);
        QString line = QStringLiteral("%1: %2:%3 %4")
                           .arg(i + 1)
                           .arg(UnitFileName(bp->UnitHandle()))
                           .arg(bp->Line() + 1)
                           .arg(bp->IsNotValid() ? QStringLiteral("invalid")
                                : bp->GetEnabled() ? QStringLiteral("enabled")
                                                   : QStringLiteral("disabled"));
        if (!bp->Condition().isEmpty())
            line += QStringLiteral(" if ") + bp->Condition();
        if (bp->PassCount() > 0)
            line += QStringLiteral(" pass %1").arg(bp->PassCount());
        PrintLine(line);
    }
    return QString();
}

QString TConsoleDebugger::CmdEnable(const QString& args, bool enable)
{
    TBreakPoints* list = SourceManager->BreakPoints();
    const int n = ParsePositive(args);
    if (n <= 0 || n > list->Count())
        return QStringLiteral("no breakpoint %1").arg(args);
    TBreakPoint* bp = list->Items(n - 1);
    // As the breakpoint dialog does: change a copy and hand it to the list.
    TBreakPoint copy;
    copy.Assign(*bp);
    copy.SetEnabled(enable);
    // Modify receives both the original and the changed copy.
    list->Modify(bp, &copy);
    return QString();
}

QString TConsoleDebugger::CmdDelete(const QString& args)
{
    TBreakPoints* list = SourceManager->BreakPoints();
    const int n = ParsePositive(args);
    if (n <= 0 || n > list->Count())
        return QStringLiteral("no breakpoint %1").arg(args);
    TBreakPoint* bp = list->Items(n - 1);
    // Deletion goes by unit and 0-based line rather than by the breakpoint object.
    list->DeleteAt(bp->UnitHandle(), bp->Line());
    return QString();
}

QString TConsoleDebugger::CmdResume(int action)
{
    QString error = RequireStopped();
    if (!error.isEmpty())
        return error;
    TScriptProject* project = AttachedProject();
    // As the main window's ResumeProject: leave the break first, then resume.
    if (!ResumeAndWait([project, action] {
            SourceManager->SetInBreak(false);
            project->Resume(action);
        }))
        return QStringLiteral("the application did not stop within the time-out");
    return QString();
}

QString TConsoleDebugger::CmdUntil(const QString& args)
{
    QString error = RequireStopped();
    if (!error.isEmpty())
        return error;
    const int line = ParsePositive(args);
    // Until counts LINE from 1 in the active source; RunToCursor gets line - 1.
    if (line <= 0)
        return QStringLiteral("usage: until LINE");
    TDebuggerSource* source = SourceManager->ActiveSource();
    if (!source)
        return QStringLiteral("no current document");
    TCustomUnit* unit = source->UnitHandle();
    TScriptProject* project = AttachedProject();
    if (!ResumeAndWait([project, unit, line] {
            SourceManager->SetInBreak(false);
            project->RunToCursor(unit, line - 1);
        }))
        return QStringLiteral("the application did not stop within the time-out");
    return QString();
}

QString TConsoleDebugger::CmdPause(const QString&)
{
    TScriptProject* project = AttachedProject();
    if (!project)
        return QStringLiteral("not attached");
    // In a break already, pause does nothing and succeeds.
    if (SourceManager->InBreak())
        return QString();
    // Clearing m_stopped first makes the wait see only the break caused here.
    m_stopped = false;
    project->CauseBreak();
    if (!WaitFor([this] { return m_stopped || m_ended || !AttachedProject(); }, m_timeoutMs))
        return QStringLiteral("the application did not stop within the time-out");
    return QString();
}

QString TConsoleDebugger::CmdWhere(const QString&)
{
    QString error = RequireStopped();
    if (!error.isEmpty())
        return error;
    int index = 0;
    SourceManager->GetStackFrames([this, &index](TCustomUnit* unit, int line, const QString& description,
                                                 const QString& language) {
        // The first call of the callback only announces the count. Later calls print from 1: on
        // the second call index goes from 1 to 2 and the frame prints as 1.
        if (index++ == 0)
            return;  // the count call
        PrintLine(QStringLiteral("%1: %2 at %3:%4%5")
                      .arg(index - 1)
                      .arg(description)
                      .arg(UnitFileName(unit))
                      .arg(line + 1)
                      .arg(language.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(language)));
    });
    return QString();
}

QString TConsoleDebugger::CmdLocals(const QString& args)
{
    QString error = RequireStopped();
    if (!error.isEmpty())
        return error;
    TEvalResultList results;
    SourceManager->GetLocals(results);
    if (args.isEmpty()) {
        for (const auto& r : results)
            PrintLine(ResultLine(r->GetName(), r.get()));
        return QString();
    }
    // NAME.MEMBER...: walk down the members, names compared as VBScript does (either
    // language's names are distinct without case in practice).
    const QStringList path = args.split(u'.', Qt::SkipEmptyParts);
    ComPtr<IkyEvalResult> current;
    QString shown;
    for (const QString& part : path) {
        ComPtr<IkyEvalResult> found;
        for (const auto& r : results) {
            if (r->GetName().compare(part.trimmed(), Qt::CaseInsensitive) == 0
                || r->GetName() == QStringLiteral("[%1]").arg(part.trimmed())) {
                found = r;
                break;
            }
        }
        if (!found)
            return QStringLiteral("no variable \"%1\"").arg(shown.isEmpty() ? part : shown + u'.' + part);
        shown = shown.isEmpty() ? found->GetName() : shown + u'.' + found->GetName();
        current = found;
        ComPtr<IDebugProperty> property = found->GetDebugProperty();
        // A found value without a debug property has no members, which ends the walk at it.
        results = property ? GetPropertyMembers(property.get(), ResultFieldsForTree) : TEvalResultList();
    }
    // A last value without members is printed as itself, "obj.items = value : type"; otherwise its
    // members are printed.
    if (results.isEmpty()) {
        PrintLine(ResultLine(shown, current.get()));
        return QString();
    }
    for (const auto& r : results)
        PrintLine(ResultLine(r->GetName(), r.get()));
    return QString();
}

QString TConsoleDebugger::CmdPrint(const QString& arguments)
{
    // Long values are cut for reading; --full prints all of the value.
    const QString fullFlag = QStringLiteral("--full");
    // "--full" counts only alone or followed by a blank, so "--fullx" is taken as an expression.
    const bool full = arguments == fullFlag || arguments.startsWith(fullFlag + QLatin1Char(' '));
    const QString args = full ? arguments.mid(fullFlag.size()).trimmed() : arguments;
    if (args.isEmpty())
        return QStringLiteral("usage: print [--full] EXPRESSION");
    const TDebuggerEnvOptions& options = DebuggerOptions();
    IkyEvalResultPtr result;
    const bool ok = SourceManager->Evaluate(args, options.EvaluateTimeOut, result,
                                            options.AllowSideEffects);
    // A failed evaluation's value, when there is one, is returned as the error text.
    if (!ok)
        return result ? result->GetValue() : QStringLiteral("evaluation failed");
    const QString value = OneLine(result->GetValue());
    PrintLine(QStringLiteral("%1 = %2").arg(args, full ? value : CutForDisplay(value)));
    return QString();
}

QString TConsoleDebugger::CmdSet(const QString& args)
{
    QString target, value;
    // The assignment is parsed before the stop is checked, so usage errors show even when not
    // stopped.
    if (!ParseAssignment(args, target, value))
        return QStringLiteral("usage: set TARGET = VALUE");
    QString error = RequireStopped();
    if (!error.isEmpty())
        return error;
    // As the evaluate dialog modifies: the assignment is evaluated with side effects allowed.
    const int timeout = DebuggerOptions().EvaluateTimeOut;
    IkyEvalResultPtr result;
    // Side effects are allowed here whatever the options say. The target is then evaluated again,
    // and the value it reads back is printed.
    if (!SourceManager->Evaluate(target + QStringLiteral(" = ") + value, timeout, result, true))
        return result ? result->GetValue() : QStringLiteral("evaluation failed");
    IkyEvalResultPtr check;
    if (!SourceManager->Evaluate(target, timeout, check, true))
        return check ? check->GetValue() : QStringLiteral("evaluation failed");
    PrintLine(QStringLiteral("%1 = %2").arg(target, CutForDisplay(OneLine(check->GetValue()))));
    return QString();
}

void TConsoleDebugger::PrintWatch(int index)
{
    // The index counts from 0 and is printed from 1; a watch without a result shows an empty
    // value.
    TWatchItem* watch = SourceManager->WatchItems()->Items(index);
    PrintLine(QStringLiteral("%1: %2 = %3")
                  .arg(index + 1)
                  .arg(watch->Expression())
                  .arg(watch->Result() ? CutForDisplay(OneLine(watch->Result()->GetValue())) : QString()));
}

QString TConsoleDebugger::CmdWatch(const QString& args)
{
    if (args.isEmpty())
        return QStringLiteral("usage: watch EXPRESSION");
    TWatchItems* list = SourceManager->WatchItems();
    // Add evaluates at once and returns nullptr when the watch was deleted during that evaluation,
    // in which case nothing is printed.
    TWatchItem* watch = list->Add(std::make_unique<TWatchItem>(args, true));
    if (watch)
        PrintWatch(list->IndexOf(watch));
    return QString();
}

QString TConsoleDebugger::CmdWatches(const QString&)
{
    TWatchItems* list = SourceManager->WatchItems();
    for (int i = 0; i < list->Count(); ++i)
        PrintWatch(i);
    return QString();
}

QString TConsoleDebugger::CmdUnwatch(const QString& args)
{
    TWatchItems* list = SourceManager->WatchItems();
    const int n = ParsePositive(args);
    if (n <= 0 || n > list->Count())
        return QStringLiteral("no watch %1").arg(args);
    // A watch still being evaluated is only marked here and is removed when its evaluation
    // returns.
    list->Delete(list->Items(n - 1));
    return QString();
}

QString TConsoleDebugger::CmdList(const QString& args)
{
    TDebuggerSource* source = SourceManager->ActiveSource();
    if (!source)
        return QStringLiteral("no current document");
    const QStringList lines = source->Lines();
    // The window centres on the execution line when this document holds it, and on the caret line
    // otherwise. A LINE argument overrides both.
    int center = SourceManager->ExecUnit == source->UnitHandle() && SourceManager->ExecLine() >= 0
        ? SourceManager->ExecLine()
        : source->Frame()->CaretLine();
    if (!args.isEmpty()) {
        const int n = ParsePositive(args);
        if (n <= 0)
            return QStringLiteral("usage: list [LINE]");
        center = n - 1;
    }
    const int first = qMax(0, center - 5);
    const int last = qMin(int(lines.size()) - 1, center + 5);
    for (int i = first; i <= last; ++i) {
        bool enabled = false;
        const bool hasBreak = source->HasBreakPoint(i, &enabled);
        const bool exec = SourceManager->ExecUnit == source->UnitHandle() && SourceManager->ExecLine() == i;
        // "=>" marks the execution line, "*" an enabled breakpoint and "o" a disabled one; the
        // number is right-aligned to width 4.
        PrintLine(QStringLiteral("%1%2 %3 %4")
                      .arg(exec ? QStringLiteral("=>") : QStringLiteral("  "))
                      .arg(QChar(hasBreak ? (enabled ? u'*' : u'o') : u' '))
                      .arg(i + 1, 4)
                      .arg(lines[i]));
    }
    return QString();
}
