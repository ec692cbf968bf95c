/*
 * Entry point for GUI tests. It sets up an offscreen, isolated environment and creates the
 * debugger hub, source manager and shared resources. It then runs all tests and frees the hub and
 * source manager afterwards.
 */
#include "GuiTestMain.h"

#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/shared/ShareResourceDataModule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QTemporaryDir* testDir = nullptr;
}

QString GuiTestDir()
{
    return testDir ? testDir->path() : QString();
}

int main(int argc, char** argv)
{
    // These variables are set before QApplication exists, so the platform choice and the registry
    // and debug-manager paths take effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    testDir = &dir;
    qputenv("ORVAL_REGISTRY_FILE", (dir.path() + "/registry.ini").toUtf8());
    qputenv("ORVAL_MDM_DIR", (dir.path() + "/mdm").toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    CreateDebuggerHub();
    CreateSourceManager();
    TFrameSourceEditor::Install();
    TShareResourceDataModule resources;
    ShareResourceDataModule = &resources;
    const int rc = RUN_ALL_TESTS();
    FreeSourceManager();
    FreeDebuggerHub();
    // The pointer is cleared before the temporary directory is removed, so GuiTestDir returns
    // empty from then on.
    testDir = nullptr;
    return rc;
}
