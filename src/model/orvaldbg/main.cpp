// orvaldbg: a console debugger for VBScript and JScript on the same engine and model as the
// main window. Interactive with a prompt, or scripted with --batch FILE (one command a line;
// the first failing command ends the run with status 1).

#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "model/orvaldbg/ConsoleDebugger.h"
#include "platform/platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

// Reads commands from standard input while the event loop runs, so that what happens
// between two commands (a break, the application ending) is shown when it happens.
void RunInteractive(QCoreApplication& app, TConsoleDebugger& session, QTextStream& out)
{
    auto prompt = [&out] {
        out << "(orvaldbg) ";
        out.flush();
    };
    QByteArray pending;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            // A command waits in nested event loops; no second one may start meanwhile.
            notifier.setEnabled(false);
            session.Execute(line);
            notifier.setEnabled(true);
            if (session.QuitRequested()) {
                app.quit();
                return;
            }
            prompt();
        }
    });
    prompt();
    app.exec();
}

int Run(QCoreApplication& app, const QString& batchFile, int timeoutMs)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // What the platform has to say (an unusable directory, an application that does not
    // answer or is cut off) goes to the user at once.
    bool platformSpoke = false;
    SetPlatformMessageHandler([&err, &platformSpoke](const QString& message) {
        platformSpoke = true;
        err << "orvaldbg: " << message << '\n';
        err.flush();
    });
    CreateDebuggerHub();
    CreateSourceManager();
    CreateDebugManager();
    if (!DebugManager) {
        if (!platformSpoke)
            err << "orvaldbg: the machine debug manager is not available\n";
        FreeSourceManager();
        FreeDebuggerHub();
        SetPlatformMessageHandler({});
        return 2;
    }

    int status = 0;
    {
        TConsoleDebugger session(out, timeoutMs);
        if (!batchFile.isEmpty()) {
            QFile file(batchFile);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                err << "orvaldbg: cannot read " << batchFile << '\n';
                status = 2;
            } else {
                QTextStream in(&file);
                while (!in.atEnd() && !session.QuitRequested()) {
                    const QString line = in.readLine();
                    if (!session.Execute(line)) {
                        status = 1;
                        break;
                    }
                }
            }
        } else {
            RunInteractive(app, session, out);
        }
        session.Shutdown();
        app.processEvents();
    }
    FreeDebugManager();
    FreeSourceManager();
    FreeDebuggerHub();
    SaveDebuggerOptions();
    SetPlatformMessageHandler({});
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvaldbg"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Console debugger for VBScript and JScript"));
    parser.addHelpOption();
    QCommandLineOption batch(QStringLiteral("batch"), QStringLiteral("Run the commands of FILE."),
                             QStringLiteral("FILE"));
    QCommandLineOption timeout(QStringLiteral("timeout"),
                               QStringLiteral("Wait at most SECONDS for a stop (default 10)."),
                               QStringLiteral("SECONDS"), QStringLiteral("10"));
    parser.addOption(batch);
    parser.addOption(timeout);
    parser.process(app);

    bool ok = false;
    const double seconds = parser.value(timeout).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 86400) {
        std::fprintf(stderr, "orvaldbg: bad --timeout value\n");
        return 2;
    }
    return Run(app, parser.value(batch), int(seconds * 1000));
}
