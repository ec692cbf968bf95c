#pragma once
// Desktops: named arrangements of the main window (dock panels, tool bars, placement) kept
// in the per-user registry below "<root>\Desktops", one subkey per desktop:
//   "docking"  the window's dock layout as written by QMainWindow::saveState (value "State",
//              base64), which also places the tool bars; and the auto-hidden panels (value
//              "AutoHide", "name,edge,size" joined by ";"; missing in older desktops, which
//              then load with every panel pinned);
//   "bar"      one integer value per tool bar (its object name): 1 shown, 0 hidden;
//   "MainForm" "left", "top", "width", "height" and "WindowState" (wsNormal, wsMinimized,
//              wsMaximized).
// The value "current_desktop" of the Desktops key names the desktop loaded last.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QActionGroup;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class TfrmOrvaler;

QString DesktopsKeyPath();
QStringList ListDesktops();
QString GetCurrentDesktop();
// Names that would be read back as something else (blank, or holding the registry's path
// separator) are refused: nothing is written and the result is false.
bool IsValidDesktopName(const QString& name);
void LoadDesktop(const QString& name, QMainWindow* window);
bool SaveDesktop(const QString& name, QMainWindow* window);
bool DeleteDesktop(const QString& name);

class TDeleteDesktopDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteDesktopDlg(QWidget* parent = nullptr);
    QListWidget* DesktopListBox = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool Deleted = false;

private:
    void DeleteBtnClick();
};

class TWaitOperationForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitOperationForm(QWidget* owner);
};

// The main window's desktop commands: the list in the View menu and on the DeskTop tool bar,
// Save Desktop... and Delete Desktop....
class TDesktops : public QObject {
    Q_OBJECT
public:
    explicit TDesktops(TfrmOrvaler* window);

    void InitDesktops();
    void LoadDesktopKeepEditor(const QString& name);
    void UpdateDesktopCaption(const QString& name);
    void ShowWaitForm();
    void HideWaitForm();
    void SaveDeskTopExecute();
    void DeleteDeskTopExecute();

    // The list's entries and the one checked (empty when none).
    QStringList ListedNames() const;
    QString SelectedName() const;
    QString Caption() const;

    QMenu* DeskTopsMenu = nullptr;
    QToolButton* DeskTopsListItem = nullptr;
    QToolBar* DeskTopBar = nullptr;
    QAction* SaveDeskTopAction = nullptr;
    QAction* DeleteDeskTopAction = nullptr;
    QPointer<TWaitOperationForm> WaitForm;

    // Replaceable so tests drive them without a modal loop. askDesktopName returns false on
    // Cancel; execDeleteDialog runs the dialog modally.
    std::function<bool(QString& name)> askDesktopName;
    std::function<void(TDeleteDesktopDlg& dialog)> execDeleteDialog;

private:
    void FillList();
    void SelectName(const QString& name);
    void ChooseDesktop(const QString& name);

    TfrmOrvaler* window_;
    QActionGroup* group_ = nullptr;
    QString caption_;
};
