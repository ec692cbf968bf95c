/*
 * Builds and maintains the outline tree for one TSyntaxMemo: each rebuild turns the editor's
 * current analysis into a TSyntTreeNode tree through BuildSyntaxTree and mirrors it as TEntryItem
 * rows. A node-to-row hash lets a caret position be mapped back to a row. Editor signals drive the
 * view: text and analyzer changes restart a single-shot timer that ends in Rebuild, and caret
 * moves call SynchronizeToCaret while auto-synchronizing is on. Collapsed entries, the selection
 * and the scroll position survive a rebuild, matched by each row's text path from the root. Locate
 * goes the other way, from the current row to the editor's caret.
 */
#include "ui/editor/syntaxtreeview.h"

#include "ui/editor/syntaxmemo.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// Each row keeps the byte position where its entry starts; sorting ties and Locate both read it.
constexpr int PositionRole = Qt::UserRole + 1;

// Entries sort by their text ignoring case; equal texts keep a stable order by position.
class TEntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget calls this while sorting is on. Case is ignored first, so "beta" sorts before
    // "Gamma". Two entries both named "Init" are then ordered by position, the one starting at 40
    // before the one at 120, which keeps equal names in source order.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = text(0).compare(other.text(0), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return data(0, PositionRole).toInt() < other.data(0, PositionRole).toInt();
    }
};

// Draws the 16x16 icon for an image index: a folder for siGroup, a rounded badge with a letter for
// the other kinds handled here, and a transparent pixmap for any other index.
QIcon Picture(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    auto badge = [&](const QColor& fill, const QString& letter) {
        p.setPen(fill.darker(160));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, letter);
    };
    switch (index) {
    case siGroup:   // a folder
        p.setPen(QColor(0x90, 0x70, 0x10));
        p.setBrush(QColor(0xF0, 0xD0, 0x60));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 6, 2));
        break;
    case siTag: badge(QColor(0x20, 0x60, 0xB0), QStringLiteral("<>")); break;
    case siAttribute: badge(QColor(0x90, 0x40, 0x90), QStringLiteral("=")); break;
    case siFunction: badge(QColor(0x20, 0x80, 0x40), QStringLiteral("f")); break;
    case siVariable: badge(QColor(0x40, 0x70, 0xC0), QStringLiteral("v")); break;
    case siSub: badge(QColor(0xB0, 0x50, 0x20), QStringLiteral("s")); break;
    default: break;
    }
    p.end();
    return QIcon(pm);
}

} // namespace

TSyntaxTreeView::TSyntaxTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("SyntaxTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setIndentation(19);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view owns the timer. ScheduleRebuild restarts it and Rebuild stops it, so a burst of
    // changes ends in a single Rebuild.
    FRebuildTimer = new QTimer(this);
    FRebuildTimer->setSingleShot(true);
    // Typing goes on for a while; the outline waits for a pause rather than rebuilding per key.
    FRebuildTimer->setInterval(300);
    connect(FRebuildTimer, &QTimer::timeout, this, &TSyntaxTreeView::Rebuild);
    // Locate works from the current item, so the clicked row is made current first.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        setCurrentItem(item);
        Locate();
    });
}

TSyntaxTreeView::~TSyntaxTreeView() = default;

QList<QIcon> TSyntaxTreeView::Images()
{
    // The list is built on the first call and shared by every view. AddItems indexes it by a
    // node's ImageIndex, but only after a range check.
    static const QList<QIcon> images = [] {
        QList<QIcon> list;
        for (int i = siGroup; i <= siSub; ++i)
            list << Picture(i);
        return list;
    }();
    return images;
}

void TSyntaxTreeView::SetSyntaxMemo(TSyntaxMemo* memo)
{
    // Setting the same editor again does nothing. A repeated null is skipped only when no
    // connections remain, so any leftover connections are still dropped.
    if (FMemo.data() == memo && (memo || FConnections.isEmpty()))
        return;
    for (const QMetaObject::Connection& c : FConnections)
        disconnect(c);
    FConnections.clear();
    FMemo = memo;
    if (memo) {
        // Each connection is kept in FConnections so that a later call, or the editor's
        // destruction, can remove exactly these.
        FConnections << connect(memo, &QsciScintilla::textChanged, this, &TSyntaxTreeView::ScheduleRebuild)
                     << connect(memo, &TSyntaxMemo::AnalyzerChanged, this, &TSyntaxTreeView::ScheduleRebuild)
                     << connect(memo, &QsciScintilla::cursorPositionChanged, this, [this] {
                            if (FAutoSynchronize)
                                SynchronizeToCaret();
                        })
                     << connect(memo, &QObject::destroyed, this, [this] {
                            // The editor is half gone: forget it without asking it anything.
                            for (const QMetaObject::Connection& c : FConnections)
                                disconnect(c);
                            FConnections.clear();
                            FMemo = nullptr;
                            FRebuildTimer->stop();
                            // FItems is keyed by FRoot's nodes, so the rows, the hash and the root
                            // are emptied together.
                            clear();
                            FItems.clear();
                            FRoot.reset();
                            emit MemoChanged();
                        });
    }
    // The entries another editor's user collapsed say nothing about this text.
    clear();
    FItems.clear();
    FCollapsed.clear();
    // With a null editor, Rebuild leaves the tree empty. With an editor, it fills the tree at once
    // instead of waiting for the timer.
    Rebuild();
    emit MemoChanged();
}

void TSyntaxTreeView::SetAutoSynchronize(bool on)
{
    FAutoSynchronize = on;
    // Turning this on catches up with the current caret immediately, since otherwise only the next
    // caret move would select an entry.
    if (on)
        SynchronizeToCaret();
}

void TSyntaxTreeView::SetSorted(bool sorted)
{
    if (sorted == FSorted)
        return;
    FSorted = sorted;
    if (sorted) {
        setSortingEnabled(true);
        // Rows are ordered by TEntryItem::operator<, by text and then by position.
        sortItems(0, Qt::AscendingOrder);
    } else {
        // Qt keeps the sorted order when sorting is switched off; only a rebuild brings back
        // the order of the source.
        setSortingEnabled(false);
        Rebuild();
    }
}

void TSyntaxTreeView::ScheduleRebuild()
{
    FRebuildTimer->start();
}

QString TSyntaxTreeView::PathOf(const QTreeWidgetItem* item) const
{
    QString path;
    // Builds the path from the root down, each level ended by a newline: "Run" inside "TMain"
    // gives "TMain\nRun\n". Siblings with the same text share one path, so they share one
    // collapsed state, and the selection returns to whichever of them the hash loop reaches first.
    for (const QTreeWidgetItem* i = item; i; i = i->parent())
        path.prepend(i->text(0) + QLatin1Char('\n'));
    return path;
}

void TSyntaxTreeView::Rebuild()
{
    // A direct rebuild makes any pending scheduled one redundant.
    FRebuildTimer->stop();
    // The selection path and scroll value are read before the old rows are deleted, so they can be
    // applied to the new rows.
    const QString selectedPath = currentItem() ? PathOf(currentItem()) : QString();
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    setUpdatesEnabled(false);
    // Entries the user collapsed stay collapsed in the new tree; everything else is open.
    for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it) {
        // Only entries with children can be collapsed. Paths of entries that have since vanished
        // stay in FCollapsed, so such an entry is still collapsed if it comes back.
        if (it.value()->childCount() == 0)
            continue;
        if (it.value()->isExpanded())
            FCollapsed.remove(PathOf(it.value()));
        else
            FCollapsed.insert(PathOf(it.value()));
    }
    const bool sorting = isSortingEnabled();
    // Sorting is off while rows are added, so insertions do not reorder the tree. It is restored
    // afterwards, and FSorted then sorts the finished tree once.
    setSortingEnabled(false);
    clear();
    FItems.clear();
    FRoot.reset();
    if (TSyntaxMemo* memo = FMemo.data()) {
        // BuildSyntaxTree returns a new root; only its children become top-level rows.
        FRoot = BuildSyntaxTree(memo->Analysis());
        for (const auto& child : FRoot->Children)
            AddItems(nullptr, child.get(), QString());
    }
    if (sorting)
        setSortingEnabled(true);
    if (FSorted)
        sortItems(0, Qt::AscendingOrder);
    // Expansion is applied after sorting. Any path not in FCollapsed opens, including entries
    // never seen before.
    for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it)
        if (it.value()->childCount() > 0)
            it.value()->setExpanded(!FCollapsed.contains(PathOf(it.value())));
    if (!selectedPath.isEmpty()) {
        // Bringing the selection back must not open what the user collapsed around it.
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it)
            if (PathOf(it.value()) == selectedPath) {
                setCurrentItem(it.value());
                break;
            }
        setAutoScroll(scrolls);
    }
    // The old value is set again once the new rows exist; a shorter tree makes the scroll bar
    // clamp it to its new maximum.
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scroll);
    setUpdatesEnabled(true);
    // Synchronizing runs last, so with auto-synchronize on, the caret's entry replaces the
    // restored selection.
    if (FAutoSynchronize)
        SynchronizeToCaret();
    emit Rebuilt();
}

void TSyntaxTreeView::AddItems(QTreeWidgetItem* parentItem, const TSyntTreeNode* node, const QString& path)
{
    auto* item = parentItem ? new TEntryItem(parentItem) : new TEntryItem(this);
    item->setText(0, node->Text);
    item->setData(0, PositionRole, node->StartPos);
    // A node whose index falls outside the image list gets no icon.
    if (node->ImageIndex >= 0 && node->ImageIndex < Images().size())
        item->setIcon(0, Images()[node->ImageIndex]);
    QFont f = font();
    switch (node->NodeKind) {
    case TSyntTreeNode::nkReservedWord:
        f.setBold(true);
        item->setFont(0, f);
        break;
    case TSyntTreeNode::nkTag:
        item->setForeground(0, QColor(0x00, 0x00, 0x80));
        break;
    case TSyntTreeNode::nkAttribute:
        item->setForeground(0, QColor(0x80, 0x00, 0x00));
        break;
    default:
        break;
    }
    // SynchronizeToCaret uses this hash to find the row of the node it walks to.
    FItems.insert(node, item);
    const QString childPath = path + node->Text + QLatin1Char('\n');
    for (const auto& child : node->Children)
        AddItems(item, child.get(), childPath);
}

int TSyntaxTreeView::EntryPosition(const QTreeWidgetItem* item)
{
    // Locate treats any negative result as nothing to go to.
    return item ? item->data(0, PositionRole).toInt() : -1;
}

bool TSyntaxTreeView::Locate()
{
    TSyntaxMemo* memo = FMemo.data();
    QTreeWidgetItem* item = currentItem();
    if (!memo || !item)
        return false;
    const int pos = EntryPosition(item);
    if (pos < 0)
        return false;
    const int line = memo->LineOfPosition(pos);
    // A position inside a collapsed block is opened first, so the caret does not land on a hidden
    // line.
    if (memo->IsLineHidden(line))
        memo->ExpandLine(line);
    // SCI_GOTOPOS moves the caret to the byte position and SCI_SCROLLCARET brings it into view;
    // focus then moves to the editor.
    memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos);
    memo->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    memo->setFocus();
    return true;
}

void TSyntaxTreeView::SynchronizeToCaret()
{
    TSyntaxMemo* memo = FMemo.data();
    // Before the first build there is no tree to match against.
    if (!memo || !FRoot)
        return;
    const int pos = memo->CaretPos();
    const TSyntTreeNode* found = nullptr;
    const TSyntTreeNode* node = FRoot.get();
    // Walk down through the entries that hold the position; the last one is the innermost.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const auto& child : node->Children) {
            if (child->StartPos <= pos && pos <= child->EndPos) {
                found = child.get();
                node = child.get();
                deeper = true;
                break;
            }
        }
    }
    // A caret outside every entry leaves the selection as it was.
    if (QTreeWidgetItem* item = found ? FItems.value(found) : nullptr) {
        // The tree's own signals are blocked, so its current-item and selection signals are not
        // emitted for this change.
        const QSignalBlocker block(this);
        setCurrentItem(item);
        scrollToItem(item);
    }
}
