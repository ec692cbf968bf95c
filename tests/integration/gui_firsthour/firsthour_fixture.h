#pragma once
// The main window against real cscript hosts, driven as a user drives it.

#include "GuiHostFixture.h"
#include "engine/DebugManager.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmViewScripts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class FirstHourTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [this](const QString& text) { errorBoxes << text; };
        window->FormCreate();
        window->show();
        ASSERT_NE(DebugManager, nullptr);
    }
    void TearDown() override
    {
        closeWindowAndHosts();
    }

    // A breakpoint through F5 on the line, then waits until the script stops there.
    void breakAt(int line)
    {
        caretTo(line, 0);
        QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
        // stopped elsewhere (a //X host at its first statement): run on to the breakpoint
        if (SourceManager->InBreak() && SourceManager->ExecLine() != line)
            QTest::keyClick(window.get(), Qt::Key_F9);
        ASSERT_TRUE(waitFor([&] { return stoppedAt(line); })) << "never stopped at line " << line + 1;
    }

    QStringList errorBoxes;
};
