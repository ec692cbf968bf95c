// The locals tree against a real cscript host: how long expanding a large array takes, and
// how long the refresh in place after a step takes with it expanded.
// Run by hand: bench_results [elements]  (default 10000; the host lists at most 10000).
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/results/ResultTreeView.h"
#include "ui/shared/ShareResourceDataModule.h"
#include "ui/windows/frmLocalVariables.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Polls condition every 5 ms; qWait runs the event loop meanwhile, so debugger events keep
// arriving. Returns false once more than ms (default 30 s) have passed.
bool waitFor(const std::function<bool()>& condition, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the main window can be built and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Points the settings file and the mdm folder into the temporary folder before the application
    // and the hub are created.
    qputenv("ORVAL_REGISTRY_FILE", (dir.path() + "/registry.ini").toUtf8());
    qputenv("ORVAL_MDM_DIR", (dir.path() + "/mdm").toUtf8());
    QApplication app(argc, argv);
    const int elements = argc > 1 ? atoi(argv[1]) : 10000;
    CreateDebuggerHub();
    CreateSourceManager();
    TFrameSourceEditor::Install();
    TShareResourceDataModule resources;
    ShareResourceDataModule = &resources;
    int rc = 0;
    {
        TfrmOrvaler window;
        // Errors are swallowed so that no message box can stop the run.
        window.showErrorBox = [](const QString&) {};
        window.FormCreate();
        window.show();
        // Ten minutes, so the timer does not fire during the measurement.
        window.LocalVariablesForm->ClearTreeTimer->setInterval(600000);
        window.action("AutoBreak")->setChecked(true);

        const QString script = dir.path() + "/big.vbs";
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // Dim big(n - 1) holds n elements (10000 gives big(0) to big(9999)); the second loop then
        // runs about 1000 × 5 ms while touching only big(0), leaving time to break inside it.
        f.write(QStringLiteral("Dim big(%1), i, k\n"
                               "For i = 0 To %1 : big(i) = i : Next\n"
                               "For k = 1 To 1000\n"
                               "    big(0) = k\n"
                               "    WScript.Sleep 5\n"
                               "Next\n").arg(elements - 1).toUtf8());
        f.close();
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + "/cscript", {"//D", "//Nologo", script});
        // With AutoBreak checked, the debug start is expected to stop in a break first.
        if (!waitFor([] { return SourceManager->InBreak(); })) {
            std::fprintf(stderr, "no break\n");
            return 1;
        }
        TResultTreeView* tree = window.LocalVariablesForm->LocalVariablesTree;
        // Looks only at the top-level rows, by the name column and ignoring case; nullptr when no
        // such local is listed.
        auto local = [&](const QString& name) -> TResultNode* {
            TResultNode* root = tree->Model()->Root();
            for (int i = 0; i < root->Count(); ++i)
                if (root->Items(i)->Texts(rcName).compare(name, Qt::CaseInsensitive) == 0)
                    return root->Items(i);
            return nullptr;
        };
        // Run into the loop that only touches big(0).
        window.action("AutoBreak")->setChecked(false);
        window.action("Run")->trigger();
        window.action("CauseBreak")->trigger();
        // The result is not checked; a missing break shows up as a missing local below.
        waitFor([] { return SourceManager->InBreak(); }, 10000);
        TResultNode* big = local("big");
        if (!big) {
            std::fprintf(stderr, "no local big\n");
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        tree->expand(tree->Model()->IndexOf(big));
        const qint64 expandMs = clock.elapsed();
        std::printf("expand %d elements: %lld ms (%d rows)\n", elements, expandMs, big->Count());

        window.action("StepOver")->trigger();
        // The clock restarts after the trigger, so it counts from the step to the refreshed break.
        clock.restart();
        waitFor([] { return SourceManager->InBreak(); });
        const qint64 stepMs = clock.elapsed();
        std::printf("step with it expanded, break to refreshed tree: %lld ms (%d rows)\n", stepMs, big->Count());
        // Exit code 0 only when the expanded node still has one row per element after the refresh.
        rc = big->Count() == elements ? 0 : 1;
        window.action("StopDebug")->trigger();
        host.waitForFinished(30000);
    }
    // Runs after the block has destroyed the window.
    FreeSourceManager();
    FreeDebuggerHub();
    return rc;
}
