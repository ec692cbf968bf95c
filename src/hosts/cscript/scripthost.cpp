/*
 * Runs one script for the console host. It checks the options, reads the script file, reads the
 * debugging settings, and builds the engine with a console, a time limit and the WScript object.
 * It may also start a debug server, then runs the script and maps the outcome to an exit code. The
 * time limit and the signal watcher both end a run through the engine's
 * DebugController::requestStop, and the host environment reports the same conditions to host
 * objects through stopRequested. Locals are declared in the order they refer to each other, so
 * each is destroyed after the objects that use it.
 */
#include "hosts/cscript/scripthost.h"

#include "hosts/cscript/interrupts.h"

#include "hosts/cscript/console.h"
#include "hosts/cscript/timelimit.h"
#include "script/debugserver/debugserver.h"
#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/wscriptobject.h"
#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"
#include "script/runtime/scripterror.h"
#include "util/host_settings.h"
#include "util/registry.h"
#include "platform/protocol/handshake.h"
#include "util/scripttext.h"

#include <QCoreApplication>
#include <QFile>
#include <optional>
#include <QFileInfo>
#include <cstdio>
#include <mutex>

namespace orval::hosts {

using namespace orval::script;

namespace {

// Its JITDebug value, read in DebugSettings::read, turns on just-in-time debugging only when it
// equals 1.
const char* const kSettingsKey = "Software\\Microsoft\\Windows Script\\Settings";
// How long an unhandled error waits for a debugger to attach when offered just in time.
constexpr int kJustInTimeWaitMs = 15000;

// Flushed after each message, so host messages keep their order relative to the script's own
// output.
void writeErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// With no document, the URL and name stay empty and formatScriptError falls back to the script
// path.
ScriptErrorView viewOf(const ScriptError& e)
{
    ScriptErrorView v;
    if (e.document) {
        v.documentUrl = e.document->url();
        v.documentName = e.document->name();
    }
    v.line = e.line;
    v.column = e.column;
    v.source = e.source;
    v.description = e.description;
    return v;
}

// Only engines compiled into this build can be returned; any other language gives nullptr, which
// runScript reports as unavailable.
std::unique_ptr<ScriptEngine> createEngine(const QString& language)
{
#ifdef ORVAL_HAVE_VBSCRIPT
    if (language == u"VBScript")
        return createVBScriptEngine();
#endif
#ifdef ORVAL_HAVE_JSCRIPT
    if (language == u"JScript")
        return createJScriptEngine();
#endif
    Q_UNUSED(language);
    return nullptr;
}

void registerSharedObjects()
{
    // The host objects are registered with the shared factory once per process, even if several
    // runs happen.
    static std::once_flag once;
    std::call_once(once, [] { registerHostObjects(ObjectFactory::instance()); });
}

} // namespace

DebugSettings DebugSettings::read()
{
    DebugSettings s;
    try {
        // A failure to read the setting is treated as "not disabled".
        s.debuggerDisabled = HostSettings::IEMainValueIsYes(QString::fromLatin1(HostSettings::kDisableScriptDebugger));
    } catch (const std::exception&) {
        // A value of the wrong type is not "yes"; the script still runs.
        s.debuggerDisabled = false;
    }
    // Just-in-time debugging is never on while the debugger is disabled, and any JITDebug value
    // other than 1 leaves it off.
    s.justInTime = !s.debuggerDisabled &&
        TRegistry::readInteger(RegHive::CurrentUser, QString::fromLatin1(kSettingsKey), QStringLiteral("JITDebug")) == 1;
    return s;
}

QString formatScriptError(const QString& scriptPath, const ScriptErrorView& error)
{
    // The location is taken in order of preference: the document URL, then the document name, then
    // the script path.
    QString where = !error.documentUrl.isEmpty() ? error.documentUrl
        : !error.documentName.isEmpty()          ? error.documentName
                                                 : scriptPath;
    if (error.line >= 0)
        where += QStringLiteral("(%1, %2)").arg(error.line + 1).arg(qMax(error.column, 0) + 1);
    QString source = error.source.isEmpty() ? QStringLiteral("Script error") : error.source;
    QString description = error.description.isEmpty() ? QStringLiteral("Unknown runtime error") : error.description;
    // For example: "/tmp/a.js(3, 5) Runtime error: Object expected".
    return QStringLiteral("%1 %2: %3").arg(where, source, description);
}

ScriptHost::ScriptHost(HostOptions options, QString hostPath)
    : options_(std::move(options)), hostPath_(std::move(hostPath))
{
}

void ScriptHost::printError(const QString& text)
{
    // Only script errors are silenced by //B; input errors in run and runScript use writeErr
    // directly.
    if (!options_.batch)
        writeErr(text + u'\n');
}

int ScriptHost::run()
{
    // The logo is shown only when it is wanted and the host is not in batch mode.
    if (options_.logo && !options_.batch)
        writeOut(QStringLiteral("Orvaler Script Host Version %1\n\n").arg(QCoreApplication::applicationVersion()));

    // With no script and no //H, the usage text is shown and the run fails; an explicit //?
    // succeeds.
    if (options_.help || (options_.script.isEmpty() && !options_.hostSwitch)) {
        writeOut(hostUsage());
        return options_.help ? ExitOk : ExitHostError;
    }
    // //H with no script only prints a note and exits successfully.
    if (options_.hostSwitch && options_.script.isEmpty()) {
        writeOut(QStringLiteral("cscript is the only script host here; the default host is unchanged.\n"));
        return ExitOk;
    }

    const QFileInfo info(options_.script);
    // isFile is false both for a missing path and for a directory.
    if (!info.isFile()) {
        writeErr(QStringLiteral("Input Error: Can not find script file \"%1\".\n").arg(info.absoluteFilePath()));
        return ExitHostError;
    }
    const QString language = scriptLanguage(options_);
    if (language.isEmpty()) {
        writeErr(QStringLiteral("Input Error: There is no script engine for file extension \".%1\".\n").arg(info.suffix()));
        return ExitHostError;
    }
    return runScript(info.absoluteFilePath(), language);
}

int ScriptHost::runScript(const QString& path, const QString& language)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("Input Error: Can not read script file \"%1\": %2\n").arg(path, file.errorString()));
        return ExitHostError;
    }
    const QString text = DecodeScriptText(file.readAll());
    file.close();

    const DebugSettings settings = DebugSettings::read();
    bool debug = options_.debug;
    // If //D is given while debugging is disabled, the host warns and runs the script without a
    // debugger.
    if (debug && settings.debuggerDisabled) {
        writeErr(QStringLiteral("Script debugging is disabled (\"Disable Script Debugger\" is \"yes\"); "
                                "running without a debugger.\n"));
        debug = false;
    }

    registerSharedObjects();
    Console console;
    // Declared before the engine: the WScript object the engine holds asks it about stops.
    TimeLimit limit(options_.timeoutSeconds);
    std::unique_ptr<ScriptEngine> engine = createEngine(language);
    if (!engine) {
        writeErr(QStringLiteral("Input Error: The %1 engine is not available in this build.\n").arg(language));
        return ExitHostError;
    }
    engine->setSite(&console);
    DebugController& controller = engine->debugController();
    // When the limit expires, it asks the engine's debug controller to stop the script.
    limit.onExpired([&controller] { controller.requestStop(); });

    // The shared host objects (WScript, TextStreams, the shell's waits) reach the console
    // and the time limit through the host environment.
    host::HostEnvironment environment;
    environment.writeOut = [&console](const QString& text) { console.writeOut(text); };
    environment.writeErr = [&console](const QString& text) { console.writeErr(text); };
    environment.readLine = [&console](QString& line) { return console.readLine(line); };
    // Host objects use this check to cut their waits short on expiry or on a signal.
    environment.stopRequested = [&limit] { return limit.expired() || Interrupts::received() != 0; };
    host::setHostEnvironment(environment);
    // The environment refers to this run's console and limit; it must not outlive them.
    struct EnvironmentReset {
        ~EnvironmentReset() { host::setHostEnvironment({}); }
    } environmentReset;

    host::WScriptInfo wsInfo;
    wsInfo.scriptFullName = path;
    wsInfo.arguments = options_.arguments;
    wsInfo.hostFullName = hostPath_;
    wsInfo.interactive = !options_.batch;
    // Scripts reach the host object under both of its global names.
    const Ref<Dispatch> wscript(new host::WScriptObject(wsInfo));
    engine->addNamedItem(QStringLiteral("WScript"), wscript);
    engine->addNamedItem(QStringLiteral("WSH"), wscript);

    Document* document = nullptr;
    try {
        // Compile errors surface here, before any debug server exists, and end the run with
        // ExitScriptError.
        document = engine->addScript(text, QFileInfo(path).fileName(), path);
    } catch (const ScriptError& e) {
        printError(formatScriptError(path, viewOf(e)));
        return ExitScriptError;
    }

    // Just-in-time debugging watches every statement for an unhandled error, so it is only
    // switched on while a debugger runs that could take the script.
    const bool justInTime = !debug && settings.justInTime && DebugServer::debuggerRunning();
    std::unique_ptr<DebugServer> server;
    if (debug || justInTime) {
        DebugServer::Options serverOptions;
        serverOptions.applicationName = QStringLiteral("%1 - Orvaler Script Host").arg(QFileInfo(path).fileName());
        // A debugger that started this host owns it; the mark is not passed on to programs
        // the script starts.
        serverOptions.launchedBy = qEnvironmentVariable(orval::protocol::kLaunchedByVariable).toLongLong();
        qunsetenv(orval::protocol::kLaunchedByVariable);
        serverOptions.rootNodeName =
            QStringLiteral("%1 (process %2)").arg(QFileInfo(path).fileName()).arg(QCoreApplication::applicationPid());
        serverOptions.justInTime = justInTime;
        // A break at the first statement is requested only for //X, which also sets debug.
        serverOptions.breakFirst = debug && options_.breakFirst;
        serverOptions.jitWaitMs = kJustInTimeWaitMs;
        const bool batch = options_.batch;
        serverOptions.onJustInTimeOffer = [batch] {
            // In batch mode the offer is made silently.
            if (!batch)
                writeErr(QStringLiteral("An unhandled script error is offered to the running debugger; waiting up to "
                                        "%1 seconds for it to attach...\n").arg(kJustInTimeWaitMs / 1000));
        };
        server = std::make_unique<DebugServer>(*engine, serverOptions);
        server->addDocument(document);
        if (debug) {
            QString error;
            // Debuggers that ask while the application is announced already learn that the
            // script waits for one of them.
            server->setWaiting(options_.breakFirst);
            // If publishing fails, the server is dropped and the script runs without debugging.
            if (!server->publish(&error)) {
                writeErr(QStringLiteral("Script debugging is not available: %1\n").arg(error));
                server.reset();
            } else if (options_.breakFirst) {
                if (!server->debuggerConnected()) {
                    writeErr(QStringLiteral("Waiting for a debugger to attach...\n"));
                    // The host waits in one-second steps, checking the time limit and signals
                    // between them so either can end the wait.
                    while (!server->waitForDebugger(1000)) {
                        if (limit.expired() || Interrupts::received())
                            break;
                    }
                }
                // Whether or not a debugger came, the waiting mark is cleared and a break is
                // requested before the first statement runs.
                server->setWaiting(false);
                server->breakAtNextStatement();
            }
        }
    }
    // With a server, the limit gets a check that reports whether the server holds the script
    // stopped; without one it gets an empty function.
    limit.setPauseCheck(server ? std::function<bool()>([&server] { return server->stopped(); }) : std::function<bool()>());
    limit.start();
    // The pointer is taken after the last place the server can be reset, and the watcher is
    // destroyed before shutdown, so the pointer stays valid while the lambda can run.
    DebugServer* const serverForSignals = server.get();
    // A signal asks the engine to stop and also ends a stop the debugger is holding.
    auto endOnSignal = [&controller, serverForSignals](int) {
        controller.requestStop();
        if (serverForSignals)
            serverForSignals->abortStop();
    };
    // The watcher is kept in an optional so it can be destroyed explicitly, which joins its thread
    // before the limit is cancelled and the server shuts down.
    std::optional<Interrupts> interrupts(std::in_place, endOnSignal);
    // A signal that was recorded before the watcher existed is acted on at once.
    if (Interrupts::received())
        endOnSignal(Interrupts::received());

    int exitCode = ExitOk;
    try {
        engine->run(document);
        // A wait cut short by the time limit or a signal lets a script end "normally".
        if (limit.expired() || Interrupts::received())
            throw ScriptAbort{};
    } catch (const ScriptError& e) {
        printError(formatScriptError(path, viewOf(e)));
        exitCode = ExitScriptError;
    } catch (const ScriptQuit& quit) {
        // The script ended itself and supplied its own exit code.
        exitCode = quit.exitCode;
    } catch (const ScriptAbort&) {
        if (Interrupts::received()) {
            // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
            exitCode = 128 + Interrupts::received();
        } else if (limit.expired()) {
            printError(QStringLiteral("Script execution time was exceeded on script \"%1\".\n"
                                      "Script execution was terminated.").arg(path));
            exitCode = ExitTimeout;
        } else {
            // Any other abort exits with ExitAborted and prints no message.
            exitCode = ExitAborted;
        }
    }
    interrupts.reset();
    limit.cancel();
    // The debug server learns the final exit code last, after the watcher and the limit have
    // stopped.
    if (server)
        server->shutdown(exitCode);
    return exitCode;
}

} // namespace orval::hosts
