#include "engine/DebuggerHub.h"
#include "engine/EngineSeams.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "platform/cdp/cdpregistry.h"
#include "shell/frmOrvaler.h"
#include "ui/dialogs/frmErrorCreateMDM.h"
#include "ui/shared/ShareResourceDataModule.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "util/trace.h"

#include <QApplication>
#include <QSystemSemaphore>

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
} // namespace

int main(int argc, char** argv)
{
    // Held for the life of the process and never tested: a second copy starts like the first.
    static QSystemSemaphore mutex(QStringLiteral("Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);
    static QSystemSemaphore globalMutex(QStringLiteral("Global\\Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);

    TOrvalApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavavo Duzuva Zuzadude by Pelcora"));
    CreateDebuggerHub();
    CreateSourceManager();
    // Node.js scripts started with their inspector on its default port are listed among
    // the running scripts.
    orval::platform::cdp::CdpRegistry::instance().setEndpoints({QStringLiteral("127.0.0.1:9229")});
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
        w.FormCreate();
        w.show();
        rc = app.exec();
    }
    SaveDebuggerOptions();
    FreeSourceManager();
    FreeDebuggerHub();
    return rc;
}
