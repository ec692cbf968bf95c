#pragma once
// The local variables window: the current frame's variables as a tree of names, values and
// types while the application is stopped, refreshed in place at every break so that what
// the user expanded stays expanded; simple values can be changed in place.

#include "model/SourceManager.h"

#include <QWidget>

class QTimer;
class TResultNode;
class TResultTreeModel;
class TResultTreeView;

class TfrmLocalVariables : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLocalVariables(QWidget* parent = nullptr);
    ~TfrmLocalVariables() override;

    TResultTreeModel* Model = nullptr;
    TResultTreeView* LocalVariablesTree = nullptr;
    // Empties the tree when the application runs for longer than its interval.
    QTimer* ClearTreeTimer = nullptr;

    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event);
    void ClearTreeTimerTimer();
    void LocalVariablesTreeExpanding(TResultNode* node);
    bool LocalVariablesTreeEditing(TResultNode* node, int column) const;
    void LocalVariablesTreeEdited(TResultNode* node, const QString& text);

    bool listening_ = false;
};
