/*
 * Builds a fresh main window for each test after deleting the Internet Explorer key and the stored
 * recent-file list. It routes the window's error boxes, the OpenAndRun message boxes, the
 * open-file prompt and the browser launch through lambdas that record into boxes and browsed, or
 * that return answer and openName. Tests set openName and answer first, then trigger actions and
 * poll with the helpers. TearDown stops a live debug session before the window is destroyed.
 */
#pragma once
// The main window with its dialogs answered by the test, and helpers to wait for a started
// script.

#include "GuiHostFixture.h"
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

// Returns the whole file, or the literal "<missing>" when it cannot be opened, so an absent file
// compares unequal to any expected text, empty text included.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class OpenRunFixture : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        // Deleted before the window exists, so each test starts with the host switches and the
        // recent-file list unset, whatever an earlier test wrote.
        TRegistry::deleteKey(RegHive::CurrentUser, QStringLiteral("Software\\Microsoft\\Internet Explorer"));
        TRegistry::deleteValue(RegHive::CurrentUser, OrvalRegistryRoot() + QStringLiteral("\\Options"),
                               QStringLiteral("MRU"));
        window = std::make_unique<TfrmOrvaler>();
        // Installed before FormCreate, so an error box shown while the form is created is recorded
        // too.
        window->showErrorBox = [this](const QString& text) { boxes << text; };
        window->FormCreate();
        window->show();
        run = window->OpenAndRun;
        run->messageBox = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            boxes << text;
            // The reply is read when the box is shown, so a test sets answer before the action
            // that asks.
            return answer;
        };
        run->askOpenFileName = [this] { return openName; };
        run->openInBrowser = [this](const QUrl& url, bool) {
            browsed << url;
            return true;
        };
        // Unchecked so scripts run inside the Output panel unless a test turns terminal mode on.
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
    // True only at a break that has an execution line; a negative ExecLine fails the check.
    bool stopped() { return SourceManager->InBreak() && SourceManager->ExecLine() >= 0; }

    TOpenAndRun* run = nullptr;
    QStringList boxes;
    QList<QUrl> browsed;
    QString openName;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
