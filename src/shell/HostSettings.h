#pragma once
// The "IE Options" switches: the hosts' debugging settings of the current user, shown with
// check marks that are read again each time the submenu opens and written at once when the
// user flips one.

#include <QObject>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

class THostSettingsMenu : public QObject {
public:
    explicit THostSettingsMenu(QWidget* window);

    QAction* DisableScriptDebuggerIEAction = nullptr;
    QAction* DisableScriptDebuggerAction = nullptr;
    QAction* AllowLocalActiveContentAction = nullptr;
    // Put at the end of the Options menu and alone on the "IE Options" bar.
    QMenu* IEOptionsSubItem = nullptr;

    // The "IE Options" bar, holding the submenu's button.
    QToolBar* CreateToolBar(QWidget* parent) const;
    // Takes the check marks from the stored settings.
    void RefreshChecks();

private:
    void run(QAction* action);
};
