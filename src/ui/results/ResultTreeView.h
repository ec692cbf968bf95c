#pragma once
// The tree view of a result tree: the visible Name, Value and Type columns, values edited on
// a second click, and the user's expanding and collapsing kept on the nodes.

#include "ui/results/ResultTreeModel.h"

#include <QTreeView>

#include <functional>

class TResultTreeView : public QTreeView {
    Q_OBJECT
public:
    TResultTreeView(TResultTreeModel* model, const QList<int>& widths, QWidget* parent = nullptr);

    TResultTreeModel* Model() const { return model_; }
    TResultNode* NodeAt(const QPoint& viewportPos) const;
    TResultNode* FocusedNode() const;
    void FocusNode(TResultNode* node);

    // Called after the user expanded a node, before its members are shown.
    std::function<void(TResultNode* node)> OnExpanding;

protected:
    // The visible columns share the width in the proportions they have, so the three
    // always fit the panel however it is docked.
    bool viewportEvent(QEvent* event) override;

private:
    void fitColumns();

    TResultTreeModel* model_;
    bool fitPending_ = false;
};
