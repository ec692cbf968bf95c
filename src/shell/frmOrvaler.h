#pragma once
// The debugger's one top-level window: docking area, menus, tool bars, commands, and the
// place where engine events become visible state.

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QDockWidget;
class QMenu;
class QToolBar;
class QLabel;

class TfrmOrvaler : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmOrvaler(QWidget* parent = nullptr);
    ~TfrmOrvaler() override;

    // Commands by their design names ("Run", "StepOver", ...).
    QAction* action(const QString& name) const { return actions_.value(name); }
    QDockWidget* dockPanel(const QString& name) const { return docks_.value(name); }
    QWidget* SourceDockPanel() const { return sourceDockPanel_; }

    void SetRunCommandsEnabled(bool enabled);
    void SetAttachedCommandsEnabled(bool enabled);
    void UpdateCaption(const QString& name);
    void ShowDockPanel(QDockWidget* panel);
    static void SetFormParentControl(QWidget* form, QWidget* panel);

    // The arrangement every start begins from, before a saved desktop is applied.
    void ApplyDefaultLayout();

    bool autoBreakChecked() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void applyCommandIcons();
    void createDocks();
    void createMenus();
    void createToolBars();
    QDockWidget* addToolPanel(const QString& objectName, const QString& title);

    void HelpActionExecute();
    void AboutExecute();
    void EnvironmentOptionsExecute();

    QHash<QString, QAction*> actions_;
    QHash<QString, QDockWidget*> docks_;
    QWidget* sourceDockPanel_ = nullptr;
    QLabel* APPIconImage = nullptr;
};
