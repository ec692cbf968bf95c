#pragma once
// The outline of the text in one editor as a tree: the entries the analyzer's block rules
// produce (subs, functions, declared variables, tags). It follows its editor: it is rebuilt
// shortly after the text or the lexer changes, it can select the entry that holds the caret,
// and it moves the caret to an entry on double-click or on request.

#include "ui/editor/syntaxmemo.h"
#include "ui/syntax/syntaxtree.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include <memory>

class QTimer;
class TSyntaxMemo;

class TSyntaxTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TSyntaxTreeView(QWidget* parent = nullptr);
    ~TSyntaxTreeView() override;

    // The editor whose text the tree shows; none empties the tree.
    void SetSyntaxMemo(TSyntaxMemo* memo);
    TSyntaxMemo* SyntaxMemo() const { return FMemo.data(); }

    // Selecting the entry that holds the caret whenever the caret moves.
    bool AutoSynchronize() const { return FAutoSynchronize; }
    void SetAutoSynchronize(bool on);

    // Alphabetical order by entry text; off restores the order of the source.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);

    // Builds the tree from the editor's text now (a change of the text does so a moment later).
    void Rebuild();
    // Moves the editor's caret to the selected entry's code; false when there is nothing to do.
    bool Locate();
    // Selects the innermost entry whose range holds the caret.
    void SynchronizeToCaret();

    // Start of the entry's code in the editor's text (byte position), -1 for none.
    static int EntryPosition(const QTreeWidgetItem* item);
    // The images of the entries by index (group, tag, attribute, function, variable, sub).
    static QList<QIcon> Images();

signals:
    void Rebuilt();
    void MemoChanged();

private:
    void AddItems(QTreeWidgetItem* parentItem, const TSyntTreeNode* node, const QString& path);
    void ScheduleRebuild();
    QString PathOf(const QTreeWidgetItem* item) const;

    QPointer<TSyntaxMemo> FMemo;
    QList<QMetaObject::Connection> FConnections;
    std::unique_ptr<TSyntTreeNode> FRoot;
    QHash<const TSyntTreeNode*, QTreeWidgetItem*> FItems;
    QSet<QString> FCollapsed;
    QTimer* FRebuildTimer = nullptr;
    bool FAutoSynchronize = false;
    bool FSorted = false;
};
