#pragma once
// The running scripts window: every debuggable application with its documents, built only
// from the project notifications; activating a document asks to debug it.

#include "engine/ProjectRegistry.h"

#include <QWidget>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QMenu;
class QTimer;
class TScriptProject;
class TCustomUnit;

class TfrmSelectScript : public QWidget {
    Q_OBJECT
public:
    // Image indexes that tell the levels apart.
    enum { imgApplication = 2, imgProject = 1 };
    enum { DataRole = Qt::UserRole + 1, ImageRole, NameRole, ProcessIdRole, WaitingRole };

    explicit TfrmSelectScript(QWidget* parent = nullptr);
    ~TfrmSelectScript() override;

    // Registers the notification handler, lists the known projects and shows the window.
    void Start();

    using TSelectScriptEvent = std::function<void(TfrmSelectScript* sender, TScriptProject* project, TCustomUnit* unit)>;
    TSelectScriptEvent OnSelectScript;

    // Refreshes the application list; the engine's global by default, replaceable in tests.
    std::function<void()> RefreshApplications;
    // Whether the source manager waits for a started application; read by the timer.
    std::function<bool()> LaunchPending;

    QTreeWidget* tvApps;
    QAction* RefreshAction;
    QMenu* PopupMenu1;
    QTimer* Timer1;

    void HandleProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);
    // Double-click or Enter on the selected node.
    void ActivateSelected();
    // Marks the application that the debugger is attached to (none: no mark); the main window
    // calls it whenever the attachment may have changed.
    void MarkAttached(TScriptProject* attached);
    // The caption of an application node: its name, then its process id when known, then the
    // mark when it is the attached one, or when its script waits for a debugger to start.
    static QString ApplicationCaption(const QString& name, qint64 processId, bool attached, bool waiting);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void AddProject(TScriptProject* project);
    void RemoveProject(TScriptProject* project);
    QTreeWidgetItem* FindProjectNode(TScriptProject* project) const;
    void AddUnitNode(QTreeWidgetItem* projectNode, TScriptProject* project, TCustomUnit* unit);
    QTreeWidgetItem* newNode(const QString& caption, void* data, int image);
    void Timer1Timer();
    void Refresh();
    void UpdateApplicationCaption(QTreeWidgetItem* appNode);
    void UpdateWaiting(QTreeWidgetItem* appNode);

    bool registered_ = false;
    void* attachedApplication_ = nullptr;
};

extern TfrmSelectScript* frmSelectScript;
