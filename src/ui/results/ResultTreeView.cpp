#include "ui/results/ResultTreeView.h"

#include <QHeaderView>
#include <QEvent>

TResultTreeView::TResultTreeView(TResultTreeModel* model, const QList<int>& widths, QWidget* parent)
    : QTreeView(parent)
    , model_(model)
{
    setModel(model);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The editor opens on a click into the already current cell, or with F2.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(false);
    for (int i = 0; i < widths.size() && i < rcColumnCount; ++i)
        setColumnWidth(i, widths[i]);

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        TResultNode* node = model_->NodeOf(index);
        if (!node)
            return;
        node->SetExpandedFlag(true);
        if (OnExpanding && node->Count() == 0 && node->HasChildren())
            OnExpanding(node);
        // Nothing could be listed (the application runs, or the value has no members any
        // more): fold it again so that a later expansion asks once more.
        if (node->Count() == 0) {
            node->SetExpandedFlag(false);
            const QModelIndex again = model_->IndexOf(node);
            if (again.isValid() && isExpanded(again))
                collapse(again);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (TResultNode* node = model_->NodeOf(index))
            node->SetExpandedFlag(false);
    });
    connect(model, &TResultTreeModel::childrenDropped, this, [this](const QModelIndex& index) {
        if (index.isValid() && isExpanded(index))
            collapse(index);
    });
}

TResultNode* TResultTreeView::NodeAt(const QPoint& viewportPos) const
{
    return model_->NodeOf(indexAt(viewportPos));
}

TResultNode* TResultTreeView::FocusedNode() const
{
    return model_->NodeOf(currentIndex());
}

void TResultTreeView::FocusNode(TResultNode* node)
{
    const QModelIndex at = model_->IndexOf(node);
    if (!at.isValid())
        return;
    setCurrentIndex(at);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

bool TResultTreeView::viewportEvent(QEvent* event)
{
    // The viewport also narrows when a scroll bar appears, without the view being resized.
    // Fitted once the resize has settled, scroll bars included.
    if (event->type() == QEvent::Resize && !fitPending_) {
        fitPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            fitPending_ = false;
            fitColumns();
        }, Qt::QueuedConnection);
    }
    return QTreeView::viewportEvent(event);
}

void TResultTreeView::fitColumns()
{
    int total = 0;
    for (int c = 0; c < rcColumnCount; ++c)
        total += columnWidth(c);
    const int available = viewport()->width();
    if (available <= 0 || total <= 0)
        return;
    int used = 0;
    for (int c = 0; c < rcColumnCount; ++c) {
        const int width = c == rcColumnCount - 1 ? available - used
                                                   : int(qint64(columnWidth(c)) * available / total);
        setColumnWidth(c, std::max(width, 20));
        used += width;
    }
}
