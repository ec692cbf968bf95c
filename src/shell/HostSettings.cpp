/*
 * Creates three checkable commands on the window and a submenu holding them. The submenu also
 * holds a second item for DisableScriptDebuggerIEAction with a shorter caption, kept in step with
 * the command. RefreshChecks reads marks from the stored settings, and run writes the one the user
 * flipped. Exceptions from either are traced, not shown.
 */
#include "shell/HostSettings.h"

#include "util/host_settings.h"
#include "util/trace.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <exception>

THostSettingsMenu::THostSettingsMenu(QWidget* window) : QObject(window)
{
    // Each command is added to the window and owned by this object, and starts unchecked until
    // RefreshChecks reads the real state.
    auto make = [this, window](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setChecked(false);
        window->addAction(a);
        // Qt flips the mark before `triggered`, which then writes the new state.
        connect(a, &QAction::triggered, this, [this, a] { run(a); });
        return a;
    };
    DisableScriptDebuggerIEAction =
        make("DisableScriptDebuggerIEAction", QStringLiteral("Disable Script Debugger (Internet Explorer, need to restart IE)"));
    DisableScriptDebuggerAction = make("DisableScriptDebuggerAction", QStringLiteral("Disable Script Debugger (other)"));
    AllowLocalActiveContentAction =
        make("AllowLocalActiveContentAction", QStringLiteral("Allow active content to run in files on My Computer "));

    IEOptionsSubItem = new QMenu(QStringLiteral("IE Options"), window);
    IEOptionsSubItem->setObjectName(QStringLiteral("IEOptionsSubItem"));
    // The menu shows a shorter caption for the IE switch than the command's own.
    auto* ieItem = IEOptionsSubItem->addAction(QStringLiteral("Disable Script Debugger (IE, need to restart IE)"));
    ieItem->setObjectName(QStringLiteral("DisableScriptDebuggerIEMenuItem"));
    ieItem->setCheckable(true);
    // Trace: both start unchecked. Picking the menu item checks it and triggers the command, which
    // turns checked, emits toggled (the item stays checked) and then triggered, so run writes
    // true.
    connect(DisableScriptDebuggerIEAction, &QAction::toggled, ieItem, &QAction::setChecked);
    connect(ieItem, &QAction::triggered, DisableScriptDebuggerIEAction, [this] { DisableScriptDebuggerIEAction->trigger(); });
    IEOptionsSubItem->addAction(DisableScriptDebuggerAction);
    IEOptionsSubItem->addSeparator();
    IEOptionsSubItem->addAction(AllowLocalActiveContentAction);
    // The Options menu and the toolbar button open this same QMenu, so the marks are read again
    // whichever way it is opened.
    connect(IEOptionsSubItem, &QMenu::aboutToShow, this, &THostSettingsMenu::RefreshChecks);
}

QToolBar* THostSettingsMenu::CreateToolBar(QWidget* parent) const
{
    auto* bar = new QToolBar(QStringLiteral("IE Options"), parent);
    bar->setObjectName(QStringLiteral("IEOptionsBar"));
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("IEOptionsButton"));
    button->setText(QStringLiteral("IE Options"));
    button->setAccessibleName(QStringLiteral("IE Options"));
    // The button shares the window's submenu rather than a copy, and InstantPopup opens it on any
    // click.
    button->setMenu(IEOptionsSubItem);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return bar;
}

void THostSettingsMenu::RefreshChecks()
{
    using namespace HostSettings;
    try {
        // setChecked emits toggled but not triggered, so refreshing never writes a setting back.
        DisableScriptDebuggerAction->setChecked(IEMainValueIsYes(QString::fromLatin1(kDisableScriptDebugger)));
        DisableScriptDebuggerIEAction->setChecked(IEMainValueIsYes(QString::fromLatin1(kDisableScriptDebuggerIE)));
        // A stored zero is shown as allowed, and any other value clears the mark.
        qint32 lockdown = 0;
        // Without a stored value the mark stays as it is.
        if (ReadLocalLockdown(lockdown))
            AllowLocalActiveContentAction->setChecked(lockdown == 0);
    } catch (const std::exception& e) {
        // An exception keeps whatever marks were already set before it was thrown.
        TraceException(QStringLiteral("THostSettingsMenu.RefreshChecks"), e);
    }
}

void THostSettingsMenu::run(QAction* action)
{
    using namespace HostSettings;
    try {
        // Dispatch is by identity, so an action that matches none of the three writes nothing.
        if (action == DisableScriptDebuggerIEAction)
            WriteIEMainYesNo(QString::fromLatin1(kDisableScriptDebuggerIE), action->isChecked());
        else if (action == DisableScriptDebuggerAction)
            WriteIEMainYesNo(QString::fromLatin1(kDisableScriptDebugger), action->isChecked());
        else if (action == AllowLocalActiveContentAction)
            WriteLocalContentAllowed(action->isChecked());
    } catch (const std::exception& e) {
        // The mark keeps its flipped state until the submenu opens again.
        TraceException(QStringLiteral("THostSettingsMenu.Execute"), e);
    }
}
