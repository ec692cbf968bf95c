// orvaldbg: a console debugger for VBScript and JScript on the same engine and model as the
// main window. Interactive with a prompt, or scripted with --batch FILE (one command a line;
// the first failing command ends the run with status 1).

#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "model/orvaldbg/ConsoleDebugger.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int Run(QCoreApplication& app, const QString& batchFile, int timeoutMs)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    CreateDebuggerHub();
    CreateSourceManager();
    CreateDebugManager();
    if (!DebugManager) {
        err << "orvaldbg: the machine debug manager is not available\n";
        FreeSourceManager();
        FreeDebuggerHub();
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
            std::string line;
            while (!session.QuitRequested()) {
                out << "(orvaldbg) ";
                out.flush();
                if (!std::getline(std::cin, line))
                    break;
                session.Execute(QString::fromStdString(line));
            }
        }
        session.Shutdown();
        app.processEvents();
    }
    FreeDebugManager();
    FreeSourceManager();
    FreeDebuggerHub();
    SaveDebuggerOptions();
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
