// Desktops driven through the main window's own commands, dialogs and list.

#include "shell/Desktops.h"
#include "shell/frmOrvaler.h"
#include "ui/windows/frmCallStack.h"
#include "ui/windows/frmWatches.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kDesktops = QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x\\Desktops");

QString current()
{
    return TRegistry::readString(RegHive::CurrentUser, kDesktops, QStringLiteral("current_desktop"));
}

class DesktopsTest : public ::testing::Test {
protected:
    // The Desktops key is deleted before the window is built, because building it reads the stored
    // desktops and the "current_desktop" value; each test therefore starts with no saved desktops
    // and no current name.
    void SetUp() override
    {
        TRegistry::deleteKey(RegHive::CurrentUser, kDesktops);
        window = openWindow();
    }
    // Destroying the window stands for closing the program; several tests reset it themselves
    // midway and open a fresh one to see what a restart restores.
    void TearDown() override { window.reset(); }

    // The form is created, its FormCreate step is run and it is shown, then the helper waits until
    // it is exposed so that geometry checks see real sizes. EXPECT is used because gtest's fatal
    // ASSERT only works in functions returning void.
    static std::unique_ptr<TfrmOrvaler> openWindow()
    {
        auto w = std::make_unique<TfrmOrvaler>();
        w->FormCreate();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    TDesktops* desktops() const { return window->Desktops; }
    QDockWidget* dock(const char* name) const { return window->dockPanel(QString::fromLatin1(name)); }
    // Replaces the askDesktopName hook with one that fills in the name and returns true, as if OK
    // had been pressed, so Save Desktop runs without the modal input box.
    void save(const QString& name)
    {
        desktops()->askDesktopName = [name](QString& entered) {
            entered = name;
            return true;
        };
        desktops()->SaveDeskTopAction->trigger();
    }
    // Chooses an entry of the DeskTops submenu as a user clicks it.
    void choose(const QString& name)
    {
        // Matches the exact action text, so a name must match with the same case and spacing.
        for (QAction* a : desktops()->DeskTopsMenu->actions())
            if (a->text() == name) {
                a->trigger();
                return;
            }
        // The failure is non-fatal: the test goes on, and the expectations after it show what a
        // missing entry led to.
        ADD_FAILURE() << "no list entry " << name.toStdString();
    }
    // Runs Delete Desktop... selecting the given entries, then pressing the button.
    bool deleteSelected(const QStringList& names, bool pressDelete = true)
    {
        // The hook runs inside trigger(), so `deleted` is filled in before the helper returns.
        bool deleted = false;
        desktops()->execDeleteDialog = [&](TDeleteDesktopDlg& dialog) {
            // Every entry is set to selected or cleared according to `names`, so an empty list
            // leaves nothing selected; the chosen button is then clicked and dialog.Deleted is
            // read after the click.
            for (int i = 0; i < dialog.DesktopListBox->count(); ++i)
                dialog.DesktopListBox->item(i)->setSelected(names.contains(dialog.DesktopListBox->item(i)->text()));
            (pressDelete ? dialog.DeleteBtn : dialog.CancelBtn)->click();
            deleted = dialog.Deleted;
        };
        desktops()->DeleteDeskTopAction->trigger();
        return deleted;
    }

    std::unique_ptr<TfrmOrvaler> window;
};

TEST_F(DesktopsTest, CommandsSitInTheViewMenuAndOnTheDeskTopBar)
{
    // A submenu is compared by its menu title and a plain command by its text, so the DeskTops
    // submenu and the two commands can be found in one list.
    auto* view = window->menuBar()->findChild<QMenu*>(QStringLiteral("ViewMenu"));
    ASSERT_TRUE(view);
    QStringList items;
    for (QAction* a : view->actions())
        items << (a->menu() ? a->menu()->title() : a->text());
    EXPECT_TRUE(items.contains(QStringLiteral("DeskTops")));
    EXPECT_TRUE(items.contains(QStringLiteral("Save Desktop...")));
    EXPECT_TRUE(items.contains(QStringLiteral("Delete Desktop...")));

    auto* bar = window->findChild<QToolBar*>(QStringLiteral("DeskTopBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("DeskTop"));
    auto* list = bar->findChild<QToolButton*>(QStringLiteral("DeskTopsListItem"));
    ASSERT_TRUE(list);
    // The list button shows the chosen desktop's name in angle brackets, and "<Desktop>" when none
    // is chosen.
    EXPECT_EQ(list->text(), QStringLiteral("<Desktop>"));
    EXPECT_EQ(list->toolTip(), QStringLiteral("Desktop speed setting"));
    EXPECT_TRUE(bar->actions().contains(desktops()->SaveDeskTopAction));
    // First row with the address bar, ahead of the debugging bars.
    auto* unc = window->findChild<QToolBar*>(QStringLiteral("OpenUNCBar"));
    auto* debug = window->findChild<QToolBar*>(QStringLiteral("DebugBar"));
    ASSERT_TRUE(unc && debug);
    // An equal top edge means the DeskTop bar shares its row with the address bar; a smaller top
    // means it sits above the debugging bar.
    EXPECT_EQ(bar->geometry().top(), unc->geometry().top());
    EXPECT_LT(bar->geometry().top(), debug->geometry().top());
}

TEST_F(DesktopsTest, SaveAsksForTheNameAndListsIt)
{
    QString title, prompt, initial;
    // No askDesktopName override is installed in this test, so trigger() opens a real
    // QInputDialog. A zero-delay timer fires once that dialog's event loop runs; it records the
    // dialog's texts, types the name and accepts. If no input dialog is active the fields stay
    // empty and the expectations below fail.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        prompt = dialog->labelText();
        initial = dialog->textValue();
        dialog->setTextValue(QStringLiteral("Debugging"));
        dialog->accept();
    });
    desktops()->SaveDeskTopAction->trigger();
    EXPECT_EQ(title, QStringLiteral("Save DeskTop"));
    EXPECT_EQ(prompt, QStringLiteral("Save current desktop as ..."));
    EXPECT_EQ(initial, QString());
    // The stored desktops and the submenu entries both hold only the new name, and it becomes the
    // selected entry.
    EXPECT_EQ(ListDesktops(), QStringList{QStringLiteral("Debugging")});
    EXPECT_EQ(desktops()->ListedNames(), QStringList{QStringLiteral("Debugging")});
    EXPECT_EQ(desktops()->SelectedName(), QStringLiteral("Debugging"));
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Debugging>"));
    // Saving names no desktop as current; the wait box is gone again.
    EXPECT_EQ(current(), QString());
    EXPECT_FALSE(desktops()->WaitForm);
    EXPECT_FALSE(QApplication::overrideCursor());
    // The window's size and state are stored under the desktop's own subkey "<name>\MainForm".
    const TRegistryKey form = TRegistryKey::openRead(RegHive::CurrentUser, kDesktops + QStringLiteral("\\Debugging\\MainForm"));
    EXPECT_EQ(form.readInteger(QStringLiteral("Width")), window->width());
    EXPECT_EQ(form.readInteger(QStringLiteral("Height")), window->height());
    EXPECT_EQ(form.readString(QStringLiteral("WindowState")), QStringLiteral("wsNormal"));
}

TEST_F(DesktopsTest, WaitBoxIsShownCentredOnTheWindowAndFreedAgain)
{
    // ShowWaitForm creates the wait box and sets a wait cursor override; HideWaitForm frees the
    // box, leaving WaitForm null, and removes the override.
    desktops()->ShowWaitForm();
    ASSERT_TRUE(desktops()->WaitForm);
    EXPECT_TRUE(desktops()->WaitForm->isVisible());
    EXPECT_EQ(desktops()->WaitForm->size(), QSize(215, 51));
    // A tolerance of 2 pixels in Manhattan distance covers rounding when odd widths or heights are
    // halved to centre the box.
    EXPECT_LE((desktops()->WaitForm->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 2);
    auto* text = desktops()->WaitForm->findChild<QLabel*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("In operation, please wait..."));
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    desktops()->HideWaitForm();
    EXPECT_FALSE(desktops()->WaitForm);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(DesktopsTest, FloatingWatchListAndHiddenCallStackComeBackMaximisedInANewWindow)
{
    // Builds a layout to store: maximised window, floating watch list at 40,50, closed call stack,
    // hidden search bar. Choosing the desktop after saving it makes it current, so the fresh
    // window below loads it at start.
    window->showMaximized();
    dock("WatchListDockPanel")->setFloating(true);
    dock("WatchListDockPanel")->move(40, 50);
    dock("WatchListDockPanel")->show();
    dock("CallStackDockPanel")->close();
    window->findChild<QToolBar*>(QStringLiteral("SearchBar"))->hide();
    save(QStringLiteral("Debugging"));
    choose(QStringLiteral("Debugging"));
    EXPECT_EQ(current(), QStringLiteral("Debugging"));
    window.reset();

    window = openWindow();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(dock("WatchListDockPanel")->isFloating());
    EXPECT_TRUE(dock("WatchListDockPanel")->isVisible());
    // The watch window inside the floating panel must be restored too, not just the empty panel.
    EXPECT_TRUE(window->WatchesForm && window->WatchesForm->isVisible());
    EXPECT_FALSE(dock("CallStackDockPanel")->isVisible());
    // The local variables panel was not touched, so it comes back docked and shown.
    EXPECT_FALSE(dock("LocalVariablesDockPanel")->isFloating());
    EXPECT_TRUE(dock("LocalVariablesDockPanel")->isVisible());
    EXPECT_TRUE(window->findChild<QToolBar*>(QStringLiteral("SearchBar"))->isHidden());
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Debugging>"));
    EXPECT_EQ(desktops()->SelectedName(), QStringLiteral("Debugging"));

    // The hidden panel still works when its View command shows it.
    window->action(QStringLiteral("CallStack"))->trigger();
    EXPECT_TRUE(dock("CallStackDockPanel")->isVisible());
    ASSERT_TRUE(window->CallStackForm);
    EXPECT_TRUE(window->CallStackForm->isVisible());
}

TEST_F(DesktopsTest, PanelClosedWithItsWindowWorksAgainAfterALoad)
{
    // The call stack closed by the user frees its window; a desktop saved with the panel
    // shown must not bring back an empty panel.
    save(QStringLiteral("All"));
    // Deleting the call stack form directly leaves the dock panel without its window;
    // processEvents lets queued reactions to that run before the check.
    delete window->CallStackForm.data();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock("CallStackDockPanel")->isVisible());
    choose(QStringLiteral("All"));
    // Visibility is checked relative to the main window, so the panel counts as shown once the
    // window would show it.
    EXPECT_TRUE(dock("CallStackDockPanel")->isVisibleTo(window.get()));
    ASSERT_TRUE(window->CallStackForm);
    EXPECT_FALSE(window->CallStackForm->isHidden());
}

TEST_F(DesktopsTest, PlacementIsRestoredByTheseRules)
{
    // Each case writes left and top, a state name and a fixed 700x500 size into desktop "P", then
    // states the expected position, size and whether the window ends up maximised.
    struct Case {
        const char* what;
        QVariant left, top;
        const char* state;
        QPoint pos;
        QSize size;
        bool maximised;
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Worked cases: left -40, top -15 comes back at 0,0; the unknown state "wsSideways" is treated
    // as wsNormal; for wsMaximized only the maximised flag is checked.
    const Case cases[] = {
        {"plain", 30, 20, "wsNormal", {30, 20}, {700, 500}, false},
        {"off screen to the left and above", -40, -15, "wsNormal", {0, 0}, {700, 500}, false},
        {"unknown state reads as normal", 10, 10, "wsSideways", {10, 10}, {700, 500}, false},
        {"maximised", 30, 20, "wsMaximized", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a normal 640x480 window at 100,100, so a maximised result from the
        // previous case cannot carry over.
        window->showNormal();
        window->setGeometry(100, 100, 640, 480);
        const TRegistryKey form = TRegistryKey::openWrite(RegHive::CurrentUser, kDesktops + QStringLiteral("\\P\\MainForm"));
        form.writeInteger(QStringLiteral("left"), c.left.toInt());
        form.writeInteger(QStringLiteral("top"), c.top.toInt());
        form.writeInteger(QStringLiteral("width"), 700);
        form.writeInteger(QStringLiteral("height"), 500);
        form.writeString(QStringLiteral("WindowState"), QString::fromLatin1(c.state));
        // Loading by name also records "P" as the current desktop, which each case checks.
        desktops()->LoadDesktopKeepEditor(QStringLiteral("P"));
        EXPECT_EQ(bool(window->windowState() & Qt::WindowMaximized), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(window->pos(), c.pos);
            EXPECT_EQ(window->size(), c.size);
        }
        EXPECT_EQ(current(), QStringLiteral("P"));
    }
    // Without "left" the window is centred on the screen.
    window->showNormal();
    TRegistryKey::openWrite(RegHive::CurrentUser, kDesktops + QStringLiteral("\\P\\MainForm")).deleteValue(QStringLiteral("left"));
    desktops()->LoadDesktopKeepEditor(QStringLiteral("P"));
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 1);
}

TEST_F(DesktopsTest, NamesThatAreNotSavedOrLoaded)
{
    // The geometry taken here shows that loading a blank name leaves the window as it was.
    const QRect before = window->geometry();
    // A name of spaces only is not saved, and the list button still shows "<Desktop>".
    save(QStringLiteral("   "));
    EXPECT_TRUE(ListDesktops().isEmpty());
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Desktop>"));
    desktops()->LoadDesktopKeepEditor(QStringLiteral("  "));
    EXPECT_EQ(current(), QString());
    EXPECT_EQ(window->geometry(), before);

    // A backslash would file the desktop under a nested key listed by another name.
    QString error;
    // The showErrorBox hook captures the message instead of opening a modal box; the backslash
    // name is refused with an error and nothing is stored.
    window->showErrorBox = [&](const QString& text) { error = text; };
    save(QStringLiteral("a\\b"));
    EXPECT_TRUE(ListDesktops().isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Cancel saves nothing.
    desktops()->askDesktopName = [](QString& name) {
        name = QStringLiteral("Never");
        return false;
    };
    desktops()->SaveDeskTopAction->trigger();
    EXPECT_TRUE(ListDesktops().isEmpty());
}

TEST_F(DesktopsTest, SavingUnderAnExistingNameOverwritesIt)
{
    // The first save has the watch list floating and the second, under the same name, has it
    // docked. Only one entry remains, and loading it docks the panel, which shows the second save
    // replaced the first.
    dock("WatchListDockPanel")->setFloating(true);
    save(QStringLiteral("Work"));
    dock("WatchListDockPanel")->setFloating(false);
    save(QStringLiteral("Work"));
    EXPECT_EQ(ListDesktops(), QStringList{QStringLiteral("Work")});
    dock("WatchListDockPanel")->setFloating(true);
    choose(QStringLiteral("Work"));
    EXPECT_FALSE(dock("WatchListDockPanel")->isFloating());
}

TEST_F(DesktopsTest, DeletingFollowsTheCurrentDesktopRules)
{
    // Setup: "One" is saved with the watch list docked, "Two" with it floating, and "Two" is
    // chosen so it is current.
    save(QStringLiteral("One"));
    dock("WatchListDockPanel")->setFloating(true);
    save(QStringLiteral("Two"));
    dock("WatchListDockPanel")->setFloating(false);
    choose(QStringLiteral("Two"));
    ASSERT_TRUE(dock("WatchListDockPanel")->isFloating());

    // Nothing selected, or Cancel: nothing changes and nothing is loaded.
    EXPECT_FALSE(deleteSelected({}));
    EXPECT_FALSE(deleteSelected({QStringLiteral("One")}, false));
    EXPECT_EQ(ListDesktops().size(), 2);
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Two>"));
    EXPECT_EQ(current(), QStringLiteral("Two"));

    // Deleting the current one loads the first that remains.
    EXPECT_TRUE(deleteSelected({QStringLiteral("Two")}));
    EXPECT_EQ(ListDesktops(), QStringList{QStringLiteral("One")});
    EXPECT_EQ(desktops()->SelectedName(), QStringLiteral("One"));
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<One>"));
    EXPECT_EQ(current(), QStringLiteral("One"));
    // The remaining desktop "One" was loaded, so its docked watch list is back.
    EXPECT_FALSE(dock("WatchListDockPanel")->isFloating());

    // Deleting the last one leaves the window alone and "current_desktop" as it was.
    dock("WatchListDockPanel")->setFloating(true);
    EXPECT_TRUE(deleteSelected({QStringLiteral("One")}));
    EXPECT_TRUE(ListDesktops().isEmpty());
    EXPECT_TRUE(desktops()->ListedNames().isEmpty());
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Desktop>"));
    EXPECT_TRUE(dock("WatchListDockPanel")->isFloating());
    // The deleted name stays recorded as current even though no desktop of that name exists now.
    EXPECT_EQ(current(), QStringLiteral("One"));
}

TEST_F(DesktopsTest, DeleteDialogAsDesigned)
{
    save(QStringLiteral("One"));
    // A dialog built directly lists the saved desktops, here the single "One".
    TDeleteDesktopDlg dialog(window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Saved Desktop"));
    EXPECT_EQ(dialog.size(), QSize(341, 214));
    EXPECT_EQ(dialog.DesktopListBox->count(), 1);
    EXPECT_EQ(dialog.DeleteBtn->text(), QStringLiteral("Delete"));
    EXPECT_EQ(dialog.CancelBtn->text(), QStringLiteral("Cancel"));
    // Esc closes it with Cancel.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Deleted);
    EXPECT_EQ(ListDesktops().size(), 1);
}

TEST_F(DesktopsTest, DefaultIsNotLoadedAtStartButIsWhenChosen)
{
    // "DEFAULT" is saved with the watch list floating and made current. After a restart the panel
    // is docked, nothing is selected and the button still names it, so this name is not loaded at
    // start; choosing it loads the saved layout.
    dock("WatchListDockPanel")->setFloating(true);
    save(QStringLiteral("DEFAULT"));
    choose(QStringLiteral("DEFAULT"));
    EXPECT_EQ(current(), QStringLiteral("DEFAULT"));
    window.reset();

    window = openWindow();
    EXPECT_FALSE(dock("WatchListDockPanel")->isFloating());
    EXPECT_EQ(desktops()->SelectedName(), QString());
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<DEFAULT>"));
    choose(QStringLiteral("DEFAULT"));
    EXPECT_TRUE(dock("WatchListDockPanel")->isFloating());
}

TEST_F(DesktopsTest, CurrentDesktopThatNoLongerExistsIsNamedButChangesNothing)
{
    // "current_desktop" is pointed at a name with no saved subkey. After a restart the button
    // shows that name, nothing is selected, the value is left as written, and no subkey is created
    // for it.
    save(QStringLiteral("Kept"));
    TRegistry::writeString(RegHive::CurrentUser, kDesktops, QStringLiteral("current_desktop"), QStringLiteral("Gone"));
    window.reset();
    window = openWindow();
    EXPECT_EQ(desktops()->ListedNames(), QStringList{QStringLiteral("Kept")});
    EXPECT_EQ(desktops()->SelectedName(), QString());
    EXPECT_EQ(desktops()->DeskTopsListItem->text(), QStringLiteral("<Gone>"));
    EXPECT_EQ(current(), QStringLiteral("Gone"));
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, kDesktops + QStringLiteral("\\Gone")));
}

} // namespace
