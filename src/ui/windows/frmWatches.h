#pragma once
// The watch list window: one top-level node per watch with its expression, value and type;
// objects expand into their members and simple values can be changed in place while the
// application is stopped. While it exists, every break re-evaluates the watches.

#include "model/SourceManager.h"
#include "model/WatchItems.h"

#include <QWidget>

class QAction;
class QMenu;
class TResultNode;
class TResultTreeModel;
class TResultTreeView;

class TfrmWatches : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWatches(QWidget* parent = nullptr);
    ~TfrmWatches() override;

    // Opens the watch dialog for a new watch of `expression`.
    void AddWatch(const QString& expression);

    TResultTreeModel* Model = nullptr;
    TResultTreeView* lvWatches = nullptr;
    QMenu* ItemPopup = nullptr;
    QAction* AddSourceWatch = nullptr;
    QAction* Delete = nullptr;
    QAction* DeleteAll = nullptr;
    QAction* Properties = nullptr;
    QAction* ChangeEnabled = nullptr;
    QAction* DisableAll = nullptr;
    QAction* EnableAll = nullptr;
    // The node the watch commands act on.
    TResultNode* SelectedNode = nullptr;

    TResultNode* FindNode(TWatchItem* watch) const;
    static TWatchItem* WatchOf(const TResultNode* node);
    void UpdateActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void WatchesChanged(TWatchItems* list, TWatchItem* watch, TWatchEvent event);
    void HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event);
    void UpdateNode(TResultNode* node, TWatchItem* watch);
    void AddNode(TWatchItem* watch);
    void RemoveNode(TWatchItem* watch);
    void SetAllEnabled(bool value);

    void lvWatchesChange();
    void lvWatchesContextPopup(const QPoint& pos);
    void lvWatchesDblClick(const QPoint& pos);
    void lvWatchesExpanding(TResultNode* node);
    bool lvWatchesEditing(TResultNode* node, int column) const;
    void lvWatchesEdited(TResultNode* node, const QString& text);

    void ChangeEnabledExecute();
    void DeleteExecute();
    void PropertiesExecute();
    void AddSourceWatchExecute();
    void DeleteAllExecute();

    bool listening_ = false;
};

// The value text of a watch shown in the format its expression asks for: ",h" integers in
// hexadecimal, ",f" and ",f<n>" numbers with that many significant digits. Other texts
// (errors, strings, objects) are returned unchanged.
QString FormatWatchValue(const QString& expression, const QString& value, const QString& type);
