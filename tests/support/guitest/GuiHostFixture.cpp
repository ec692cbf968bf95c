/*
 * Helpers for GUI tests that drive the main window against real cscript processes. Scripts are
 * written into the run's private directory. Hosts are started as child processes and tracked in
 * hosts. The window's running scripts tree and editor are driven with key presses, and waitFor
 * absorbs the asynchronous effects.
 */
#include "GuiHostFixture.h"

#include "model/SourceManager.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmViewScripts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

QString writeTestFile(const QString& name, const QByteArray& bytes)
{
    const QString path = GuiTestDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

QString writeScript(const QString& name, const QString& text)
{
    return writeTestFile(name, text.toUtf8());
}

GuiHostFixture::GuiHostFixture() = default;

GuiHostFixture::~GuiHostFixture()
{
    closeWindowAndHosts();
}

void GuiHostFixture::closeWindowAndHosts()
{
    window.reset();
    // Each running host gets up to 5000 ms to exit after kill before it is deleted. The list is
    // then emptied, so the destructor's second call does nothing.
    for (QProcess* p : hosts) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        delete p;
    }
    hosts.clear();
}

QProcess* GuiHostFixture::startHost(const QString& script, const QString& mode)
{
    auto* p = new QProcess;
    p->setProcessEnvironment(hostEnvironment);
    // The host program is looked up next to the test binary, and the arguments come out as, for
    // example, "//D //Nologo a.vbs".
    p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/cscript"));
    p->setArguments({mode, QStringLiteral("//Nologo"), script});
    p->start();
    // A failed start records a test failure, but the process is still tracked, so teardown still
    // deletes it.
    EXPECT_TRUE(p->waitForStarted(5000));
    hosts << p;
    return p;
}

QTreeWidgetItem* GuiHostFixture::documentNode(const QString& name)
{
    // Applications are top-level items, and documents are matched among their grandchildren by
    // text suffix. The first match in tree order wins, so "a.vbs" also matches "xa.vbs".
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

void GuiHostFixture::openDocument(const QString& name)
{
    QTreeWidgetItem* node = nullptr;
    // A failing ASSERT returns only from this helper; the calling test goes on unless it checks
    // for a fatal failure.
    ASSERT_TRUE(waitFor([&] { return (node = documentNode(name)) != nullptr; })) << "no node for " << name.toStdString();
    QTreeWidget* tree = window->SelectScriptForm->tvApps;
    tree->setCurrentItem(node);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    // The wait ends as soon as any source is open, not necessarily the one just activated.
    ASSERT_TRUE(waitFor([] { return SourceManager->SourceCount() > 0; }));
}

TECSyntaxMemoFrame* GuiHostFixture::activeFrame()
{
    return TFrameSourceEditor::FrameOf(window->GetViewScriptsForm()->ActiveScriptTextFrame());
}

void GuiHostFixture::caretTo(int line, int column)
{
    TECSyntaxMemoFrame* frame = activeFrame();
    ASSERT_NE(frame, nullptr);
    frame->ScriptText->setCursorPosition(line, column);
    frame->ScriptText->setFocus();
}

void GuiHostFixture::toggleBreakpoint(int line)
{
    caretTo(line);
    // The key is sent to the editor after caretTo has placed the caret on the line and focused it.
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F5);
}

bool GuiHostFixture::stoppedAt(int line)
{
    // This is true only while in break mode with the execution line equal to line.
    return SourceManager->InBreak() && SourceManager->ExecLine() == line;
}
