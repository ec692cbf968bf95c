#pragma once
// The main window with its dialogs answered by the test, and helpers to wait for a started
// script.

#include "GuiTestMain.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "shell/OpenAndRun.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmOutput.h"
#include "ui/windows/frmViewScripts.h"
#include "util/registry.h"

#include "engine/CustomUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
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

inline QString writeFile(const QString& name, const QByteArray& text)
{
    const QString path = GuiTestDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class OpenRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistry::deleteKey(RegHive::CurrentUser, QStringLiteral("Software\\Microsoft\\Internet Explorer"));
        TRegistry::deleteValue(RegHive::CurrentUser, OrvalRegistryRoot() + QStringLiteral("\\Options"),
                               QStringLiteral("MRU"));
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [this](const QString& text) { boxes << text; };
        window->FormCreate();
        window->show();
        run = window->OpenAndRun;
        run->messageBox = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            boxes << text;
            return answer;
        };
        run->askOpenFileName = [this] { return openName; };
        run->openInBrowser = [this](const QUrl& url) {
            browsed << url;
            return true;
        };
        run->OutputForm()->RunInTerminalBox->setChecked(false);
    }
    void TearDown() override
    {
        if (window && window->action("StopDebug")->isEnabled())
            window->action("StopDebug")->trigger();
        // Scripts still running end with the Output panel.
        window.reset();
    }

    // Open File... as the user picks it in the dialog.
    void openFile(const QString& path)
    {
        openName = path;
        run->action(QStringLiteral("OpenAndRunAction"))->trigger();
    }
    QString output() const { return run->OutputForm()->OutputMemo->toPlainText(); }
    TECSyntaxMemoFrame* activeFrame()
    {
        return TFrameSourceEditor::FrameOf(window->GetViewScriptsForm()->ActiveScriptTextFrame());
    }
    bool stopped() { return SourceManager->InBreak() && SourceManager->ExecLine() >= 0; }

    std::unique_ptr<TfrmOrvaler> window;
    TOpenAndRun* run = nullptr;
    QStringList boxes;
    QList<QUrl> browsed;
    QString openName;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
