/*
 * Keeps result rows as a tree of nodes, each owning its children and knowing its own row, and
 * exposes that tree to Qt views through an item model whose indexes carry the node pointer. Every
 * node change goes through the node's own setters and child operations, which call the model's
 * begin/end row brackets or emit dataChanged, so views update in place. The root is invisible and
 * has no index of its own. An edit in the Value cell is allowed only when CanEdit agrees, and the
 * entered text is passed to Edited later through a queued call.
 */
#include "ui/results/ResultTreeModel.h"

#include "util/displaytext.h"

#include <QColor>
#include <QFont>

namespace {

// A value's tip shows this much more of it than its cell.
constexpr int ToolTipLineLimit = DisplayLineLimit * 5;
constexpr int ToolTipLinesLimit = DisplayLinesLimit * 2;

} // namespace

// ---------------------------------------------------------------------------------------
// Nodes

int TResultNode::Index() const
{
    // The root has no parent, so it reports -1; row_ is kept current by AddChild and by the
    // renumbering in Delete.
    return parent_ ? row_ : -1;
}

QString TResultNode::Texts(int column) const
{
    // An out-of-range column gives an empty string instead of failing.
    return column >= 0 && column < 3 ? texts_[column] : QString();
}

void TResultNode::SetTexts(int column, const QString& text)
{
    // Setting the same text emits no dataChanged, so refreshing unchanged values repaints nothing.
    if (column < 0 || column >= 3 || texts_[column] == text)
        return;
    texts_[column] = text;
    model_->cellChanged(this, column);
}

void TResultNode::SetDebugProperty(IDebugProperty* property)
{
    // No signal is emitted; views read the property only when they ask for DebugPropertyRole.
    property_ = property;
}

void TResultNode::SetIsEdited(bool value)
{
    if (edited_ == value)
        return;
    edited_ = value;
    // The flag shows in two cells: the Name cell's IsEditedRole and the bold red font of the Value
    // cell.
    model_->cellChanged(this, rcName, {IsEditedRole});
    model_->cellChanged(this, rcValue, {Qt::FontRole, Qt::ForegroundRole});
}

void TResultNode::SetHasChildren(bool value)
{
    if (hasChildren_ == value)
        return;
    hasChildren_ = value;
    // Views cache whether a row can be expanded; only a children-less node changes that.
    if (children_.empty() && parent_)
        model_->markChanged();
}

void TResultNode::SetImageIndex(int value)
{
    if (imageIndex_ == value)
        return;
    imageIndex_ = value;
    model_->cellChanged(this, rcName, {Qt::DecorationRole});
}

TResultNode* TResultNode::AddChild()
{
    const int row = Count();
    // For a top-level child this is the root's invalid index, which Qt reads as the top level.
    const QModelIndex me = model_->IndexOf(this);
    model_->beginInsertRows(me, row, row);
    children_.push_back(std::unique_ptr<TResultNode>(new TResultNode(model_, this)));
    // The new child's row is the old count; for example, the third child gets 2.
    children_.back()->row_ = row;
    model_->endInsertRows();
    return children_.back().get();
}

void TResultNode::DeleteChildren()
{
    DeleteChildrenFrom(0);
}

void TResultNode::DeleteChildrenFrom(int index)
{
    // A negative start is clamped to 0, so DeleteChildrenFrom(-3) removes everything.
    index = std::max(index, 0);
    if (index >= Count())
        return;
    const QModelIndex me = model_->IndexOf(this);
    // One bracket covers the whole tail; for example, 5 children deleted from 2 remove rows 2 to
    // 4.
    model_->beginRemoveRows(me, index, Count() - 1);
    // Last first, and each child's own children before it, as the nodes are taken apart.
    while (Count() > index)
        children_.pop_back();
    model_->endRemoveRows();
    // The expanded flag is cleared and views are told to collapse, so a later expansion lists the
    // members anew; the root is not shown, so it is skipped.
    if (children_.empty() && parent_) {
        expanded_ = false;
        emit model_->childrenDropped(me);
    }
}

void TResultNode::Delete()
{
    if (!parent_)
        return;
    TResultNode* parent = parent_;
    const int row = Index();
    const QModelIndex parentIndex = model_->IndexOf(parent);
    model_->beginRemoveRows(parentIndex, row, row);
    // Moving the node out before erasing keeps it and its subtree alive until endRemoveRows has
    // run.
    std::unique_ptr<TResultNode> keep = std::move(parent->children_[size_t(row)]);
    parent->children_.erase(parent->children_.begin() + row);
    // The following siblings are renumbered; deleting row 1 of 4 turns rows 2 and 3 into 1 and 2.
    for (size_t i = size_t(row); i < parent->children_.size(); ++i)
        parent->children_[i]->row_ = int(i);
    model_->endRemoveRows();
    // `keep` frees this node on leaving; nothing may touch it afterwards.
}

// ---------------------------------------------------------------------------------------
// Model

TResultTreeModel::TResultTreeModel(const QString& nameCaption, QObject* parent)
    : QAbstractItemModel(parent)
    , nameCaption_(nameCaption)
    , root_(new TResultNode(this, nullptr))
{
}

TResultTreeModel::~TResultTreeModel() = default;

TResultNode* TResultTreeModel::NodeOf(const QModelIndex& index) const
{
    // The internal pointer means something only for this model's indexes, so indexes of other
    // models give nullptr.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TResultNode*>(index.internalPointer());
}

QModelIndex TResultTreeModel::IndexOf(const TResultNode* node, int column) const
{
    if (!node || !node->parent_)
        return QModelIndex();
    const int row = node->Index();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, column, const_cast<TResultNode*>(node));
}

QModelIndex TResultTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column-0 cells have children. Every column of a row carries the same child node as its
    // pointer.
    if (row < 0 || column < 0 || column >= rcColumnCount || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const TResultNode* p = parent.isValid() ? NodeOf(parent) : root_.get();
    if (!p || row >= p->Count())
        return QModelIndex();
    return createIndex(row, column, p->Items(row));
}

QModelIndex TResultTreeModel::parent(const QModelIndex& child) const
{
    const TResultNode* node = NodeOf(child);
    // Top-level nodes hang on the root, which has no index, so their parent is invalid.
    if (!node || !node->parent_ || node->parent_ == root_.get())
        return QModelIndex();
    return IndexOf(node->parent_);
}

int TResultTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TResultNode* p = parent.isValid() ? NodeOf(parent) : root_.get();
    return p ? p->Count() : 0;
}

int TResultTreeModel::columnCount(const QModelIndex&) const
{
    return rcColumnCount;
}

bool TResultTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return root_->Count() > 0;
    if (parent.column() != 0)
        return false;
    const TResultNode* node = NodeOf(parent);
    // A node with no child nodes yet but HasChildren set still shows an expand mark; expanding it
    // lets the view fill it.
    return node && (node->Count() > 0 || node->HasChildren());
}

QVariant TResultTreeModel::data(const QModelIndex& index, int role) const
{
    const TResultNode* node = NodeOf(index);
    if (!node)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Laying out a value of megabytes to paint or elide one cell holds the window, and
        // with it the reading of every host connection, for seconds; the node keeps the
        // whole value for editing and copying.
        return CutForDisplay(node->Texts(column));
    case Qt::EditRole:
        return node->Texts(column);
    case DebugPropertyRole:
        // Only the pointer value is carried; it stays usable while the node holds its reference.
        return QVariant::fromValue(quintptr(node->DebugProperty().get()));
    case IsEditedRole:
        return node->IsEdited();
    case Qt::ToolTipRole:
        // Long expressions and values are cut by their column; the tip shows more of them,
        // but not so much that the tip itself freezes the window.
        if (!node->Texts(column).isEmpty())
            return CutForDisplay(node->Texts(column), ToolTipLineLimit, ToolTipLinesLimit);
        break;
    case Qt::DecorationRole:
        // The bounds check makes -1, or an index beyond Images, show no image.
        if (column == rcName && node->ImageIndex() >= 0 && node->ImageIndex() < Images.size())
            return Images.at(node->ImageIndex());
        break;
    case Qt::FontRole:
        if (column == rcValue && node->IsEdited()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (column == rcValue && node->IsEdited())
            return QColor(255, 0, 0);
        break;
    default:
        break;
    }
    return QVariant();
}

bool TResultTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TResultNode* node = NodeOf(index);
    // Only the Value column takes edits, and only through EditRole.
    if (!node || role != Qt::EditRole || index.column() != rcValue)
        return false;
    // The change is evaluated by the script engine, which runs the event loop; the editor
    // closes first, and the node is looked up again in case it went meanwhile.
    const QPersistentModelIndex at(index);
    const QString text = value.toString();
    // Queued, the handler runs after setData has returned and the editor has closed. setData
    // reports true even if no Edited handler is set.
    QMetaObject::invokeMethod(this, [this, at, text] {
        if (TResultNode* edited = at.isValid() ? NodeOf(at) : nullptr)
            if (Edited)
                Edited(edited, text);
    }, Qt::QueuedConnection);
    return true;
}

Qt::ItemFlags TResultTreeModel::flags(const QModelIndex& index) const
{
    TResultNode* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without a CanEdit function every cell stays read-only.
    if (index.column() == rcValue && CanEdit && CanEdit(node, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TResultTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case rcName: return nameCaption_;
    case rcValue: return QStringLiteral("Value (Can be modified)");
    case rcType: return QStringLiteral("Type");
    default: return QVariant();
    }
}

void TResultTreeModel::cellChanged(TResultNode* node, int column, const QList<int>& roles)
{
    // The root has no cell to report.
    if (!node->parent_)
        return;
    const QModelIndex at = IndexOf(node, column);
    // An empty role list tells views that every role of the cell may have changed.
    emit dataChanged(at, at, roles);
}

void TResultTreeModel::markChanged()
{
    // A layout change with no moved rows makes views ask again for row data such as hasChildren.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}
