// cscript: the console script host.

#include "hosts/cscript/hostoptions.h"
#include "hosts/cscript/interrupts.h"
#include "hosts/cscript/scripthost.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    // A debugger that goes away mid-write must not take the script with it.
    std::signal(SIGPIPE, SIG_IGN);
    // Ctrl+C and SIGTERM end the script in order: the debuggers are told, the socket goes.
    orval::hosts::Interrupts::install();

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cscript"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVAL_VERSION));

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    orval::hosts::HostOptions options;
    QString error;
    if (!orval::hosts::parseHostOptions(args, options, error)) {
        std::fprintf(stderr, "%s\n\n%s", error.toUtf8().constData(), orval::hosts::hostUsage().toUtf8().constData());
        return orval::hosts::ExitHostError;
    }
    try {
        orval::hosts::ScriptHost host(options, QCoreApplication::applicationFilePath());
        return host.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cscript: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "cscript: internal error\n");
    }
    return orval::hosts::ExitHostError;
}
