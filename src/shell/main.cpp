#include "engine/DebuggerHub.h"
#include "engine/EngineSeams.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "platform/cdp/cdpregistry.h"
#include "shell/CrashHandler.h"
#include "shell/Icons.h"
#include "shell/ProjectLinks.h"
#include "shell/InspectorOptForm.h"
#include "shell/frmOrvaler.h"
#include "ui/dialogs/frmErrorCreateMDM.h"
#include "ui/shared/ShareResourceDataModule.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "util/trace.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QSocketNotifier>
#include <QSystemSemaphore>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Exceptions that reach the event loop are traced and the program carries on.
class TOrvalApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmOrvaler.ApplicationEvents1Exception"), e);
        } catch (...) {
            TraceUnknownException(QStringLiteral("TfrmOrvaler.ApplicationEvents1Exception"));
        }
        return false;
    }
};
// SIGTERM and SIGINT end the program as closing its window does: the debugged script is let
// go and the debugger's socket leaves the debug manager directory. The handler only writes a
// byte; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void CloseOnTerminationSignals(QWidget* window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        window->close();
        // A second signal while closing is ignored; the window's close runs once.
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Tells the user about the report a crashed earlier run left, once, without holding up the
// start: the box is not modal, and the same words go to standard error for a terminal.
void ReportPreviousCrash(QWidget* window)
{
    const QString report = TakePreviousCrashReport(CrashReportDir());
    if (report.isEmpty())
        return;
    std::fprintf(stderr, "orvaler: the previous run crashed; its report is %s\n", qPrintable(report));
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvaler"),
                                QStringLiteral("Orvaler ended unexpectedly the last time it ran.\n"
                                               "A crash report was written to:\n%1").arg(report),
                                QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("PreviousCrashBox"));
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace

int main(int argc, char** argv)
{
    // Held for the life of the process and never tested: a second copy starts like the first.
    static QSystemSemaphore mutex(QStringLiteral("Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);
    static QSystemSemaphore globalMutex(QStringLiteral("Global\\Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);

    TOrvalApplication app(argc, argv);
    // The desktop knows the program as "orvaler" (window class, its .desktop file, the
    // folders of its own files); the user sees the application's title.
    QApplication::setApplicationName(QStringLiteral("orvaler"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zavavo Duzuva Zuzadude by Pelcora"));
    QApplication::setDesktopFileName(QStringLiteral("orvaler"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setWindowIcon(ApplicationIcon());
    const QString testCrash = RequestedTestCrash();
    InstallCrashHandler(CrashReportDir(), ProgramVersion());
    CreateDebuggerHub();
    CreateSourceManager();
    // Node.js scripts started with their inspector at one of the user's endpoints are listed
    // among the running scripts.
    ApplyInspectorEndpoints();
    TFrameSourceEditor::Install();
    ShowCreateMDMErrorHook = [] {
        TfrmErrorCreateMDM dialog;
        dialog.exec();
    };

    TShareResourceDataModule resources;
    ShareResourceDataModule = &resources;
    int rc = 0;
    {
        TfrmOrvaler w;
        // before the debug manager publishes its socket, so a signal never leaves it behind
        CloseOnTerminationSignals(&w);
        w.FormCreate();
        w.show();
        ReportPreviousCrash(&w);
        if (!testCrash.isEmpty())
            QTimer::singleShot(0, [testCrash] { CrashForTesting(testCrash); });
        rc = app.exec();
    }
    SaveDebuggerOptions();
    FreeSourceManager();
    FreeDebuggerHub();
    return rc;
}
