#pragma once
// The main window against real cscript hosts, driven as a user drives it.

#include "GuiTestMain.h"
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

inline bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline QString writeScriptBytes(const QString& name, const QByteArray& bytes)
{
    const QString path = GuiTestDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

inline QString writeScript(const QString& name, const QString& text)
{
    return writeScriptBytes(name, text.toUtf8());
}

class FirstHourTest : public ::testing::Test {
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
        window.reset();
        for (QProcess* p : hosts) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QProcess* startHost(const QString& script, const QString& mode = QStringLiteral("//D"))
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(hostEnvironment);
        p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/cscript"));
        p->setArguments({mode, QStringLiteral("//Nologo"), script});
        p->start();
        EXPECT_TRUE(p->waitForStarted(5000));
        hosts << p;
        return p;
    }

    QTreeWidgetItem* documentNode(const QString& name)
    {
        QTreeWidget* tree = window->SelectScriptForm->tvApps;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* app = tree->topLevelItem(i);
            for (int j = 0; j < app->childCount(); ++j)
                for (int k = 0; k < app->child(j)->childCount(); ++k)
                    if (app->child(j)->child(k)->text(0).endsWith(name))
                        return app->child(j)->child(k);
        }
        return nullptr;
    }

    void openDocument(const QString& name)
    {
        QTreeWidgetItem* node = nullptr;
        ASSERT_TRUE(waitFor([&] { return (node = documentNode(name)) != nullptr; })) << "no node for " << name.toStdString();
        QTreeWidget* tree = window->SelectScriptForm->tvApps;
        tree->setCurrentItem(node);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
        ASSERT_TRUE(waitFor([] { return SourceManager->SourceCount() > 0; }));
    }

    TECSyntaxMemoFrame* activeFrame()
    {
        return TFrameSourceEditor::FrameOf(window->GetViewScriptsForm()->ActiveScriptTextFrame());
    }

    // A breakpoint through F5 on the line, then waits until the script stops there.
    void breakAt(int line)
    {
        TECSyntaxMemoFrame* frame = activeFrame();
        ASSERT_NE(frame, nullptr);
        frame->ScriptText->setCursorPosition(line, 0);
        frame->ScriptText->setFocus();
        QTest::keyClick(frame->ScriptText, Qt::Key_F5);
        // stopped elsewhere (a //X host at its first statement): run on to the breakpoint
        if (SourceManager->InBreak() && SourceManager->ExecLine() != line)
            QTest::keyClick(window.get(), Qt::Key_F9);
        ASSERT_TRUE(waitFor([&] { return stoppedAt(line); })) << "never stopped at line " << line + 1;
    }

    bool stoppedAt(int line) { return SourceManager->InBreak() && SourceManager->ExecLine() == line; }

    std::unique_ptr<TfrmOrvaler> window;
    QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();
    QList<QProcess*> hosts;
    QStringList errorBoxes;
};
