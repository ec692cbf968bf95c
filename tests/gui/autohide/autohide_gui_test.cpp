// Auto-hidden tool panels driven as a user drives them: the pin on the panel's caption, the
// tab on the window edge, the focus going elsewhere, and desktops saved and loaded again.

#include "GuiTestMain.h"
#include "GuiWait.h"
#include "shell/AutoHide.h"
#include "shell/Desktops.h"
#include "shell/frmOrvaler.h"
#include "ui/windows/frmCallStack.h"
#include "ui/windows/frmCommandWindow.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmWatches.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QContextMenuEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kDesktops = QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x\\Desktops");

class AutoHideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRegistry::deleteKey(RegHive::CurrentUser, kDesktops);
        window = openWindow();
    }
    void TearDown() override { window.reset(); }

    static std::unique_ptr<TfrmOrvaler> openWindow()
    {
        auto w = std::make_unique<TfrmOrvaler>();
        w->FormCreate();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    QDockWidget* dock(const char* name) const { return window->dockPanel(QString::fromLatin1(name)); }
    TAutoHide* autoHide() const { return window->AutoHide; }
    // The pin on a docked panel's caption, or on the slid-out frame of an auto-hidden one.
    QToolButton* pinOf(QDockWidget* panel) const
    {
        if (TAutoHidePopup* popup = autoHide()->PopupOf(panel))
            return popup->findChild<QToolButton*>(QStringLiteral("PinButton"));
        return panel->titleBarWidget() ? panel->titleBarWidget()->findChild<QToolButton*>(QStringLiteral("PinButton"))
                                       : nullptr;
    }
    void clickPin(QDockWidget* panel)
    {
        QToolButton* pin = pinOf(panel);
        ASSERT_TRUE(pin) << panel->objectName().toStdString();
        ASSERT_TRUE(pin->isVisible()) << panel->objectName().toStdString();
        QTest::mouseClick(pin, Qt::LeftButton);
    }
    // The tab of an auto-hidden panel, found on the bar of its edge by its accessible name.
    QAbstractButton* tabOn(Qt::DockWidgetArea edge, const QString& caption) const
    {
        TAutoHideSideBar* bar = autoHide()->SideBar(edge);
        if (!bar || !bar->isVisible())
            return nullptr;
        for (auto* tab : bar->findChildren<QAbstractButton*>())
            if (tab->accessibleName() == caption && tab->isVisible())
                return tab;
        return nullptr;
    }
    bool focusIn(QWidget* w) const
    {
        QWidget* f = QApplication::focusWidget();
        return f && (f == w || w->isAncestorOf(f));
    }
    void saveDesktop(const QString& name)
    {
        window->Desktops->askDesktopName = [name](QString& entered) {
            entered = name;
            return true;
        };
        window->Desktops->SaveDeskTopAction->trigger();
    }
    void chooseDesktop(const QString& name)
    {
        for (QAction* a : window->Desktops->DeskTopsMenu->actions())
            if (a->text() == name) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no desktop " << name.toStdString();
    }

    std::unique_ptr<TfrmOrvaler> window;
};

TEST_F(AutoHideTest, PanelSlidesOutOnItsTabAndBackWhenTheFocusLeaves)
{
    QDockWidget* watches = dock("WatchListDockPanel");
    QDockWidget* locals = dock("LocalVariablesDockPanel");
    ASSERT_TRUE(window->tabifiedDockWidgets(locals).contains(watches));
    clickPin(watches);

    // Gone from the docking area; a horizontal tab at the bottom edge instead.
    EXPECT_FALSE(watches->isVisible());
    EXPECT_TRUE(autoHide()->IsAutoHidden(watches));
    QAbstractButton* tab = tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Watch List"));
    ASSERT_TRUE(tab);
    EXPECT_GT(tab->width(), tab->height());
    EXPECT_FALSE(autoHide()->SideBar(Qt::BottomDockWidgetArea)->accessibleName().isEmpty());
    EXPECT_TRUE(autoHide()->AutoHideAction(watches)->isChecked());
    TAutoHidePopup* popup = autoHide()->PopupOf(watches);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isVisible());
    ASSERT_TRUE(window->WatchesForm);
    EXPECT_TRUE(popup->isAncestorOf(window->WatchesForm));

    // A click on the tab: out over the source area, with the keyboard in the watch list.
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(watches) && focusIn(window->WatchesForm); }, 10000))
        << "the panel did not slide out with the focus";
    EXPECT_EQ(popup->accessibleName(), QStringLiteral("Watch List"));
    auto sourceArea = [&] {
        return QRect(window->SourceDockPanel()->mapTo(window.get(), QPoint()), window->SourceDockPanel()->size());
    };
    const QRect source = sourceArea();
    EXPECT_TRUE(source.contains(popup->geometry())) << "not over the source area";
    EXPECT_EQ(popup->geometry().bottom(), source.bottom()) << "not out from the bottom";
    EXPECT_TRUE(window->WatchesForm->isVisible());

    // The user clicks into the command window: the panel goes back in.
    QPlainTextEdit* memo = window->GetCommandWindowForm()->CommandMemo;
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !popup->isVisible(); }, 10000)) << "the panel stayed out";
    EXPECT_TRUE(focusIn(window->CommandWindowForm));
    EXPECT_EQ(autoHide()->SlidOutPanel(), nullptr);

    // Its View command slides it out as well, and a second panel's tab takes the first one in.
    window->action("ViewWatches")->trigger();
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(watches); }, 10000));
    QDockWidget* scripts = dock("RunningScriptsDockPanel");
    clickPin(scripts);
    QAbstractButton* scriptsTab = tabOn(Qt::RightDockWidgetArea, QStringLiteral("Running Scripts"));
    ASSERT_TRUE(scriptsTab);
    EXPECT_GT(scriptsTab->height(), scriptsTab->width()) << "tabs on a side edge stand upright";
    QTest::mouseClick(scriptsTab, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(scripts) && focusIn(window->SelectScriptForm); }, 10000));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(sourceArea().contains(autoHide()->PopupOf(scripts)->geometry()));
    EXPECT_EQ(autoHide()->PopupOf(scripts)->geometry().right(), sourceArea().right()) << "not out from the right";

    // Pinned again from the slid-out frame: docked where it was, in the tab group it left.
    clickPin(scripts);
    EXPECT_TRUE(scripts->isVisible());
    EXPECT_EQ(window->dockWidgetArea(scripts), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window->tabifiedDockWidgets(scripts).contains(dock("CodeExplorerPanel")));
    EXPECT_EQ(window->SelectScriptForm->parentWidget(), scripts->widget());
    EXPECT_FALSE(autoHide()->SideBar(Qt::RightDockWidgetArea)->isVisible());
    QTest::mouseClick(tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Watch List")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(watches); }, 10000))
        << (autoHide()->SlidOutPanel() ? autoHide()->SlidOutPanel()->objectName().toStdString() : "none") << " "
        << popup->isVisible() << " " << popup->geometry().x() << "," << popup->geometry().y() << " " << popup->geometry().width() << "x" << popup->geometry().height() << " src " << sourceArea().x() << "," << sourceArea().y() << " " << sourceArea().width() << "x" << sourceArea().height() << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nofocus");
    clickPin(watches);
    EXPECT_TRUE(window->tabifiedDockWidgets(locals).contains(watches));
    EXPECT_EQ(window->WatchesForm->parentWidget(), watches->widget());
    EXPECT_FALSE(autoHide()->SideBar(Qt::BottomDockWidgetArea)->isVisible());
    EXPECT_FALSE(autoHide()->AutoHideAction(watches)->isChecked());
}

TEST_F(AutoHideTest, RestingThePointerOnATabSlidesThePanelOut)
{
    QDockWidget* stack = dock("CallStackDockPanel");
    clickPin(stack);
    QAbstractButton* tab = tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Call Stack"));
    ASSERT_TRUE(tab);
    QTest::mouseMove(tab);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(stack) && focusIn(window->CallStackForm); }, 10000))
        << "hovering the tab did not slide the panel out";

    // Esc closes the call stack window: the emptied panel goes back in, and its View command
    // makes the window again and slides it out with it.
    TAutoHidePopup* popup = autoHide()->PopupOf(stack);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !popup->isVisible(); }, 10000)) << "an empty panel stayed out";
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(stack) && window->CallStackForm &&
                                     window->CallStackForm->isVisible() && focusIn(window->CallStackForm); }, 10000));
}

TEST_F(AutoHideTest, AutoHiddenPanelsSurviveADesktopRoundTrip)
{
    // A desktop from before auto-hiding: a layout, no word about hidden panels.
    saveDesktop(QStringLiteral("Plain"));
    TRegistry::deleteValue(RegHive::CurrentUser, kDesktops + QStringLiteral("\\Plain\\docking"),
                           QStringLiteral("AutoHide"));

    QDockWidget* scripts = dock("RunningScriptsDockPanel");
    QDockWidget* stack = dock("CallStackDockPanel");
    clickPin(scripts);
    clickPin(stack);
    saveDesktop(QStringLiteral("Hidden"));
    chooseDesktop(QStringLiteral("Hidden")); // becomes the desktop loaded at start
    window.reset();

    window = openWindow();
    scripts = dock("RunningScriptsDockPanel");
    stack = dock("CallStackDockPanel");
    EXPECT_TRUE(autoHide()->IsAutoHidden(scripts));
    EXPECT_TRUE(autoHide()->IsAutoHidden(stack));
    EXPECT_FALSE(autoHide()->IsAutoHidden(dock("WatchListDockPanel")));
    EXPECT_FALSE(scripts->isVisible());
    EXPECT_TRUE(dock("CommandWindowDockPanel")->isVisible());
    QAbstractButton* stackTab = tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Call Stack"));
    ASSERT_TRUE(stackTab);
    ASSERT_TRUE(tabOn(Qt::RightDockWidgetArea, QStringLiteral("Running Scripts")));
    // The tool forms made at start sit in the slid-out frames, not in hidden panels.
    EXPECT_TRUE(autoHide()->PopupOf(scripts)->isAncestorOf(window->SelectScriptForm));
    EXPECT_TRUE(autoHide()->PopupOf(stack)->isAncestorOf(window->CallStackForm));

    QTest::mouseClick(stackTab, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(stack) && focusIn(window->CallStackForm); }, 10000));
    clickPin(stack);
    EXPECT_TRUE(stack->isVisible());
    EXPECT_TRUE(window->tabifiedDockWidgets(stack).contains(dock("CommandWindowDockPanel")));
    EXPECT_EQ(window->CallStackForm->parentWidget(), stack->widget());

    // The older desktop loads with every panel pinned and in its place.
    chooseDesktop(QStringLiteral("Plain"));
    EXPECT_FALSE(autoHide()->IsAutoHidden(scripts));
    EXPECT_TRUE(scripts->isVisible());
    EXPECT_EQ(window->SelectScriptForm->parentWidget(), scripts->widget());
    EXPECT_FALSE(autoHide()->SideBar(Qt::RightDockWidgetArea)->isVisible());
    EXPECT_FALSE(autoHide()->SideBar(Qt::BottomDockWidgetArea)->isVisible());
    EXPECT_EQ(autoHide()->SaveState(), QString());
}

// Opens the context menu of `w` as a right click does and picks the entry `text`; returns the
// menu's entries.
QStringList pickFromContextMenu(QWidget* w, const QString& text)
{
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            entries << a->text();
            if (a->text() == text)
                chosen = a;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &event);
    QCoreApplication::processEvents();
    return entries;
}

TEST_F(AutoHideTest, ContextMenusOfTheCaptionAndTheTabPinAndUnpin)
{
    QDockWidget* locals = dock("LocalVariablesDockPanel");
    EXPECT_EQ(pickFromContextMenu(locals->titleBarWidget(), QStringLiteral("Auto Hide")),
              (QStringList{"Auto Hide", "Auto Hide Tab Group", "Float", "Close"}));
    ASSERT_TRUE(autoHide()->IsAutoHidden(locals));
    QAbstractButton* tab = tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Local Variables"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(pickFromContextMenu(tab, QStringLiteral("Auto Hide")), QStringList{"Auto Hide"});
    EXPECT_FALSE(autoHide()->IsAutoHidden(locals));
    EXPECT_TRUE(locals->isVisible());
    EXPECT_TRUE(window->tabifiedDockWidgets(locals).contains(dock("WatchListDockPanel")));
}

TEST_F(AutoHideTest, ATabGroupAutoHidesTogetherAndEachPinsBackIntoIt)
{
    QDockWidget* stack = dock("CallStackDockPanel");
    const QStringList captions{"Call Stack", "Command Window", "Breakpoints List", "Output"};
    EXPECT_EQ(pickFromContextMenu(stack->titleBarWidget(), QStringLiteral("Auto Hide Tab Group")),
              (QStringList{"Auto Hide", "Auto Hide Tab Group", "Float", "Close"}));
    for (const QString& caption : captions)
        EXPECT_TRUE(tabOn(Qt::BottomDockWidgetArea, caption)) << caption.toStdString();
    EXPECT_FALSE(dock("CommandWindowDockPanel")->isVisible());
    EXPECT_TRUE(dock("LocalVariablesDockPanel")->isVisible());

    // Back one after the other: the group comes back where it was, the first beside the locals.
    for (const char* name : {"CommandWindowDockPanel", "CallStackDockPanel"}) {
        QDockWidget* panel = dock(name);
        QTest::mouseClick(tabOn(Qt::BottomDockWidgetArea, panel->windowTitle()), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(panel); }, 10000)) << name;
        clickPin(panel);
        EXPECT_TRUE(panel->isVisible()) << name;
        EXPECT_EQ(window->dockWidgetArea(panel), Qt::BottomDockWidgetArea) << name;
    }
    EXPECT_TRUE(window->tabifiedDockWidgets(stack).contains(dock("CommandWindowDockPanel")));
    EXPECT_GT(stack->geometry().left(), dock("LocalVariablesDockPanel")->geometry().right());
    EXPECT_TRUE(tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Output")));
    // A panel left alone in its place offers no group.
    QDockWidget* explorer = dock("CodeExplorerPanel");
    clickPin(dock("RunningScriptsDockPanel"));
    EXPECT_EQ(pickFromContextMenu(explorer->titleBarWidget(), QString()),
              (QStringList{"Auto Hide", "Float", "Close"}));
}

TEST_F(AutoHideTest, DamagedStoredAutoHideEntriesAreSkipped)
{
    saveDesktop(QStringLiteral("Odd"));
    // A panel that does not exist, an unknown edge, a size that is no number, a field
    // missing: only the sound entry takes effect, the size falling back to the panel's own.
    TRegistry::writeString(RegHive::CurrentUser, kDesktops + QStringLiteral("\\Odd\\docking"), QStringLiteral("AutoHide"),
                           QStringLiteral("NoSuchPanel,left,200;WatchListDockPanel,middle,100;"
                                          "CallStackDockPanel,bottom,abc;CodeExplorerPanel,right;;"));
    chooseDesktop(QStringLiteral("Odd"));
    EXPECT_TRUE(autoHide()->IsAutoHidden(dock("CallStackDockPanel")));
    EXPECT_EQ(autoHide()->EdgeOf(dock("CallStackDockPanel")), Qt::BottomDockWidgetArea);
    for (const char* name : {"WatchListDockPanel", "CodeExplorerPanel", "RunningScriptsDockPanel"})
        EXPECT_FALSE(autoHide()->IsAutoHidden(dock(name))) << name;
    QAbstractButton* tab = tabOn(Qt::BottomDockWidgetArea, QStringLiteral("Call Stack"));
    ASSERT_TRUE(tab);
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return autoHide()->IsFullyOut(dock("CallStackDockPanel")); }, 10000));
    EXPECT_GE(autoHide()->PopupOf(dock("CallStackDockPanel"))->height(), 40);
}

} // namespace
