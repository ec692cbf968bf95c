/*
 * Keeps a name-sorted tree of applications, each holding its projects and their units. The tree is
 * built from project notifications after Start registers for them and lists the projects already
 * known. Each node stores its object as a void pointer, plus image, name, process id and waiting
 * flags, in item data roles. A one-second timer asks for a refresh while the tree is empty or a
 * launch is pending, and rechecks applications that wait for a debugger. Activating a unit node
 * passes its project and unit to OnSelectScript; the attached application's node is shown bold
 * with a mark.
 */
#include "ui/windows/frmSelectScript.h"

#include "engine/DebugManager.h"
#include "engine/ScriptProject.h"
#include "platform/local/remoteapplication.h"
#include "ui/shared/ShareResourceDataModule.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// The constructor sets this pointer; the destructor clears it only if it still points at this
// window.
TfrmSelectScript* frmSelectScript = nullptr;

namespace {
void* dataOf(const QTreeWidgetItem* item)
{
    return item->data(0, TfrmSelectScript::DataRole).value<void*>();
}
int imageOf(const QTreeWidgetItem* item)
{
    return item->data(0, TfrmSelectScript::ImageRole).toInt();
}
// Zero for an application that is not a local RemoteApplication; ApplicationCaption then leaves
// the pid out.
qint64 processIdOf(IRemoteDebugApplication* app)
{
    auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app);
    return remote ? remote->processId() : 0;
}
} // namespace

TfrmSelectScript::TfrmSelectScript(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSelectScript"));
    setWindowTitle(QStringLiteral("Select script to debug"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvApps = new QTreeWidget(this);
    tvApps->setObjectName(QStringLiteral("tvApps"));
    tvApps->setAccessibleName(QStringLiteral("Running Scripts"));
    tvApps->setHeaderHidden(true);
    tvApps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Captions are not cut: a narrow panel scrolls sideways instead, so scripts whose names
    // differ only at their end can still be told apart.
    tvApps->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvApps->header()->setStretchLastSection(false);
    tvApps->setTextElideMode(Qt::ElideNone);
    // Sorted by name, so a script is found at the same place however the scripts arrived.
    tvApps->setSortingEnabled(true);
    tvApps->sortByColumn(0, Qt::AscendingOrder);
    tvApps->setContextMenuPolicy(Qt::CustomContextMenu);
    // This lets eventFilter refresh when the tree gets focus and turn Enter into activation.
    tvApps->installEventFilter(this);
    layout->addWidget(tvApps);

    RefreshAction = new QAction(QStringLiteral("Refresh"), this);
    RefreshAction->setObjectName(QStringLiteral("RefreshAction"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(RefreshAction);
    connect(RefreshAction, &QAction::triggered, this, &TfrmSelectScript::Refresh);
    connect(tvApps, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(tvApps->viewport()->mapToGlobal(pos)); });
    // A double-click goes through the same check as Enter, so only unit nodes act.
    connect(tvApps, &QTreeWidget::itemDoubleClicked, this, [this] { ActivateSelected(); });

    // The :: selects the engine's global function rather than this member of the same name.
    RefreshApplications = [] { ::RefreshApplications(); };

    // The timer runs from construction, before Start has registered for notifications.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmSelectScript::Timer1Timer);
    Timer1->start();
    // Closing only hides the window: the main window shows it again, still following the
    // applications, when its View command is used.
    frmSelectScript = this;
}

TfrmSelectScript::~TfrmSelectScript()
{
    // The handler is built exactly as in Start.
    if (registered_)
        UnregisterProjectNotifier(MakeProjectNotifyEvent<TfrmSelectScript, &TfrmSelectScript::HandleProjectNotification>(this));
    if (frmSelectScript == this)
        frmSelectScript = nullptr;
}

void TfrmSelectScript::Start()
{
    RegisterProjectNotifier(MakeProjectNotifyEvent<TfrmSelectScript, &TfrmSelectScript::HandleProjectNotification>(this));
    registered_ = true;
    // GetProject may return null for an index; such indexes are skipped.
    for (int i = 0; i < ProjectCount(); ++i)
        if (TScriptProject* project = GetProject(i))
            AddProject(project);
    show();
}

void TfrmSelectScript::Refresh()
{
    if (RefreshApplications)
        RefreshApplications();
}

void TfrmSelectScript::Timer1Timer()
{
    // Refreshes only while nothing is listed or a launch is pending; an unset LaunchPending counts
    // as none pending.
    if (tvApps->topLevelItemCount() == 0 || (LaunchPending && LaunchPending()))
        Refresh();
    // A waiting script that another debugger took, or that was let go, waits no more.
    for (int i = 0; i < tvApps->topLevelItemCount(); ++i)
        if (tvApps->topLevelItem(i)->data(0, WaitingRole).toBool())
            UpdateWaiting(tvApps->topLevelItem(i));
}

// The data and image are stored whether or not the shared module exists, so ActivateSelected works
// without icons.
QTreeWidgetItem* TfrmSelectScript::newNode(const QString& caption, void* data, int image)
{
    auto* item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, DataRole, QVariant::fromValue(data));
    item->setData(0, ImageRole, image);
    if (ShareResourceDataModule)
        item->setIcon(0, ShareResourceDataModule->FileExtImageList().icon(image));
    return item;
}

void TfrmSelectScript::AddUnitNode(QTreeWidgetItem* projectNode, TScriptProject* project, TCustomUnit* unit)
{
    QString name;
    project->GetUnitName(unit, name);
    const int image = ShareResourceDataModule ? ShareResourceDataModule->GetFileIconIndex(name) : 0;
    projectNode->addChild(newNode(name, unit, image));
}

// An application node is matched by name and application pointer together, so two applications
// with the same name but different objects get separate nodes. A project node is always added,
// without looking for an existing one; the unit notification calls this only when FindProjectNode
// finds none.
void TfrmSelectScript::AddProject(TScriptProject* project)
{
    QList<TCustomUnit*> units;
    project->GetUnits(units);
    if (units.isEmpty())
        return; // an application shows only once it has a document

    QString appName, description;
    project->GetName(appName);
    ComPtr<IRemoteDebugApplication> app = project->GetApplication();
    project->GetDescription(description);
    void* appData = app.get();

    QTreeWidgetItem* appNode = nullptr;
    for (int i = 0; i < tvApps->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvApps->topLevelItem(i);
        if (item->data(0, NameRole).toString() == appName && dataOf(item) == appData) {
            appNode = item;
            break;
        }
    }
    if (!appNode) {
        appNode = newNode(appName, appData, imgApplication);
        appNode->setData(0, NameRole, appName);
        // The process id is read once, when the node is made; the waiting flag is read now and
        // again by the timer.
        appNode->setData(0, ProcessIdRole, processIdOf(app.get()));
        UpdateWaiting(appNode);
        tvApps->addTopLevelItem(appNode);
    }
    QTreeWidgetItem* projectNode = newNode(description, project, imgProject);
    appNode->addChild(projectNode);
    for (TCustomUnit* unit : units)
        AddUnitNode(projectNode, project, unit);
    appNode->setExpanded(true);
    tvApps->expandRecursively(tvApps->indexFromItem(appNode));
    // The first application added becomes current when nothing is selected yet.
    if (!tvApps->currentItem())
        tvApps->setCurrentItem(appNode);
}

// Only second-level nodes are searched, and the first match is returned.
QTreeWidgetItem* TfrmSelectScript::FindProjectNode(TScriptProject* project) const
{
    for (int i = 0; i < tvApps->topLevelItemCount(); ++i) {
        QTreeWidgetItem* app = tvApps->topLevelItem(i);
        for (int j = 0; j < app->childCount(); ++j)
            if (dataOf(app->child(j)) == project)
                return app->child(j);
    }
    return nullptr;
}

void TfrmSelectScript::RemoveProject(TScriptProject* project)
{
    // Both loops walk backwards, so taking an item does not shift indexes still to be visited. The
    // second loop removes every application left without projects.
    for (int i = tvApps->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* app = tvApps->topLevelItem(i);
        for (int j = app->childCount() - 1; j >= 0; --j)
            if (dataOf(app->child(j)) == project)
                delete app->takeChild(j);
    }
    for (int i = tvApps->topLevelItemCount() - 1; i >= 0; --i)
        if (tvApps->topLevelItem(i)->childCount() == 0)
            delete tvApps->takeTopLevelItem(i);
}

void TfrmSelectScript::HandleProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
{
    switch (kind) {
    case pnProjectAdded:
        AddProject(project);
        break;
    case pnProjectRemoved:
        RemoveProject(project);
        break;
    case pnUnitAdded:
        if (QTreeWidgetItem* node = FindProjectNode(project)) {
            AddUnitNode(node, project, unit);
            tvApps->expandRecursively(tvApps->indexFromItem(node));
        } else {
            AddProject(project);
        }
        break;
    // Removing a project's last unit also removes the project node and any application left empty.
    // This matches AddProject, which lists no project without units.
    case pnUnitRemoved:
        if (QTreeWidgetItem* node = FindProjectNode(project)) {
            for (int i = 0; i < node->childCount(); ++i)
                if (dataOf(node->child(i)) == unit) {
                    delete node->takeChild(i);
                    break;
                }
            if (node->childCount() == 0)
                RemoveProject(project);
        }
        break;
    default:
        break;
    }
}

// For example, name a.js, pid 4242, not attached but waiting gives "a.js (pid 4242) - waiting for
// a debugger". Attached takes precedence over waiting.
QString TfrmSelectScript::ApplicationCaption(const QString& name, qint64 processId, bool attached, bool waiting)
{
    QString caption = name;
    if (processId > 0)
        caption += QStringLiteral(" (pid %1)").arg(processId);
    if (attached)
        caption += QStringLiteral(" - attached");
    else if (waiting)
        caption += QStringLiteral(" - waiting for a debugger");
    return caption;
}

void TfrmSelectScript::UpdateWaiting(QTreeWidgetItem* appNode)
{
    bool waiting = false;
    // Only a RemoteApplication can report that it waits; any other application counts as not
    // waiting. The flag is stored on the item so the timer knows which nodes to recheck.
    if (auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(static_cast<IRemoteDebugApplication*>(dataOf(appNode))))
        waiting = remote->waitingForDebugger();
    appNode->setData(0, WaitingRole, waiting);
    UpdateApplicationCaption(appNode);
}

void TfrmSelectScript::UpdateApplicationCaption(QTreeWidgetItem* appNode)
{
    // A null attachedApplication_ matches no node.
    const bool attached = attachedApplication_ && dataOf(appNode) == attachedApplication_;
    const QString caption = ApplicationCaption(appNode->data(0, NameRole).toString(),
                                               appNode->data(0, ProcessIdRole).toLongLong(), attached,
                                               appNode->data(0, WaitingRole).toBool());
    if (appNode->text(0) != caption)
        appNode->setText(0, caption);
    appNode->setToolTip(0, caption);
    QFont font = appNode->font(0);
    // The font is replaced only when its weight must change.
    if (font.bold() != attached) {
        font.setBold(attached);
        appNode->setFont(0, font);
    }
}

void TfrmSelectScript::MarkAttached(TScriptProject* attached)
{
    void* app = nullptr;
    if (attached) {
        try {
            app = attached->GetApplication().get();
        } catch (const std::exception&) {
            app = nullptr;   // an application that cannot answer is not marked
        }
    }
    // Nothing changes when the same application stays attached. Otherwise every caption is
    // rebuilt, which drops the old mark and sets the new one.
    if (app == attachedApplication_)
        return;
    attachedApplication_ = app;
    for (int i = 0; i < tvApps->topLevelItemCount(); ++i)
        UpdateApplicationCaption(tvApps->topLevelItem(i));
}

void TfrmSelectScript::ActivateSelected()
{
    QTreeWidgetItem* item = tvApps->currentItem();
    if (!item)
        return;
    const int image = imageOf(item);
    // Only unit nodes act: application and project nodes are skipped by their image, and any
    // top-level node by having no parent. The project comes from the parent node's data.
    if (image == imgApplication || image == imgProject || !item->parent())
        return;
    if (OnSelectScript)
        OnSelectScript(this, static_cast<TScriptProject*>(dataOf(item->parent())),
                       static_cast<TCustomUnit*>(dataOf(item)));
}

bool TfrmSelectScript::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvApps) {
        if (event->type() == QEvent::FocusIn)
            Refresh();
        else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Return and Enter are consumed here, so the tree itself never handles them.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ActivateSelected();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmSelectScript::changeEvent(QEvent* event)
{
    // repaint draws at once, before the refresh runs.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        repaint();
        Refresh();
    }
    QWidget::changeEvent(event);
}

void TfrmSelectScript::keyPressEvent(QKeyEvent* event)
{
    // Esc with a modifier goes to the base class. Without one, the nearest dock widget among the
    // parents is closed, or the window itself when there is none.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc puts the panel away; the window itself lives on inside it.
        QWidget* panel = this;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(w)) {
                panel = dock;
                break;
            }
        panel->close();
        return;
    }
    QWidget::keyPressEvent(event);
}
