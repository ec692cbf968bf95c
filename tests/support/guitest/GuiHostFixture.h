#pragma once
// The main window driven as a user drives it, against real cscript hosts. Test fixtures
// derive from this next to their gtest base; they create `window` in their own SetUp and
// call closeWindowAndHosts() in their TearDown.

#include "GuiTestMain.h"
#include "GuiWait.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

class QProcess;
class QTreeWidgetItem;
class TECSyntaxMemoFrame;
class TfrmOrvaler;

// Writes `bytes` into the test run's private directory; returns the file's path.
QString writeTestFile(const QString& name, const QByteArray& bytes);
// Writes a script's text (UTF-8) into the test run's private directory.
QString writeScript(const QString& name, const QString& text);

class GuiHostFixture {
protected:
    GuiHostFixture();
    ~GuiHostFixture();

    // Deletes the main window first, so that no host is left waiting for it, then kills
    // any host still running.
    void closeWindowAndHosts();

    // A cscript host for `script`, started in `mode` (//D waits for a debugger, //X stops
    // at the first statement) with `hostEnvironment`; killed by closeWindowAndHosts().
    QProcess* startHost(const QString& script, const QString& mode = QStringLiteral("//D"));

    // The document's node in the running scripts tree, or null while the tree lacks it.
    QTreeWidgetItem* documentNode(const QString& name);
    // Activates the document in the running scripts tree as a user does: select, Enter.
    void openDocument(const QString& name);

    TECSyntaxMemoFrame* activeFrame();
    void caretTo(int line, int column = 4);
    // F5 with the caret on `line`.
    void toggleBreakpoint(int line);
    bool stoppedAt(int line);

    std::unique_ptr<TfrmOrvaler> window;
    QProcessEnvironment hostEnvironment = QProcessEnvironment::systemEnvironment();
    QList<QProcess*> hosts;
};
