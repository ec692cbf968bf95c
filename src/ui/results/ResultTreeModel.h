#pragma once
// The node tree behind the locals and watch trees, and the thin item model that shows it.
// Nodes are changed only through their own operations, which tell the model, so views keep
// rows, selection and expansion while values are refreshed in place.

#include "platform/activdbg.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TResultTreeModel;

// Column layout shared by every result tree: three shown columns. The node's property and
// its edited flag, which the layout keeps in two hidden columns, are roles of the Name cell
// here, so that views and assistive technology see only what the user sees.
enum TResultColumn : int {
    rcName = 0,
    rcValue = 1,
    rcType = 2,
    rcColumnCount = 3,
};

enum TResultRole : int {
    // The node's IDebugProperty (a pointer value; the node holds the reference).
    DebugPropertyRole = Qt::UserRole + 1,
    // bool: the user changed this value here.
    IsEditedRole = Qt::UserRole + 2,
};

class TResultNode {
public:
    TResultNode(const TResultNode&) = delete;
    TResultNode& operator=(const TResultNode&) = delete;

    TResultNode* Parent() const { return parent_; }
    int Index() const;
    int Count() const { return int(children_.size()); }
    TResultNode* Items(int index) const { return children_.at(size_t(index)).get(); }
    // The cell text of column 0, 1 or 2.
    QString Texts(int column) const;
    void SetTexts(int column, const QString& text);
    ComPtr<IDebugProperty> DebugProperty() const { return property_; }
    void SetDebugProperty(IDebugProperty* property);
    bool IsEdited() const { return edited_; }
    void SetIsEdited(bool value);
    // Whether the node shows an expand mark before its members are listed.
    bool HasChildren() const { return hasChildren_; }
    void SetHasChildren(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // Expanded by the user and showing child nodes.
    bool Expanded() const { return expanded_ && !children_.empty(); }
    // Set by the view as the user expands and collapses.
    void SetExpandedFlag(bool value) { expanded_ = value; }
    bool ExpandedFlag() const { return expanded_; }
    // The watch of a top-level watch node; nullptr for member nodes.
    void* Data = nullptr;

    TResultNode* AddChild();
    void DeleteChildren();
    // Deletes the children from the last one down to `index`.
    void DeleteChildrenFrom(int index);
    // Deletes this node with its subtree; not for the root.
    void Delete();

    TResultTreeModel* Model() const { return model_; }

private:
    friend class TResultTreeModel;
    TResultNode(TResultTreeModel* model, TResultNode* parent) : model_(model), parent_(parent) {}

    TResultTreeModel* model_;
    TResultNode* parent_;
    std::vector<std::unique_ptr<TResultNode>> children_;
    QString texts_[3];
    ComPtr<IDebugProperty> property_;
    bool edited_ = false;
    bool hasChildren_ = false;
    bool expanded_ = false;
    int imageIndex_ = -1;
    int row_ = 0;
};

class TResultTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // `nameCaption` is the header of column 0 ("Name" or "Expression").
    explicit TResultTreeModel(const QString& nameCaption, QObject* parent = nullptr);
    ~TResultTreeModel() override;

    // The invisible root; its children are the top-level nodes.
    TResultNode* Root() const { return root_.get(); }
    TResultNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TResultNode* node, int column = 0) const;
    void Clear() { root_->DeleteChildren(); }

    // Images for the node's ImageIndex, shown before the name.
    QList<QIcon> Images;
    // Asked before a cell opens its editor.
    std::function<bool(TResultNode* node, int column)> CanEdit;
    // Called with the text the user entered; the handler decides what the cell shows.
    std::function<void(TResultNode* node, const QString& text)> Edited;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A node lost all its children; a view collapses it so that expanding it lists them anew.
    void childrenDropped(const QModelIndex& index);

private:
    friend class TResultNode;
    void cellChanged(TResultNode* node, int column, const QList<int>& roles = {});
    void markChanged();

    QString nameCaption_;
    std::unique_ptr<TResultNode> root_;
};
