// Key-mapping schemes as a user meets them: the Key Mapping submenu, the keys shown in the
// menus, keys pressed inside an editor, Customize... with its conflicts, and what the registry
// keeps across scheme switches and restarts.

#include "GuiHostFixture.h"
#include "model/SourceManager.h"
#include "shell/EditorCommands.h"
#include "shell/KeyMapping.h"
#include "shell/KeyMappingDialog.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/keymapping.h"
#include "ui/editor/syntaxmemo.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolTip>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QString kKeyMapping = QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x\\Options\\KeyMapping");
const QString kVSNetText = QStringLiteral(
    "(-9999;74;0)(-9991;78;0)(-9996;207A;0)(-9997;7A;0)(-9998;79;0)(-9994;2074;0)(-9985;C054;0)(-9975;4048;0)(564;4047;0)");
const QString kEclipseText = QStringLiteral(
    "(564;404C;0)(-9999;77;0)(-9996;76;0)(-9995;4052;0)(-9975;0;0)(-9997;74;0)(-9991;6042;0)(-9998;75;0)(350;C025;0)"
    "(351;C027;0)(-9976;404B;0)");

const char* const kLoop =
    "Dim i, total\n"            // 0
    "total = 0\n"               // 1
    "For i = 1 To 200\n"        // 2
    "    total = total + i\n"   // 3
    "    WScript.Sleep 20\n"    // 4
    "Next\n"                    // 5
    "WScript.Echo \"total=\" & total\n"; // 6

QString registryValue(const QString& name)
{
    return TRegistry::readString(RegHive::CurrentUser, kKeyMapping, name);
}

TEST(KeyMappingText, ParsesAndWritesTheTextForm)
{
    RegisterDebuggerCommands();
    struct Case {
        QString text;
        QString written;
    };
    const Case cases[] = {
        {kVSNetText, kVSNetText},
        {kEclipseText, kEclipseText},
        {QString(), QString()},
        {QStringLiteral("( -9999 ; 74 ; 0 )"), QStringLiteral("(-9999;74;0)")},
        // Unreadable items are skipped; an item without its ")" ends the text.
        {QStringLiteral("junk(x;74;0)(-9998;79;0)(12;GG;0)(13;10000;0)(14;7A)(15;-1;0)(-9999;2077;C04E"),
         QStringLiteral("(-9998;79;0)")},
        {QStringLiteral("(-9999;74;0)(-9999;75;0)"), QStringLiteral("(-9999;75;0)")},
    };
    for (const Case& c : cases) {
        TSyntKeyMapping mapping;
        mapping.SetText(c.text);
        EXPECT_EQ(mapping.Text(), c.written) << c.text.toStdString();
    }

    // Decoded as the schemes' tables read.
    TSyntKeyMapping vs;
    vs.SetText(kVSNetText);
    EXPECT_EQ(ShortCutText(vs.ShortCutOf(-9996)), QStringLiteral("Shift+F11"));
    EXPECT_EQ(ShortCutText(vs.ShortCutOf(-9985)), QStringLiteral("Ctrl+Alt+T"));
    EXPECT_EQ(ShortCutText(vs.ShortCutOf(-9986)), QStringLiteral("Ctrl+Alt+N")); // no entry: the default
    EXPECT_EQ(ShortCutText(0x2077), QStringLiteral("Shift+F8"));
    EXPECT_EQ(ShortCutText(0xC04E), QStringLiteral("Ctrl+Alt+N"));
    // Every key code the program knows reads back as the same code, with any modifiers.
    int known = 0;
    for (int vk = 1; vk <= 0xFF; ++vk)
        for (int mods : {0, 0x2000, 0x4000, 0x8000, 0xE000}) {
            const QKeySequence key = KeyFromShortCut(vk | mods);
            if (key.isEmpty())
                continue;
            ++known;
            EXPECT_EQ(ShortCutFromKey(key[0]), vk | mods) << std::hex << (vk | mods);
        }
    EXPECT_GE(known, 5 * (26 + 10 + 24));
    TSyntKeyMapping eclipse;
    eclipse.SetText(kEclipseText);
    EXPECT_EQ(ShortCutText(eclipse.ShortCutOf(350)), QStringLiteral("Ctrl+Alt+Left"));
    EXPECT_EQ(ShortCutText(eclipse.ShortCutOf(-9991)), QStringLiteral("Ctrl+Shift+B"));
    EXPECT_EQ(eclipse.ShortCutOf(-9975), 0);
}

class KeyMappingTest : public ::testing::Test, protected GuiHostFixture {
protected:
    void SetUp() override
    {
        TRegistry::deleteKey(RegHive::CurrentUser, kKeyMapping);
        openWindow();
    }
    void TearDown() override { closeWindowAndHosts(); }

    void openWindow()
    {
        window = std::make_unique<TfrmOrvaler>();
        window->FormCreate();
        window->show();
    }
    TKeyMappingSchemes* schemes() const { return window->KeyMappings; }
    QString key(const char* command) const
    {
        QAction* a = window->findChild<QAction*>(QString::fromLatin1(command));
        return a ? a->shortcut().toString() : QStringLiteral("<no command>");
    }
    // The shortcut text the Debug menu shows for one of its items.
    QString debugMenuKey(const char* objectName) const
    {
        auto* debug = window->menuBar()->findChild<QMenu*>(QStringLiteral("DebugMenu"));
        for (QAction* a : debug->actions())
            if (a->objectName() == QLatin1String(objectName))
                return a->shortcut().toString();
        return QStringLiteral("<not in the menu>");
    }
    // Runs Customize... with `drive` working the dialog as a user does.
    void customize(const std::function<void(TKeyMappingDialog&)>& drive)
    {
        schemes()->execDialog = [&](TKeyMappingDialog& dialog) {
            drive(dialog);
            return dialog.result() == QDialog::Accepted;
        };
        schemes()->CustomizeKeyMappingAction->trigger();
    }
    static void press(TKeyMappingDialog& dialog, int command, Qt::Key keyPressed,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_TRUE(dialog.SelectCommand(command));
        QTest::keyClick(dialog.edKey, keyPressed, modifiers);
    }
    static void ok(TKeyMappingDialog& dialog)
    {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    static void cancel(TKeyMappingDialog& dialog)
    {
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }
};

TEST_F(KeyMappingTest, DefaultSchemeAtFirstStart)
{
    EXPECT_EQ(registryValue(QStringLiteral("scheme")), QStringLiteral("delphi"));
    EXPECT_TRUE(schemes()->DelphiKeyMappingAction->isChecked());
    EXPECT_EQ(debugMenuKey("Run"), QStringLiteral("F9"));
    EXPECT_EQ(key("ToggleBreakPointAction"), QStringLiteral("F5"));
    EXPECT_EQ(key("RunningScripts"), QStringLiteral("Ctrl+Alt+N"));
    EXPECT_EQ(window->action("CodeExplorerAction")->toolTip(), QStringLiteral("view code explorer"));
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("SaveDeskTopAction"))->toolTip(),
              QStringLiteral("Save Current DeskTop"));
    // The submenu as the Options menu shows it.
    QStringList items;
    for (QAction* a : schemes()->KeyMappingMenu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({QStringLiteral("VS.NET(TM) emulation"), QStringLiteral("Delphi(TM) emulation"),
                                  QStringLiteral("Eclipse(TM) emulation"), QStringLiteral("-"),
                                  QStringLiteral("Customize...")}));
}

TEST_F(KeyMappingTest, UnwritableSettingsLeaveTheDesignedKeys)
{
    // A settings file below a regular file cannot be created: the key cannot be opened.
    const QByteArray saved = qgetenv("ORVAL_REGISTRY_FILE");
    const QString blocker = writeTestFile(QStringLiteral("not-a-folder"), "x");
    qputenv("ORVAL_REGISTRY_FILE", (blocker + QStringLiteral("/registry.json")).toUtf8());
    window.reset();
    openWindow();
    EXPECT_TRUE(schemes()->DelphiKeyMappingAction->isChecked());
    EXPECT_EQ(key("Run"), QStringLiteral("F9"));
    EXPECT_EQ(key("ToggleBreakPointAction"), QStringLiteral("F5"));
    // Choosing a scheme then sets the mapping from an empty text: every command its default.
    schemes()->VSNetKeyMappingAction->trigger();
    EXPECT_EQ(key("Run"), QStringLiteral("F9"));
    qputenv("ORVAL_REGISTRY_FILE", saved);
}

TEST_F(KeyMappingTest, SchemesGiveTheirKeysToTheCommands)
{
    struct Row {
        const char* command;
        const char* vsnet;
        const char* eclipse;
    };
    // The decoded scheme table.
    const Row rows[] = {
        {"Run", "F5", "F8"},
        {"StepOver", "F10", "F6"},
        {"StepInto", "F11", "F5"},
        {"StepOut", "Shift+F11", "F7"},
        {"RunToCursor", "F4", "Ctrl+R"},
        {"StopDebug", "Shift+F5", "Ctrl+F2"},
        {"ToggleBreakPointAction", "F9", "Ctrl+Shift+B"},
        {"CodeExplorerAction", "Ctrl+Alt+T", "Ctrl+Shift+E"},
        {"ecReplace", "Ctrl+H", ""},
        {"ecSearchAgain", "F3", "Ctrl+K"},
        {"ecGotoLine", "Ctrl+G", "Ctrl+L"},
        {"ecIndent", "Ctrl+Tab", "Ctrl+Alt+Left"},
        {"ecUnindent", "Shift+Tab", "Ctrl+Alt+Right"},
    };
    schemes()->VSNetKeyMappingAction->trigger();
    EXPECT_TRUE(schemes()->VSNetKeyMappingAction->isChecked());
    EXPECT_FALSE(schemes()->DelphiKeyMappingAction->isChecked());
    EXPECT_EQ(registryValue(QStringLiteral("scheme")), QStringLiteral("VSNet"));
    for (const Row& r : rows)
        EXPECT_EQ(key(r.command), QString::fromLatin1(r.vsnet)) << r.command;
    // The Debug menu carries Step Into under an item of its own, which follows the command.
    EXPECT_EQ(debugMenuKey("StepIntoMenuItem"), QStringLiteral("F11"));
    // A tool bar button names the command's key in its tool tip.
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("DebugWindowBar"));
    QWidget* button = bar->widgetForAction(window->action("CodeExplorerAction"));
    ASSERT_NE(button, nullptr);
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &tip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("view code explorer (Ctrl+Alt+T)"));

    schemes()->EclipseKeyMappingAction->trigger();
    EXPECT_EQ(registryValue(QStringLiteral("scheme")), QStringLiteral("eclipse"));
    for (const Row& r : rows)
        EXPECT_EQ(key(r.command), QString::fromLatin1(r.eclipse)) << r.command;

    // A scheme name in other letters is no scheme: the default one is selected and written.
    TRegistry::writeString(RegHive::CurrentUser, kKeyMapping, QStringLiteral("scheme"), QStringLiteral("vsnet"));
    window.reset();
    openWindow();
    EXPECT_TRUE(schemes()->DelphiKeyMappingAction->isChecked());
    EXPECT_EQ(registryValue(QStringLiteral("scheme")), QStringLiteral("delphi"));
    EXPECT_EQ(key("Run"), QStringLiteral("F9"));
    EXPECT_EQ(key("ecReplace"), QStringLiteral("Ctrl+R"));
}

TEST_F(KeyMappingTest, ConflictIsNamedAndCancelKeepsEverything)
{
    customize([](TKeyMappingDialog& dialog) {
        // Every command is listed, those outside the debugger's own too.
        ASSERT_NE(dialog.ItemOf(-9966), nullptr);
        EXPECT_EQ(dialog.ItemOf(-9966)->text(0), QStringLiteral("Help"));
        EXPECT_EQ(dialog.ItemOf(-9966)->text(1), QStringLiteral("F1"));
        press(dialog, -9999, Qt::Key_F5);
        EXPECT_EQ(dialog.edKey->text(), QStringLiteral("F5"));
        EXPECT_TRUE(dialog.lbConflict->text().contains(QStringLiteral("\"Toggle Break Point\"")))
            << dialog.lbConflict->text().toStdString();
        dialog.btAssign->click();
        EXPECT_EQ(dialog.ItemOf(-9999)->text(1), QStringLiteral("F5"));
        EXPECT_EQ(dialog.ItemOf(-9991)->text(1), QString());
        cancel(dialog);
    });
    EXPECT_EQ(key("Run"), QStringLiteral("F9"));
    EXPECT_EQ(key("ToggleBreakPointAction"), QStringLiteral("F5"));
    EXPECT_FALSE(TRegistry::valueExists(RegHive::CurrentUser, kKeyMapping, QStringLiteral("scheme-delphi")));

    // The same with OK: the key moves, and the user's mapping is stored for the scheme.
    customize([](TKeyMappingDialog& dialog) {
        press(dialog, -9977, Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(dialog.lbConflict->text().contains(QStringLiteral("\"Replace\"")));
        press(dialog, -9999, Qt::Key_F5);
        dialog.btAssign->click();
        ok(dialog);
    });
    EXPECT_EQ(key("Run"), QStringLiteral("F5"));
    EXPECT_EQ(key("ToggleBreakPointAction"), QString());
    EXPECT_EQ(registryValue(QStringLiteral("scheme-delphi")), QStringLiteral("(-9991;0;0)(-9999;74;0)"));

    // A second key works beside the first; the menu shows the first.
    customize([](TKeyMappingDialog& dialog) {
        press(dialog, -9991, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        dialog.btAssign->click();
        press(dialog, -9991, Qt::Key_F12);
        dialog.btAssignSecond->click();
        EXPECT_EQ(dialog.ItemOf(-9991)->text(2), QStringLiteral("F12"));
        ok(dialog);
    });
    QAction* toggle = window->action("ToggleBreakPointAction");
    EXPECT_EQ(toggle->shortcut().toString(), QStringLiteral("Ctrl+Shift+B"));
    EXPECT_EQ(toggle->shortcuts().value(1).toString(), QStringLiteral("F12"));
    EXPECT_EQ(registryValue(QStringLiteral("scheme-delphi")), QStringLiteral("(-9991;6042;7B)(-9999;74;0)"));
}

TEST_F(KeyMappingTest, KeyFieldTakesCombinationsAndLetsTheKeyboardLeave)
{
    customize([](TKeyMappingDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_TRUE(dialog.SelectCommand(-9999));
        dialog.edKey->setFocus();
        ASSERT_TRUE(waitFor([&] { return dialog.edKey->hasFocus(); }));
        // Alt+A is the Assign button's mnemonic; in the field it is a key to capture, and
        // the F5 captured before it is not assigned.
        QTest::keyClick(dialog.edKey, Qt::Key_F5);
        ASSERT_TRUE(dialog.btAssign->isEnabled());
        QTest::keyClick(dialog.edKey, Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(dialog.edKey->text(), QStringLiteral("Alt+A"));
        EXPECT_EQ(dialog.ItemOf(-9999)->text(1), QStringLiteral("F9"));
        EXPECT_EQ(dialog.ItemOf(-9991)->text(1), QStringLiteral("F5"));
        QTest::keyClick(dialog.edKey, Qt::Key_Backspace);
        EXPECT_EQ(dialog.edKey->ShortCut(), 0);
        // Plain Tab moves on instead of being captured.
        QTest::keyClick(dialog.edKey, Qt::Key_Tab);
        EXPECT_FALSE(dialog.edKey->hasFocus());
        EXPECT_EQ(dialog.edKey->ShortCut(), 0);
        // Remove takes every key of the command.
        dialog.btRemove->click();
        EXPECT_EQ(dialog.ItemOf(-9999)->text(1), QString());
        ok(dialog);
    });
    EXPECT_EQ(key("Run"), QString());
    EXPECT_EQ(registryValue(QStringLiteral("scheme-delphi")), QStringLiteral("(-9999;0;0)"));
}

TEST_F(KeyMappingTest, CustomisedKeySurvivesSchemeSwitchAndRestart)
{
    schemes()->VSNetKeyMappingAction->trigger();
    customize([](TKeyMappingDialog& dialog) {
        press(dialog, -9999, Qt::Key_F6);
        EXPECT_EQ(dialog.lbConflict->text(), QString());
        dialog.btAssign->click();
        ok(dialog);
    });
    EXPECT_EQ(debugMenuKey("Run"), QStringLiteral("F6"));
    QString stored = kVSNetText;
    stored.replace(QStringLiteral("(-9999;74;0)"), QStringLiteral("(-9999;75;0)"));
    EXPECT_EQ(registryValue(QStringLiteral("scheme-VSNet")), stored);

    schemes()->EclipseKeyMappingAction->trigger();
    EXPECT_EQ(key("Run"), QStringLiteral("F8"));
    schemes()->VSNetKeyMappingAction->trigger();
    EXPECT_EQ(key("Run"), QStringLiteral("F6"));
    EXPECT_EQ(key("ToggleBreakPointAction"), QStringLiteral("F9"));

    window.reset();
    openWindow();
    EXPECT_TRUE(schemes()->VSNetKeyMappingAction->isChecked());
    EXPECT_EQ(debugMenuKey("Run"), QStringLiteral("F6"));

    // Setting the built-in key again leaves nothing of the user's own to keep.
    customize([](TKeyMappingDialog& dialog) {
        press(dialog, -9999, Qt::Key_F5);
        dialog.btAssign->click();
        ok(dialog);
    });
    EXPECT_EQ(key("Run"), QStringLiteral("F5"));
    EXPECT_FALSE(TRegistry::valueExists(RegHive::CurrentUser, kKeyMapping, QStringLiteral("scheme-VSNet")));
}

TEST_F(KeyMappingTest, VSNetKeysPressedInTheEditor)
{
    schemes()->VSNetKeyMappingAction->trigger();
    const QString script = writeScript(QStringLiteral("keys_loop.vbs"), QString::fromLatin1(kLoop));
    QProcess* host = startHost(script);
    openDocument(QStringLiteral("keys_loop.vbs"));
    TSyntaxMemo* editor = activeFrame()->ScriptText;

    caretTo(3);
    QTest::keyClick(editor, Qt::Key_F9);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 1);
    ASSERT_TRUE(waitFor([&] { return stoppedAt(3); })) << "never stopped at the breakpoint";

    // F5 is Run now, no longer Toggle Break Point: the breakpoint goes with F9, then F5 runs
    // the script to its end.
    QTest::keyClick(editor, Qt::Key_F9);
    ASSERT_EQ(SourceManager->BreakPoints()->Count(), 0);
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(SourceManager->BreakPoints()->Count(), 0);
    ASSERT_TRUE(host->waitForFinished(30000)) << "F5 did not let the script run on";
    EXPECT_EQ(host->exitCode(), 0);
    EXPECT_TRUE(host->readAllStandardOutput().contains("total=20100"));
}

TEST_F(KeyMappingTest, MappedKeyIsNotTakenByTheEditorsOwnBindings)
{
    // Ctrl+L is the editor's own "cut line"; under the Eclipse scheme it is Go to Line.
    schemes()->EclipseKeyMappingAction->trigger();
    const QString script = writeScript(QStringLiteral("keys_goto.vbs"), QString::fromLatin1(kLoop));
    startHost(script);
    openDocument(QStringLiteral("keys_goto.vbs"));
    TSyntaxMemo* editor = activeFrame()->ScriptText;
    int asked = 0;
    window->EditorCommands()->askLineNumber = [&](int, int& line) {
        ++asked;
        line = 6;
        return true;
    };
    caretTo(2);
    const QString before = editor->text();
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(editor->text().toStdString(), before.toStdString());
    EXPECT_EQ(editor->CaretLine(), 5);

    // A key given to a command that cannot run now does nothing: Run is disabled while the
    // script runs, and Ctrl+L given to it neither cuts the line nor goes to a line.
    customize([](TKeyMappingDialog& dialog) {
        press(dialog, -9999, Qt::Key_L, Qt::ControlModifier);
        dialog.btAssign->click();
        ok(dialog);
    });
    ASSERT_EQ(key("Run"), QStringLiteral("Ctrl+L"));
    ASSERT_FALSE(window->action("Run")->isEnabled());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(editor->text().toStdString(), before.toStdString());

    // The frame's own menu shows the scheme's keys as well.
    EXPECT_EQ(activeFrame()->ecIndent1->shortcut().toString(), QStringLiteral("Ctrl+Alt+Left"));
    EXPECT_EQ(activeFrame()->ecUnindent1->shortcut().toString(), QStringLiteral("Ctrl+Alt+Right"));

    // The editor keeps its plain editing keys: Ctrl+A still selects everything.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText().toStdString(), before.toStdString());
}

} // namespace
