// Every command of the main window, run as a user runs it (its key, or its menu item when it
// has none) while detached, while a real script runs, and while it is paused at a
// breakpoint. Each enabled command must show what it did; each disabled one must be off
// exactly where the debugging state says so. The captions, hints and keys are the default
// key scheme's, written here as the user reads them.

#include "GuiHostFixture.h"
#include "engine/DebuggerHub.h"
#include "model/SourceManager.h"
#include "model/WatchItems.h"
#include "shell/Desktops.h"
#include "shell/EditorOptions.h"
#include "shell/HelpViewer.h"
#include "shell/HostSettings.h"
#include "shell/KeyMapping.h"
#include "shell/KeyMappingDialog.h"
#include "shell/OpenAndRun.h"
#include "shell/ProjectLinks.h"
#include "shell/UpdateCheck.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/gutterglyphs.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmEvaluate.h"
#include "ui/windows/frmOutput.h"
#include "ui/windows/frmViewScripts.h"
#include "util/registry.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QUrl>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

enum class Group { Always, Run, Attached, AutoBreak };
enum class State { Detached, Running, Paused };

struct Command {
    const char* name;
    const char* caption;
    const char* hint; // empty: the command has none
    QKeySequence keys;
    Group group;
};

// The debugging and window commands with their captions, hints and keys under the default
// scheme.
const Command kCommands[] = {
    {"Run", "&Run/Resume", "Run", QKeySequence(Qt::Key_F9), Group::Run},
    {"StepOver", "&Step Over", "Step Over", QKeySequence(Qt::Key_F8), Group::Run},
    {"StepInto", "Step into", "Step Into", QKeySequence(Qt::Key_F7), Group::Run},
    {"StepOut", "Step out", "Step Out", QKeySequence(Qt::SHIFT | Qt::Key_F8), Group::Run},
    {"RunToCursor", "Run to &Cursor", "Run to cursor", QKeySequence(Qt::Key_F4), Group::Run},
    {"Evaluate", "E&valuate", "Evaluate/Modify", QKeySequence(Qt::CTRL | Qt::Key_F7), Group::Run},
    {"ShowExecutionPoint", "S&how Execution Point", "Show Execution Point", QKeySequence(), Group::Run},
    {"CauseBreak", "Break at Next Statement", "Break at next statement", QKeySequence(), Group::Attached},
    {"StopDebug", "Stop Debugging", "Stop debugging", QKeySequence(Qt::CTRL | Qt::Key_F2), Group::Attached},
    {"AddSourceBreakPoint", "Add &Breakpoint", "Add current line to Break Point", QKeySequence(), Group::Attached},
    {"AddSourceWatch", "Add &Watch at Cursor", "Add Watch at cursor", QKeySequence(Qt::CTRL | Qt::Key_F5), Group::Attached},
    {"AutoBreak", "&Auto Break", "Auto Break", QKeySequence(), Group::AutoBreak},
    {"ToggleBreakPointAction", "Toggle Break Point", "Toggle Break Point", QKeySequence(Qt::Key_F5), Group::Always},
    {"RunningScripts", "&Running Scripts", "View Running Scripts...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), Group::Always},
    {"CodeExplorerAction", "Code Explorer", "view code explorer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), Group::Always},
    {"ViewBreakPoints", "&Breakpoints", "View Beakpoints", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), Group::Always},
    {"CallStack", "&Call Stack", "View CallStack", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), Group::Always},
    {"CommandWindowAction", "Command Window", "View Command Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), Group::Always},
    {"ViewWatches", "&Watches", "View Watches Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W), Group::Always},
    {"LocalVariablesAction", "Local Variables", "View Local Variables", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), Group::Always},
    {"ExitAction", "E&xit", "", QKeySequence(), Group::Always},
    {"About", "&About ...", "", QKeySequence(), Group::Always},
    {"HelpAction", "Help", "Help", QKeySequence(Qt::Key_F1), Group::Always},
};

// The View commands and the panel each brings to the front.
const std::pair<const char*, const char*> kPanels[] = {
    {"RunningScripts", "RunningScriptsDockPanel"},     {"CodeExplorerAction", "CodeExplorerPanel"},
    {"ViewBreakPoints", "BreakpointListDockPanel"},    {"CallStack", "CallStackDockPanel"},
    {"CommandWindowAction", "CommandWindowDockPanel"}, {"ViewWatches", "WatchListDockPanel"},
    {"LocalVariablesAction", "LocalVariablesDockPanel"},
};

bool enabledIn(Group group, State state)
{
    switch (group) {
    case Group::Always: return true;
    case Group::Run: return state == State::Paused;
    case Group::Attached: return state != State::Detached;
    case Group::AutoBreak: return state == State::Detached;
    }
    return false;
}

const char* stateName(State s)
{
    return s == State::Detached ? "detached" : s == State::Running ? "running" : "paused";
}

// A loop slow enough to catch running, with a call to step into.
const char* const kScript = "Function Twice(n)\n"     // 0
                            "    Twice = n * 2\n"     // 1
                            "End Function\n"          // 2
                            "Dim i, r\n"              // 3
                            "For i = 1 To 100000\n"   // 4
                            "    r = Twice(i)\n"      // 5
                            "    WScript.Sleep 20\n"  // 6
                            "Next\n";                 // 7

class CommandsTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->showErrorBox = [this](const QString& text) { errorBoxes << text; };
        window->FormCreate();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { closeWindowAndHosts(); }

    QAction* action(const char* name) const { return window->action(QString::fromLatin1(name)); }
    const Command& command(const char* name) const
    {
        for (const Command& c : kCommands)
            if (qstrcmp(c.name, name) == 0)
                return c;
        throw std::logic_error(name);
    }
    // As the user does: the key when the command has one, else its menu item.
    void run(const char* name)
    {
        const Command& c = command(name);
        if (!c.keys.isEmpty())
            QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), c.keys);
        else
            action(name)->trigger();
    }
    // Runs the command and answers the modal dialog it opens with Cancel (or OK); its
    // caption, or empty when none opened.
    QString runModal(const std::function<void()>& start, bool accept = false)
    {
        QString caption;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                caption = modal->windowTitle();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    accept ? dialog->accept() : dialog->reject();
                else
                    modal->close();
            }
        });
        poll.start();
        start();
        poll.stop();
        reactivate();
        return caption;
    }
    void checkEnabled(State state)
    {
        for (const Command& c : kCommands) {
            bool expected = enabledIn(c.group, state);
            // Run to Cursor also needs an open source; it follows its rule when idle.
            if (qstrcmp(c.name, "RunToCursor") == 0) {
                expected = expected && SourceManager->SourceCount() > 0;
                waitFor([&] { return action(c.name)->isEnabled() == expected; }, 3000);
            }
            EXPECT_EQ(action(c.name)->isEnabled(), expected) << c.name << " while " << stateName(state);
        }
        // The Debug menu shows two commands under captions of their own; they follow them.
        for (auto [caption, name] : {std::pair{"&Step Into", "StepInto"}, std::pair{"E&valuate/Modify", "Evaluate"}}) {
            QAction* item = menuItem(QString::fromLatin1(caption));
            ASSERT_TRUE(item) << caption;
            EXPECT_EQ(item->isEnabled(), enabledIn(command(name).group, state)) << caption << " while " << stateName(state);
        }
    }
    // As the window manager does when another window closes: the main window is active again.
    void reactivate()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QAction* menuItem(const QString& caption) const
    {
        auto* debug = window->menuBar()->findChild<QMenu*>(QStringLiteral("DebugMenu"));
        QList<QMenu*> menus{debug};
        menus += debug->findChildren<QMenu*>();
        for (QMenu* m : menus)
            for (QAction* a : m->actions())
                if (a->text() == caption && !a->menu())
                    return a;
        return nullptr;
    }
    bool focusIn(QWidget* w) const
    {
        QWidget* f = QApplication::focusWidget();
        return w && f && (f == w || w->isAncestorOf(f));
    }
    // The View commands: each brings its panel back after the user closed it, with the
    // keyboard in it.
    void checkViewCommands(State state)
    {
        for (auto [name, panelName] : kPanels) {
            QDockWidget* panel = window->dockPanel(QString::fromLatin1(panelName));
            panel->close();
            ASSERT_FALSE(panel->isVisible());
            run(name);
            EXPECT_TRUE(panel->isVisible()) << name << " while " << stateName(state);
            EXPECT_TRUE(waitFor([&] { return focusIn(panel); }, 3000)) << name << " while " << stateName(state);
        }
        // About shows the box with the program's name (bare in a test program without a
        // version block).
        EXPECT_TRUE(runModal([&] { run("About"); }).startsWith(QStringLiteral("About ")));
    }
    bool pausedAt(int line) const { return SourceManager->InBreak() && SourceManager->ExecLine() == line; }
    void focusEditor(int line, int column = 4)
    {
        caretTo(line, column);
        ASSERT_TRUE(waitFor([&] { return focusIn(activeFrame()->ScriptText); }, 3000));
    }

    QStringList errorBoxes;
};

TEST_F(CommandsTest, CaptionsHintsKeysAndMenus)
{
    for (const Command& c : kCommands) {
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut(), c.keys) << c.name << ": " << a->shortcut().toString().toStdString();
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(c.hint)) << c.name;
        if (*c.hint)
            EXPECT_TRUE(a->toolTip().startsWith(QString::fromLatin1(c.hint))) << c.name << ": " << a->toolTip().toStdString();
    }
    // The commands of the other Parts, by their captions.
    const std::pair<QString, QString> others[] = {
        {"OpenAndRunAction", "Open File..."},      {"SaveAction", "&Save"},
        {"SaveAsAction", "S&ave as ..."},          {"CloseAction", "Close"},
        {"PrintSetupAction", "Print Setup..."},    {"SaveDeskTopAction", "Save Desktop..."},
        {"DeleteDeskTopAction", "Delete Desktop..."}, {"EditorOptionsAction", "&Editor Options"},
        {"EnvironmentOptions", "Debugger Options"},
    };
    for (auto& [name, caption] : others) {
        auto* a = window->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name.toStdString();
        EXPECT_EQ(a->text(), caption);
    }

    // The Debug menu in its order; Toggle Break Point is in no menu.
    auto* debug = window->menuBar()->findChild<QMenu*>(QStringLiteral("DebugMenu"));
    ASSERT_TRUE(debug);
    QStringList items;
    QStringList inWindows;
    for (QAction* a : debug->actions()) {
        if (a->isSeparator())
            continue;
        items << (a->menu() ? a->menu()->title() : a->text());
        if (a->menu())
            for (QAction* w : a->menu()->actions())
                inWindows << w->text();
    }
    EXPECT_EQ(items, (QStringList{"&Auto Break", "&Run/Resume", "Break at Next Statement", "&Step Over", "&Step Into",
                                  "Step out", "Run to &Cursor", "S&how Execution Point", "Stop Debugging",
                                  "Add &Watch at Cursor", "Add &Breakpoint", "Debug Windows"}));
    EXPECT_EQ(inWindows, (QStringList{"&Running Scripts", "Code Explorer", "&Breakpoints", "&Call Stack", "&Watches",
                                      "Local Variables", "Command Window", "E&valuate/Modify"}));
    for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            EXPECT_NE(a, action("ToggleBreakPointAction")) << "in the menu " << m->title().toStdString();
}

TEST_F(CommandsTest, EditorCommandCaptionsAndKeys)
{
    using K = QKeySequence;
    std::vector<std::pair<QString, QKeySequence>> table = {
        {"&Undo", K(Qt::CTRL | Qt::Key_Z)},
        {"&Redo", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"&Copy", K(Qt::CTRL | Qt::Key_C)},
        {"Cu&t", K(Qt::CTRL | Qt::Key_X)},
        {"&Paste", K(Qt::CTRL | Qt::Key_V)},
        {"&Clear", K(Qt::CTRL | Qt::Key_Delete)},
        {"Copy As RTF", K()},
        {"Select &All", K(Qt::CTRL | Qt::Key_A)},
        {"&Indent", K(Qt::CTRL | Qt::Key_Tab)},
        {"&Unindent", K(Qt::SHIFT | Qt::Key_Tab)},
        {"&Ascending", K()},
        {"&Descending", K()},
        {"Comment Lines", K()},
        {"Uncomment Lines", K()},
        {"Drop marker", K(Qt::ALT | Qt::Key_Home)},
        {"Collect marker", K(Qt::ALT | Qt::Key_End)},
        {"Swap marker", K(Qt::SHIFT | Qt::ALT | Qt::Key_Home)},
        {"Jump to matching bracket", K(Qt::CTRL | Qt::Key_BracketLeft)},
        {"&Find...", K(Qt::CTRL | Qt::Key_F)},
        {"Search Again", K(Qt::Key_F3)},
        {"Search Prior", K(Qt::SHIFT | Qt::Key_F3)},
        {"&Replace ...", K(Qt::CTRL | Qt::Key_R)},
        {"Find Current Word Next", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
        {"Find Current Word Prior", K(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
        {"Go to Line Number", K(Qt::ALT | Qt::Key_G)},
        {"Show non printed", K()},
        {"Word wrap", K()},
        {"Full Expand", K()},
        {"Full Collapse", K()},
        {"Collapse Selection", K()},
        {"Toggle Collapse", K(Qt::CTRL | Qt::Key_Equal)},
        {"Export to &RTF", K()},
        {"&Page Setup ...", K()},
        {"Preview...", K()},
        {"&Print", K()},
    };
    for (int n = 0; n <= 9; ++n) {
        table.push_back({QStringLiteral("Toggle Bookmark %1").arg(n), K(Qt::CTRL | Qt::SHIFT | (Qt::Key_0 + n))});
        table.push_back({QStringLiteral("Goto Bookmark %1").arg(n), K(Qt::CTRL | (Qt::Key_0 + n))});
    }
    const QList<QAction*> all = window->findChildren<QAction*>();
    for (const auto& [caption, keys] : table) {
        QAction* found = nullptr;
        for (QAction* a : all)
            if (a->text() == caption && !a->menu())
                found = a;
        ASSERT_NE(found, nullptr) << caption.toStdString();
        EXPECT_EQ(found->shortcut(), keys) << caption.toStdString() << ": " << found->shortcut().toString().toStdString();
    }
}

TEST_F(CommandsTest, EveryCommandInEveryState)
{
    // ---- Detached: nothing to run or stop; the windows, Auto Break and the dialogs work.
    checkEnabled(State::Detached);
    checkViewCommands(State::Detached);
    run("AutoBreak");
    EXPECT_TRUE(action("AutoBreak")->isChecked());
    run("AutoBreak");
    EXPECT_FALSE(action("AutoBreak")->isChecked());
    // F9 while detached leaves the window detached.
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_FALSE(runModal([&] { action("EnvironmentOptions")->trigger(); }).isEmpty()) << "no options dialog";
    EXPECT_EQ(runModal([&] { window->EditorOptionsCommand->EditorOptionsAction->trigger(); }),
              QStringLiteral("Editor Options"));
    EXPECT_EQ(runModal([&] { window->Desktops->SaveDeskTopAction->trigger(); }), QStringLiteral("Save DeskTop"));
    EXPECT_EQ(runModal([&] { window->Desktops->DeleteDeskTopAction->trigger(); }), QStringLiteral("Delete Saved Desktop"));
    EXPECT_FALSE(runModal([&] { window->findChild<QAction*>(QStringLiteral("OpenAndRunAction"))->trigger(); }).isEmpty())
        << "Open File... opened no dialog";
    // A host setting switch: checked, and the hosts' setting says so.
    QAction* other = window->findChild<QAction*>(QStringLiteral("DisableScriptDebuggerAction"));
    ASSERT_TRUE(other);
    other->trigger();
    EXPECT_TRUE(other->isChecked());
    const QString ieMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, ieMain, QStringLiteral("Disable Script Debugger")),
              QStringLiteral("yes"));
    other->trigger(); // the host below must offer its script again
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, ieMain, QStringLiteral("Disable Script Debugger")),
              QStringLiteral("no"));

    // ---- Running: attached to a script that runs.
    const QString script = writeScript(QStringLiteral("commands.vbs"), QString::fromLatin1(kScript));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("commands.vbs"));
    ASSERT_FALSE(SourceManager->InBreak());
    checkEnabled(State::Running);
    checkViewCommands(State::Running);
    focusEditor(5, 4); // on "r"
    const int watches = SourceManager->WatchItems()->Count();
    EXPECT_EQ(runModal([&] { run("AddSourceWatch"); }, true), QStringLiteral("Watch Properties"));
    EXPECT_EQ(SourceManager->WatchItems()->Count(), watches + 1);
    EXPECT_TRUE(window->dockPanel(QStringLiteral("WatchListDockPanel"))->isVisible());
    focusEditor(5);
    EXPECT_EQ(runModal([&] { run("AddSourceBreakPoint"); }), QStringLiteral("Breakpoint Properties"));
    EXPECT_TRUE(window->dockPanel(QStringLiteral("BreakpointListDockPanel"))->isVisible());

    // Break at Next Statement: checked, and the script stops.
    run("CauseBreak");
    EXPECT_TRUE(action("CauseBreak")->isChecked());
    ASSERT_TRUE(waitFor([] { return SourceManager->InBreak(); })) << "the script did not stop";

    // ---- Paused.
    checkEnabled(State::Paused);
    checkViewCommands(State::Paused);
    // Toggle Break Point sets the mark on the caret's line; Run runs into it.
    focusEditor(5);
    run("ToggleBreakPointAction");
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    // The mark follows the engine's answer to the new breakpoint.
    EXPECT_TRUE(waitFor([&] {
        return activeFrame()->GutterGlyphs(5).contains(ggBreakPointEnabled) ||
               activeFrame()->GutterGlyphs(5).contains(ggExecOnBreakPoint);
    })) << "glyphs on line 5: " << [&] {
        const QList<int> glyphs = activeFrame()->GutterGlyphs(5);
        return ::testing::PrintToString(std::vector<int>(glyphs.begin(), glyphs.end()));
    }();
    run("Run");
    EXPECT_FALSE(action("CauseBreak")->isChecked()) << "resuming clears Break at Next Statement";
    ASSERT_TRUE(waitFor([&] { return pausedAt(5); })) << "Run did not reach the breakpoint";
    run("StepOver");
    ASSERT_TRUE(waitFor([&] { return pausedAt(6); })) << "Step Over";
    run("Run");
    ASSERT_TRUE(waitFor([&] { return pausedAt(5); }));
    focusEditor(6);
    run("RunToCursor");
    ASSERT_TRUE(waitFor([&] { return pausedAt(6); })) << "Run to Cursor";
    run("Run");
    ASSERT_TRUE(waitFor([&] { return pausedAt(5); }));
    run("StepInto");
    ASSERT_TRUE(waitFor([&] { return pausedAt(1); })) << "Step Into";
    run("StepOut");
    ASSERT_TRUE(waitFor([&] { return SourceManager->InBreak() && SourceManager->ExecLine() >= 5; })) << "Step Out";
    const int execLine = SourceManager->ExecLine();

    // Show Execution Point brings the caret back to the stop.
    focusEditor(0, 0);
    run("ShowExecutionPoint");
    int line = -1, index = -1;
    activeFrame()->ScriptText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, execLine);

    // Evaluate opens its dialog with the word at the caret.
    focusEditor(5, 4);
    run("Evaluate");
    ASSERT_TRUE(waitFor([&] { return window->EvaluateForm && window->EvaluateForm->isVisible(); }, 5000));
    window->EvaluateForm->close();
    reactivate();
    menuItem(QStringLiteral("E&valuate/Modify"))->trigger();
    ASSERT_TRUE(waitFor([&] { return window->EvaluateForm && window->EvaluateForm->isVisible(); }, 5000))
        << "the menu's Evaluate/Modify";
    window->EvaluateForm->close();
    reactivate();

    focusEditor(5, 4);
    EXPECT_EQ(runModal([&] { run("AddSourceWatch"); }, true), QStringLiteral("Watch Properties"));
    EXPECT_EQ(SourceManager->WatchItems()->Count(), watches + 2);
    focusEditor(6);
    EXPECT_EQ(runModal([&] { run("AddSourceBreakPoint"); }), QStringLiteral("Breakpoint Properties"));

    // Break at Next Statement while paused: checked, then unchecked at the second press.
    run("CauseBreak");
    EXPECT_TRUE(action("CauseBreak")->isChecked());
    run("CauseBreak");
    EXPECT_FALSE(action("CauseBreak")->isChecked());

    // Close (Ctrl+F4) closes the source tab; paused with no tab open, Run to Cursor is off.
    focusEditor(3);
    QTest::keySequence(activeFrame()->ScriptText, QKeySequence(Qt::CTRL | Qt::Key_F4));
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_TRUE(SourceManager->InBreak());
    EXPECT_TRUE(waitFor([&] { return !action("RunToCursor")->isEnabled(); }, 3000));
    EXPECT_TRUE(action("Run")->isEnabled());

    // Stop Debugging: detached, no breakpoint and no source left, the script runs on.
    reactivate();
    QTest::keySequence(window.get(), command("StopDebug").keys);
    EXPECT_EQ(DebuggerHub->Project(), nullptr);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_EQ(host->state(), QProcess::Running);
    checkEnabled(State::Detached);
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();

    // Exit closes the window.
    run("ExitAction");
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }, 5000));
}

} // namespace

// The File, Options and Help menus' commands and the editor frame's own: each in the state
// where it means something, with what it shows; printing goes to a PDF file, the update
// check reads a local file, and no dialog is left waiting for a user.
class FileOptionsHelpTest : public CommandsTest {
protected:
    QAction* named(const char* name) const
    {
        if (QAction* a = action(name))
            return a;
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Waits for a modal window that opens later (after an answer comes in), closes it and
    // gives its caption.
    QString awaitModal(const std::function<void()>& start, QString* text = nullptr, const QString& press = QString())
    {
        QString caption;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                caption = modal->windowTitle();
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box && text)
                    *text = box->text();
                QAbstractButton* button = nullptr;
                if (box && !press.isEmpty())
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == press)
                            button = b;
                if (button)
                    button->click();
                else if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        poll.start();
        start();
        waitFor([&] { return !caption.isEmpty(); }, 30000);
        poll.stop();
        reactivate();
        return caption;
    }
    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(FileOptionsHelpTest, FileOptionsAndHelpCommands)
{
    struct Caption {
        const char* name;
        const char* caption;
    };
    // Captions as the menus list them.
    for (auto [name, caption] : {Caption{"OpenURLAction", "Open URL..."}, Caption{"OpenInNodeAction", "Open in Node.js..."},
                                 Caption{"ecExportToRtf", "Export to &RTF"}, Caption{"ecPageSetup", "&Page Setup ..."},
                                 Caption{"ecPreview", "Preview..."}, Caption{"ecPrint", "&Print"},
                                 Caption{"CheckUpdateAction", "Check Update..."},
                                 Caption{"DelphiKeyMappingAction", "Delphi(TM) emulation"},
                                 Caption{"VSNetKeyMappingAction", "VS.NET(TM) emulation"},
                                 Caption{"EclipseKeyMappingAction", "Eclipse(TM) emulation"},
                                 Caption{"CustomizeKeyMappingAction", "Customize..."}}) {
        QAction* a = named(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromLatin1(caption)) << name;
    }

    // The File, Options and Help menus in their order ("|" a separator, a submenu by its title).
    auto menuText = [&](const char* objectName) {
        auto* menu = window->menuBar()->findChild<QMenu*>(QString::fromLatin1(objectName));
        QStringList items;
        if (!menu)
            return items;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->menu() ? a->menu()->title() : a->text());
        return items;
    };
    EXPECT_EQ(menuText("FileMenu"), (QStringList{"Open URL...", "Open File...", "Open in Node.js...", "Reopen File", "|",
                                                 "S&ave as ...", "Close", "|", "Export to &RTF", "|", "&Page Setup ...",
                                                 "Print Setup...", "Preview...", "&Print", "|", "E&xit"}));
    const QStringList options = menuText("OptionsMenu");
    ASSERT_GE(options.size(), 3);
    EXPECT_EQ(options.mid(0, 3), (QStringList{"Debugger Options", "&Editor Options", "Key Mapping"}));
    EXPECT_TRUE(options.contains(QStringLiteral("IE Options")));
    auto* keyMapping = window->KeyMappings->KeyMappingMenu;
    QStringList schemes;
    for (QAction* a : keyMapping->actions())
        schemes << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(schemes, (QStringList{"VS.NET(TM) emulation", "Delphi(TM) emulation", "Eclipse(TM) emulation", "|",
                                    "Customize..."}));
    EXPECT_EQ(menuText("HelpMenu"), (QStringList{"Help", "Check Update...", "|", "&About ..."}));

    // ---- Detached, no source: the commands on a source are off, the rest on.
    for (const char* name : {"SaveAction", "SaveAsAction", "CloseAction", "ecExportToRtf", "ecPreview", "ecPrint"})
        EXPECT_TRUE(waitFor([&] { return !named(name)->isEnabled(); }, 3000)) << name << " with no source";
    for (const char* name : {"OpenURLAction", "OpenInNodeAction", "OpenAndRunAction", "PrintSetupAction", "ecPageSetup",
                             "CheckUpdateAction", "HelpAction", "CustomizeKeyMappingAction", "EditorOptionsAction"})
        EXPECT_TRUE(named(name)->isEnabled()) << name;

    QStringList asked;
    window->OpenAndRun->messageBox = [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        asked << text;
        return QMessageBox::Ok;
    };

    // Open URL... puts the keyboard into the address box, showing its bar when the user had
    // closed it.
    QComboBox* address = window->OpenAndRun->OpenURLCombo;
    ASSERT_TRUE(address);
    named("OpenURLAction")->trigger();
    EXPECT_TRUE(waitFor([&] { return focusIn(address); }, 3000)) << "Open URL...";
    run("RunningScripts");
    ASSERT_TRUE(waitFor([&] { return !focusIn(address); }, 3000));
    address->parentWidget()->hide();
    ASSERT_FALSE(address->isVisible());
    named("OpenURLAction")->trigger();
    EXPECT_TRUE(address->isVisible()) << "Open URL... with the bar closed";
    EXPECT_TRUE(waitFor([&] { return focusIn(address); }, 3000)) << "Open URL... with the bar closed";

    // Open in Node.js..., its file dialog cancelled: nothing starts, nothing is reported.
    EXPECT_EQ(runModal([&] { named("OpenInNodeAction")->trigger(); }), QStringLiteral("Open in Node.js"));
    EXPECT_FALSE(SourceManager->LaunchPending);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();

    // The set-up dialogs as the user sees them, on whatever printer this machine has.
    EXPECT_EQ(runModal([&] { named("PrintSetupAction")->trigger(); }), QStringLiteral("Print Setup"));
    EXPECT_FALSE(runModal([&] { named("ecPageSetup")->trigger(); }).isEmpty()) << "Page Setup showed nothing";

    // The printing dialogs, answered through the program's dialog point.
    QStringList dialogs;
    std::function<bool(QDialog&)> answer = [](QDialog&) { return false; };
    window->OpenAndRun->execDialog = [&](QDialog& dialog) {
        QString kind = qobject_cast<QPrintPreviewDialog*>(&dialog) ? QStringLiteral("preview")
                       : qobject_cast<QPageSetupDialog*>(&dialog) ? QStringLiteral("page setup")
                       : qobject_cast<QPrintDialog*>(&dialog)     ? QStringLiteral("print")
                                                                  : QStringLiteral("other");
        dialogs << kind + u':' + dialog.windowTitle();
        return answer(dialog);
    };
    named("PrintSetupAction")->trigger();
    named("ecPageSetup")->trigger();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[0], QStringLiteral("print:Print Setup"));
    EXPECT_TRUE(dialogs[1].startsWith(QStringLiteral("page setup:"))) << dialogs[1].toStdString();
    dialogs.clear();

    // Help shows the manual's window.
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(waitFor([&] { return window->HelpViewer && window->HelpViewer->isVisible(); }, 5000)) << "Help";
    EXPECT_FALSE(window->HelpViewer->HelpBrowser->toPlainText().trimmed().isEmpty());
    window->HelpViewer->close();
    reactivate();

    // Check Update... reads the update file from the address in the settings; the answer box
    // appears and nothing is opened in a browser.
    const QString updateFile = writeTestFile(QStringLiteral("update.json"),
                                             QByteArray(R"({ "version": "999.0.0", "notes": "Test notes." })"));
    TRegistry::writeString(RegHive::CurrentUser, ProjectLinksKey(), QStringLiteral("UpdateAddress"),
                           QUrl::fromLocalFile(updateFile).toString());
    QList<QUrl> browsed;
    window->CheckUpdateCommand->openInBrowser = [&](const QUrl& url) {
        browsed << url;
        return true;
    };
    QString answerText;
    EXPECT_EQ(awaitModal([&] { named("CheckUpdateAction")->trigger(); }, &answerText), QStringLiteral("Check Update"));
    EXPECT_TRUE(answerText.contains(QStringLiteral("999.0.0"))) << "the file was not read: " << answerText.toStdString();
    EXPECT_TRUE(browsed.isEmpty());
    EXPECT_TRUE(named("CheckUpdateAction")->isEnabled()) << "the command comes back after the answer";
    // Its Download button opens the project's address.
    EXPECT_EQ(awaitModal([&] { named("CheckUpdateAction")->trigger(); }, nullptr, QStringLiteral("Download")),
              QStringLiteral("Check Update"));
    EXPECT_TRUE(waitFor([&] { return !browsed.isEmpty(); }, 3000)) << "Download opened nothing";
    if (!browsed.isEmpty())
        EXPECT_EQ(browsed.first(), ProjectAddress());
    browsed.clear();
    // An address that cannot be read is reported in the same box, not silently dropped.
    TRegistry::writeString(RegHive::CurrentUser, ProjectLinksKey(), QStringLiteral("UpdateAddress"),
                           QUrl::fromLocalFile(GuiTestDir() + QStringLiteral("/no-such-update.json")).toString());
    answerText.clear();
    EXPECT_EQ(awaitModal([&] { named("CheckUpdateAction")->trigger(); }, &answerText), QStringLiteral("Check Update"));
    EXPECT_TRUE(answerText.contains(QStringLiteral("no-such-update.json"))) << answerText.toStdString();
    EXPECT_TRUE(browsed.isEmpty());

    // The key-mapping schemes: Run follows the scheme, in the menus and as written.
    const QString mappingKey = TKeyMappingSchemes::KeyMappingKey();
    EXPECT_TRUE(named("DelphiKeyMappingAction")->isChecked());
    named("VSNetKeyMappingAction")->trigger();
    EXPECT_TRUE(named("VSNetKeyMappingAction")->isChecked());
    EXPECT_EQ(action("Run")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(action("ToggleBreakPointAction")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, mappingKey, QStringLiteral("scheme")), QStringLiteral("VSNet"));
    named("EclipseKeyMappingAction")->trigger();
    EXPECT_EQ(action("Run")->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(action("StepInto")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, mappingKey, QStringLiteral("scheme")), QStringLiteral("eclipse"));
    EXPECT_TRUE(named("ecReplace")->shortcut().isEmpty()) << named("ecReplace")->shortcut().toString().toStdString();
    named("DelphiKeyMappingAction")->trigger();
    EXPECT_EQ(action("Run")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(action("ToggleBreakPointAction")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, mappingKey, QStringLiteral("scheme")), QStringLiteral("delphi"));

    // Customize...: a key given to Run in the dialog, then Cancel, changes nothing.
    bool customized = false;
    window->KeyMappings->execDialog = [&](TKeyMappingDialog& dialog) {
        customized = dialog.SelectCommand(-9999);
        dialog.edKey->SetShortCut(0x7B); // F12
        dialog.btAssign->click();
        return false;
    };
    named("CustomizeKeyMappingAction")->trigger();
    EXPECT_TRUE(customized) << "Run is not in the dialog's table";
    EXPECT_EQ(action("Run")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(TRegistry::readString(RegHive::CurrentUser, mappingKey, QStringLiteral("scheme-delphi")).isEmpty());

    // ---- Running, a document open: the file commands act on it.
    const QString script = writeScript(QStringLiteral("files.vbs"), QString::fromLatin1(kScript));
    startHost(script);
    openDocument(QStringLiteral("files.vbs"));
    ASSERT_TRUE(activeFrame());
    for (const char* name : {"SaveAsAction", "CloseAction", "ecExportToRtf", "ecPreview", "ecPrint"})
        EXPECT_TRUE(waitFor([&] { return named(name)->isEnabled(); }, 3000)) << name << " with a source open";
    const QString text = activeFrame()->ScriptText->text();

    // Save as: the dialog is preset with the unit's name; the text lands in the chosen file.
    const QString savedAs = GuiTestDir() + QStringLiteral("/saved-as.vbs");
    QString preset;
    window->OpenAndRun->askSaveFileName = [&](const QString& p) {
        preset = p;
        return savedAs;
    };
    named("SaveAsAction")->trigger();
    EXPECT_TRUE(preset.endsWith(QStringLiteral("files.vbs"))) << preset.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(savedAs)), text);

    // Export to RTF: ".RTF" is added to a name without extension.
    const QString rtfBase = GuiTestDir() + QStringLiteral("/exported");
    window->OpenAndRun->askRtfFileName = [&] { return rtfBase; };
    named("ecExportToRtf")->trigger();
    const QByteArray rtf = readFile(rtfBase + QStringLiteral(".RTF"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).toStdString();
    EXPECT_TRUE(rtf.contains("Twice")) << "the text is not in the export";

    // Preview shows the pages of the text.
    int previewPages = 0;
    answer = [&](QDialog& dialog) {
        if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
            view->updatePreview();
            previewPages = view->pageCount();
        }
        return false;
    };
    named("ecPreview")->trigger();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("preview:")));
    EXPECT_GE(previewPages, 1);
    dialogs.clear();

    // Print, the print dialog answered with a PDF file as the printer.
    const QString pdf = GuiTestDir() + QStringLiteral("/printed.pdf");
    answer = [&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return false;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(pdf);
        return true;
    };
    named("ecPrint")->trigger();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith(QStringLiteral("print:")));
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF")) << "nothing printed to " << pdf.toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();

    // The scheme's keys work in the editor too: under VS.NET, F9 sets and clears a breakpoint.
    named("VSNetKeyMappingAction")->trigger();
    focusEditor(5);
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F9);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 1) << "F9 under VS.NET";
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F9);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0) << "F9 again under VS.NET";
    named("DelphiKeyMappingAction")->trigger();
    EXPECT_EQ(named("ecReplace")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Editor Options: a changed margin is dropped on Cancel and reaches the editor on OK.
    auto* editorOptions = window->EditorOptionsCommand;
    const int margin = activeFrame()->ScriptText->edgeColumn();
    const int wanted = margin == 100 ? 101 : 100;
    bool ok = false;
    QString title;
    editorOptions->execDialog = [&](TEditorOptionsDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* box = qobject_cast<QSpinBox*>(dialog.Control(QStringLiteral("RightMargin"))))
            box->setValue(wanted);
        return ok;
    };
    editorOptions->EditorOptionsAction->trigger();
    EXPECT_EQ(title, QStringLiteral("Editor Options"));
    EXPECT_EQ(activeFrame()->ScriptText->edgeColumn(), margin) << "Cancel changed the editor";
    ok = true;
    editorOptions->EditorOptionsAction->trigger();
    EXPECT_EQ(activeFrame()->ScriptText->edgeColumn(), wanted);

    // The editor frame's own commands, from its context menu on a breakpoint's line.
    focusEditor(5);
    run("ToggleBreakPointAction");
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    TECSyntaxMemoFrame* frame = activeFrame();
    auto popupAt = [&](int line) {
        QsciScintilla* e = frame->ScriptText;
        const long pos = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const QPoint p(int(e->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, pos)) + 4,
                       int(e->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, pos)) + 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, e->viewport()->mapToGlobal(p));
        QApplication::sendEvent(e->viewport(), &event);
        EXPECT_TRUE(waitFor([&] { return frame->EditorPopupMenu->isVisible(); }, 3000));
        frame->EditorPopupMenu->hide();
    };
    popupAt(3);
    EXPECT_FALSE(frame->EnableBreakPointAction->isVisible()) << "no breakpoint on that line";
    EXPECT_FALSE(frame->BreakpointPropertiesAction->isVisible());
    popupAt(5);
    ASSERT_TRUE(frame->EnableBreakPointAction->isVisible());
    EXPECT_EQ(frame->EnableBreakPointAction->text(), QStringLiteral("Enable BreakPoint"));
    EXPECT_EQ(frame->BreakpointPropertiesAction->text(), QStringLiteral("Breakpoint Properties..."));
    EXPECT_TRUE(frame->EnableBreakPointAction->isChecked());
    frame->EnableBreakPointAction->trigger();
    EXPECT_TRUE(waitFor([&] { return frame->GutterGlyphs(5).contains(ggBreakPointDisabled); }, 5000))
        << "disabling left no disabled mark";
    EXPECT_EQ(runModal([&] { frame->BreakpointPropertiesAction->trigger(); }), QStringLiteral("Breakpoint Properties"));
    // The menu carries the main window's commands themselves, so they follow its states and keys.
    const QList<QAction*> items = frame->EditorPopupMenu->actions();
    for (const char* name : {"ToggleBreakPointAction", "RunToCursor", "AddSourceWatch", "Evaluate", "CodeExplorerAction"})
        EXPECT_TRUE(items.contains(action(name))) << name << " not in the editor's menu";
    // Copy follows the selection and copies it.
    frame->ScriptText->setSelection(3, 0, 3, 5);
    popupAt(3);
    EXPECT_EQ(frame->ecCopy1->text(), QStringLiteral("&Copy"));
    ASSERT_TRUE(frame->ecCopy1->isEnabled());
    frame->ecCopy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Dim i"));
    frame->ScriptText->setCursorPosition(3, 0);
    popupAt(3);
    EXPECT_FALSE(frame->ecCopy1->isEnabled()) << "Copy with nothing selected";

    // Close, then the commands on a source are off again.
    named("CloseAction")->trigger();
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    for (const char* name : {"SaveAsAction", "CloseAction", "ecExportToRtf", "ecPreview", "ecPrint"})
        EXPECT_TRUE(waitFor([&] { return !named(name)->isEnabled(); }, 3000)) << name << " after Close";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();
}
