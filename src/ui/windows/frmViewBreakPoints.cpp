/*
 * Shows the debugger's breakpoints as a list window and offers commands that act on them.
 * TBreakPointRows is a flat table model that keeps, for each breakpoint, a copy of the values it
 * shows: file name, line, condition, pass count and state image. The constructor fills it from
 * SourceManager's breakpoint list, and after that only BreakPointsChanged adds, updates or removes
 * rows. The QActions work on SelectedRow, which follows the view's selection, and they change the
 * list through SourceManager, never the rows themselves. UpdateActions works out again which
 * actions are enabled after each selection or list change, and Guarded traces any std::exception
 * that a command throws.
 */
#include "ui/windows/frmViewBreakPoints.h"

#include "engine/CustomUnit.h"
#include "model/SourceManager.h"
#include "ui/dialogs/frmBreakPointProp.h"
#include "ui/editor/gutterglyphs.h"
#include "util/trace.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// The file part of a unit's name: after the last backslash or colon, and on this platform
// also after the last slash.
QString FilePart(const QString& name)
{
    // lastIndexOf gives -1 for a missing character, so the max is -1 only when none of the three
    // is present. For "C:\dir\a.js" the backslash at 6 beats the colon at 1, which gives "a.js".
    const qsizetype cut = std::max({name.lastIndexOf(u'\\'), name.lastIndexOf(u':'), name.lastIndexOf(u'/')});
    return cut >= 0 ? name.mid(cut + 1) : name;
}

// Empty when there is no source manager, no project or no unit. The trace label names UpdateRow
// because UpdateRow is the only caller shown.
QString UnitFileName(TCustomUnit* unit)
{
    if (!SourceManager || !SourceManager->Project() || !unit)
        return QString();
    try {
        return FilePart(SourceManager->GetUnitName(unit));
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmViewBreakPoints.UpdateRow GetUnitName"), e);
        return QString();
    }
}

// Indexed by a row's ImageIndex, so the order must stay imgEnabled, imgDisabled, imgNotValid (0,
// 1, 2), the same as ImageList.
const char* const kStateNames[] = {"Enabled", "Disabled", "Not valid: no code on this line"};
} // namespace

// ---------------------------------------------------------------------------------------
// Rows

TBreakPointRows::TBreakPointRows(QObject* parent) : QAbstractTableModel(parent)
{
    // The same pictures as the editor's gutter, so a state looks alike in both places.
    const QList<QImage> glyphs = CreateGutterGlyphs();
    // ImageIndex indexes this list, so the icons are appended in the order of the Image enum
    // values.
    ImageList << QIcon(QPixmap::fromImage(glyphs[ggBreakPointEnabled]))
              << QIcon(QPixmap::fromImage(glyphs[ggBreakPointDisabled]))
              << QIcon(QPixmap::fromImage(glyphs[ggBreakPointNoCode]));
}

int TBreakPointRows::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TBreakPointRows::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TBreakPointRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows.size())
        return QVariant();
    const Row& r = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colFilename: return r.FileName;
        // Lines are stored from zero and shown from one: a stored 9 shows as "10".
        case colLine: return QString::number(r.Line + 1);
        case colCondition: return r.Condition;
        case colPassCount: return QString::number(r.PassCount);
        default: return QVariant();
        }
    case Qt::DecorationRole:
        if (index.column() == colFilename)
            return ImageList.value(r.ImageIndex);
        return QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (index.column() == colFilename)
            return QString::fromLatin1(kStateNames[r.ImageIndex]);
        return QVariant();
    case BreakPointRole:
        // The raw pointer is wrapped as void*, so a reader must cast it back to TBreakPoint*.
        return QVariant::fromValue(static_cast<void*>(r.BreakPoint));
    case ImageIndexRole:
        return r.ImageIndex;
    default:
        return QVariant();
    }
}

QVariant TBreakPointRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The captions are in Column enum order, so section n gets the caption of column n.
    static const char* const captions[colCount] = {"Filename", "Line", "Condition", "Pass Count"};
    return section >= 0 && section < colCount ? QString::fromLatin1(captions[section]) : QVariant();
}

Qt::ItemFlags TBreakPointRows::flags(const QModelIndex& index) const
{
    // There is no ItemIsEditable, so cells are read-only whatever the view's edit triggers are.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void TBreakPointRows::AddRow(TBreakPoint* breakpoint)
{
    // The view learns of the new last row first and sees its default values until UpdateRow fills
    // them in and emits dataChanged. The breakpoint must not be null, since it is dereferenced at
    // the end.
    beginInsertRows(QModelIndex(), int(FRows.size()), int(FRows.size()));
    Row r;
    r.BreakPoint = breakpoint;
    FRows << r;
    endInsertRows();
    // After the append, the new row is the last one.
    UpdateRow(int(FRows.size()) - 1, *breakpoint);
}

// The values can come from an object other than the row's own breakpoint. On bnChanged they come
// from the announced new values, since the listed breakpoint does not have them yet.
void TBreakPointRows::UpdateRow(int row, const TBreakPoint& values)
{
    // FindRow's -1 for an unknown breakpoint ends here, and nothing happens.
    if (row < 0 || row >= FRows.size())
        return;
    Row& r = FRows[row];
    r.FileName = UnitFileName(values.UnitHandle());
    r.Line = values.Line();
    r.Condition = values.Condition();
    r.PassCount = values.PassCount();
    // Enabled wins over not valid. An enabled breakpoint on a line without code shows as enabled,
    // a disabled one on such a line shows as not valid, and only a disabled, valid one shows as
    // disabled.
    r.ImageIndex = values.GetEnabled() ? imgEnabled : values.IsNotValid() ? imgNotValid : imgDisabled;
    // Every column of the row has changed, so the range covers 0 to colCount - 1.
    emit dataChanged(index(row, 0), index(row, colCount - 1));
}

void TBreakPointRows::RemoveRow(int row)
{
    if (row < 0 || row >= FRows.size())
        return;
    // The row is removed inside begin/endRemoveRows so that attached views drop it and keep their
    // indexes in step.
    beginRemoveRows(QModelIndex(), row, row);
    FRows.removeAt(row);
    endRemoveRows();
}

int TBreakPointRows::FindRow(const TBreakPoint* breakpoint) const
{
    // A linear search by pointer identity that returns the first match, or -1.
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].BreakPoint == breakpoint)
            return i;
    return -1;
}

TBreakPoint* TBreakPointRows::BreakPointAt(int row) const
{
    // An out-of-range row gives nullptr instead of asserting.
    return row >= 0 && row < FRows.size() ? FRows[row].BreakPoint : nullptr;
}

int TBreakPointRows::ImageOf(int row) const
{
    // An out-of-range row gives -1, which is not one of the Image values.
    return row >= 0 && row < FRows.size() ? FRows[row].ImageIndex : -1;
}

// ---------------------------------------------------------------------------------------
// Window

TfrmViewBreakPoints::TfrmViewBreakPoints(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewBreakPoints"));
    setWindowTitle(QStringLiteral("Breakpoint List"));
    setAccessibleName(windowTitle());
    // Closing deletes the window, and the destructor then unregisters the list listener.
    setAttribute(Qt::WA_DeleteOnClose);

    Rows = new TBreakPointRows(this);
    lvBreakPoints = new QTreeView(this);
    lvBreakPoints->setObjectName(QStringLiteral("lvBreakPoints"));
    lvBreakPoints->setAccessibleName(windowTitle());
    lvBreakPoints->setModel(Rows);
    lvBreakPoints->setRootIsDecorated(false);
    lvBreakPoints->setUniformRowHeights(true);
    lvBreakPoints->setItemsExpandable(false);
    lvBreakPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvBreakPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    lvBreakPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The icons are the gutter glyphs, so the view shows them at the glyph size.
    lvBreakPoints->setIconSize(QSize(GutterGlyphSize, GutterGlyphSize));
    lvBreakPoints->header()->setSectionsClickable(false);
    lvBreakPoints->header()->setStretchLastSection(false);
    // Widths in Column order: Filename, Line, Condition, Pass Count.
    const int widths[] = {122, 122, 122, 65};
    // The designed widths, but never narrower than a caption in this platform's font.
    for (int c = 0; c < TBreakPointRows::colCount; ++c)
        lvBreakPoints->setColumnWidth(c, std::max(widths[c], lvBreakPoints->header()->sectionSizeHint(c)));
    // A custom policy makes the view emit customContextMenuRequested, which is connected to
    // lvBreakPointsContextPopup below.
    lvBreakPoints->setContextMenuPolicy(Qt::CustomContextMenu);
    // The window sees the list's key presses before the tree view does, so Escape, Enter, Insert
    // and Delete can be taken over in eventFilter.
    lvBreakPoints->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvBreakPoints);

    // A null hint leaves both the tool tip and the status tip unset.
    auto makeAction = [this](const char* name, const char* caption, const char* hint, bool enabled) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        if (hint) {
            a->setToolTip(QString::fromLatin1(hint));
            a->setStatusTip(QString::fromLatin1(hint));
        }
        a->setEnabled(enabled);
        return a;
    };
    AddSourceBreakPoint = makeAction("AddSourceBreakPoint", "&Add Breakpoint", "Add breakpoint", true);
    Delete = makeAction("Delete", "&Delete", "Delete breakpoint", true);
    // The list-wide actions start disabled. UpdateActions at the end of the constructor gives them
    // their real state.
    DeleteAll = makeAction("DeleteAll", "&Delete All", "Delete all breakpoints", false);
    ViewSource = makeAction("ViewSource", "&View Source", "View source", true);
    Properties = makeAction("Properties", "&Properties", nullptr, true);
    // The check mark is set from the selected breakpoint each time PrepareItemPopup runs.
    ChangeEnabled = makeAction("ChangeEnabled", "Enabled", nullptr, true);
    ChangeEnabled->setCheckable(true);
    DisableAll = makeAction("DisableAll", "D&isable All", "Disable all breakpoints", false);
    EnableAll = makeAction("EnableAll", "&Enable All", "Enable all breakpoints", false);

    // This one is not wrapped in Guarded because AddSourceBreakPointExecute guards itself.
    connect(AddSourceBreakPoint, &QAction::triggered, this, [this] { AddSourceBreakPointExecute(); });
    connect(Delete, &QAction::triggered, this, [this] { Guarded("DeleteExecute", [this] { DeleteExecute(); }); });
    connect(DeleteAll, &QAction::triggered, this, [this] { Guarded("DeleteAllExecute", [this] { DeleteAllExecute(); }); });
    connect(ViewSource, &QAction::triggered, this, [this] { Guarded("ViewSourceExecute", [this] { ViewSourceExecute(); }); });
    connect(Properties, &QAction::triggered, this, [this] { Guarded("PropertiesExecute", [this] { PropertiesExecute(); }); });
    connect(ChangeEnabled, &QAction::triggered, this,
            [this] { Guarded("ChangeEnabledExecute", [this] { ChangeEnabledExecute(); }); });
    connect(DisableAll, &QAction::triggered, this, [this] { Guarded("DisableAllExecute", [this] { SetAllEnabled(false); }); });
    connect(EnableAll, &QAction::triggered, this, [this] { Guarded("EnableAllExecute", [this] { SetAllEnabled(true); }); });

    ItemPopup = new QMenu(this);
    ItemPopup->setObjectName(QStringLiteral("ItemPopup"));
    ItemPopup->addAction(ChangeEnabled);
    ItemPopup->addAction(Delete);
    ItemPopup->addSeparator();
    ItemPopup->addAction(ViewSource);
    ItemPopup->addSeparator();
    ItemPopup->addAction(Properties);
    ItemPopup->addSeparator();
    for (QAction* a : {AddSourceBreakPoint, DeleteAll, DisableAll, EnableAll})
        ItemPopup->addAction(a);
    // The actions work from the keyboard only through the list's own keys.
    for (QAction* a : ItemPopup->actions())
        addAction(a);

    // Every selection change works out SelectedRow and the action states again.
    connect(lvBreakPoints->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lvBreakPointsChange(); });
    connect(lvBreakPoints, &QWidget::customContextMenuRequested, this, &TfrmViewBreakPoints::lvBreakPointsContextPopup);
    connect(lvBreakPoints, &QAbstractItemView::doubleClicked, this, &TfrmViewBreakPoints::lvBreakPointsDblClick);

    // FormCreate: the rows of the breakpoints that exist already, in list order.
    if (SourceManager) {
        // Existing breakpoints go straight into the model through Rows->AddRow, without the
        // window's AddRow selecting and scrolling for each one. The listener is registered only
        // after they are in.
        TBreakPoints* list = SourceManager->BreakPoints();
        for (int i = 0; i < list->Count(); ++i)
            Rows->AddRow(list->Items(i));
        list->AddListener<&TfrmViewBreakPoints::BreakPointsChanged>(this);
        // Records the registration so that the destructor removes the listener only if it was
        // added.
        FListening = true;
    }
    // With at least one row, the first row becomes current and the list takes the focus.
    if (Rows->rowCount() > 0) {
        lvBreakPoints->setCurrentIndex(Rows->index(0, 0));
        lvBreakPoints->setFocus();
    }
    UpdateActions();
}

TfrmViewBreakPoints::~TfrmViewBreakPoints()
{
    // Removes the listener only when the constructor registered it and a source manager still
    // exists.
    if (FListening && SourceManager)
        SourceManager->BreakPoints()->RemoveListener<&TfrmViewBreakPoints::BreakPointsChanged>(this);
}

void TfrmViewBreakPoints::Guarded(const char* operation, const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmViewBreakPoints.") + QString::fromLatin1(operation), e);
    }
}

void TfrmViewBreakPoints::BreakPointsChanged(TBreakPoints*, TBreakPoint* breakpoint, TBreakPoint* other,
                                             TBreakPointEvent event)
{
    switch (event) {
    case bnAdded:
        AddRow(breakpoint);
        break;
    case bnChanged:
        // other carries the new values. Without it, only the action states are refreshed. A
        // breakpoint with no row gives -1, which UpdateRow ignores.
        if (other)
            Rows->UpdateRow(Rows->FindRow(breakpoint), *other);
        UpdateActions();
        break;
    case bnRemoved:
        RemoveRow(breakpoint);
        break;
    }
}

// Adds the row, makes it current and scrolls to it, so a breakpoint added elsewhere becomes
// visible here.
void TfrmViewBreakPoints::AddRow(TBreakPoint* breakpoint)
{
    Rows->AddRow(breakpoint);
    const QModelIndex index = Rows->index(Rows->rowCount() - 1, 0);
    lvBreakPoints->setCurrentIndex(index);
    lvBreakPoints->scrollTo(index);
    UpdateActions();
}

void TfrmViewBreakPoints::RemoveRow(TBreakPoint* breakpoint)
{
    // Cleared first so that SelectedRow never points at a breakpoint that has left the list.
    if (SelectedRow == breakpoint)
        SelectedRow = nullptr;
    // After removal the view moves its current index to a neighbouring row, if there is one.
    Rows->RemoveRow(Rows->FindRow(breakpoint));
    // The row that took the focus becomes the selected one.
    const QModelIndex current = lvBreakPoints->currentIndex();
    if (current.isValid())
        lvBreakPoints->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Works out SelectedRow again from the new selection and refreshes the actions.
    lvBreakPointsChange();
}

void TfrmViewBreakPoints::UpdateActions()
{
    // Adding needs an open project. The list-wide commands need at least one breakpoint.
    const bool hasProject = SourceManager && SourceManager->Project();
    const bool notEmpty = SourceManager && SourceManager->BreakPoints()->Count() > 0;
    AddSourceBreakPoint->setEnabled(hasProject);
    DeleteAll->setEnabled(notEmpty);
    DisableAll->setEnabled(notEmpty);
    EnableAll->setEnabled(notEmpty);
    // The row commands need both a non-empty list and a selected row.
    const bool row = notEmpty && SelectedRow;
    for (QAction* a : {ChangeEnabled, Delete, ViewSource, Properties})
        a->setEnabled(row);
}

TBreakPoint* TfrmViewBreakPoints::FocusedBreakPoint() const
{
    // The current (focused) row can differ from the selected one, and the key commands use the
    // current row.
    const QModelIndex current = lvBreakPoints->currentIndex();
    return current.isValid() ? Rows->BreakPointAt(current.row()) : nullptr;
}

void TfrmViewBreakPoints::lvBreakPointsChange()
{
    const QModelIndexList selected = lvBreakPoints->selectionModel()->selectedRows();
    // In single-selection mode, at most one row is ever selected.
    SelectedRow = selected.isEmpty() ? nullptr : Rows->BreakPointAt(selected.first().row());
    UpdateActions();
}

QMenu* TfrmViewBreakPoints::PrepareItemPopup()
{
    // The selection is read again so that the menu reflects what was clicked. The "Enabled" item
    // is shown only for a selected row and is checked from that breakpoint.
    lvBreakPointsChange();
    ChangeEnabled->setVisible(SelectedRow != nullptr);
    if (SelectedRow)
        ChangeEnabled->setChecked(SelectedRow->GetEnabled());
    UpdateActions();
    return ItemPopup;
}

void TfrmViewBreakPoints::lvBreakPointsContextPopup(const QPoint& pos)
{
    // The view reports the position in viewport coordinates, so it is mapped from the viewport to
    // global coordinates.
    PrepareItemPopup()->popup(lvBreakPoints->viewport()->mapToGlobal(pos));
}

void TfrmViewBreakPoints::lvBreakPointsDblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The clicked row becomes SelectedRow directly. Triggering the action keeps its Guarded
    // wrapper, and the enabled check skips it when no row qualifies.
    SelectedRow = Rows->BreakPointAt(index.row());
    UpdateActions();
    if (ViewSource->isEnabled())
        ViewSource->trigger();
}

bool TfrmViewBreakPoints::lvBreakPointsKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Any modifier hands the key back to the list unchanged.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))
        return false;
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Insert && key != Qt::Key_Delete)
        return false;
    // The focused row becomes SelectedRow. Without a focused row, the previous SelectedRow stays.
    TBreakPoint* focused = FocusedBreakPoint();
    if (focused)
        SelectedRow = focused;
    UpdateActions();
    // Insert works even with no row. Delete deletes, and Return or Enter show the source, only for
    // a focused row. All four keys are consumed even when no command runs.
    if (key == Qt::Key_Insert) {
        if (AddSourceBreakPoint->isEnabled())
            AddSourceBreakPoint->trigger();
    } else if (focused) {
        QAction* command = key == Qt::Key_Delete ? Delete : ViewSource;
        if (command->isEnabled())
            command->trigger();
    }
    return true;
}

bool TfrmViewBreakPoints::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvBreakPoints && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Caught here because the list, when it has the focus, would otherwise get Escape before
        // the window's keyPressEvent does.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
        if (lvBreakPointsKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmViewBreakPoints::keyPressEvent(QKeyEvent* event)
{
    // Covers Escape when some widget other than the list has the focus.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmViewBreakPoints::ChangeEnabledExecute()
{
    if (!SelectedRow || !SourceManager)
        return;
    // The list gets a copy with the flag flipped. Its bnChanged notification then updates the row,
    // so the row is not touched here.
    TBreakPoint copy;
    copy.Assign(*SelectedRow);
    copy.SetEnabled(!SelectedRow->GetEnabled());
    SourceManager->BreakPoints()->Modify(SelectedRow, &copy);
}

void TfrmViewBreakPoints::DeleteExecute()
{
    if (!SelectedRow || !SourceManager)
        return;
    // Deleted by unit and line, not by pointer. The bnRemoved notification removes the row and
    // clears SelectedRow.
    SourceManager->BreakPoints()->DeleteAt(SelectedRow->UnitHandle(), SelectedRow->Line());
    UpdateActions();
    // The mark goes from the gutter at once, not at the editor's next repaint.
    SourceManager->InvalidateActiveSource();
}

void TfrmViewBreakPoints::ViewSourceExecute()
{
    if (SelectedRow && SourceManager)
        SourceManager->ShowUnitLine(SelectedRow->UnitHandle(), SelectedRow->Line());
}

void TfrmViewBreakPoints::PropertiesExecute()
{
    if (!SelectedRow)
        return;
    // The dialog is parented to this widget's top-level window and edits the selected breakpoint.
    TfrmBreakPointProp dialog(window());
    dialog.Execute(SelectedRow, pmEdit);
}

void TfrmViewBreakPoints::AddSourceBreakPointExecute()
{
    // Failures are traced under this name instead of propagating out of the triggered signal.
    Guarded("AddSourceBreakPointExecute", [this] {
        TfrmBreakPointProp dialog(window());
        dialog.Execute(nullptr, pmAdd);
    });
}

void TfrmViewBreakPoints::DeleteAllExecute()
{
    if (!SourceManager)
        return;
    // Goes from the last row to the first. If a removal notification arrives inside DeleteAt, the
    // rows still to be visited keep their indexes.
    for (int row = Rows->rowCount() - 1; row >= 0; --row) {
        if (TBreakPoint* bp = Rows->BreakPointAt(row))
            SourceManager->BreakPoints()->DeleteAt(bp->UnitHandle(), bp->Line());
    }
    // Refreshes the list-wide actions once the loop has run.
    UpdateActions();
    SourceManager->InvalidateActiveSource();
}

void TfrmViewBreakPoints::SetAllEnabled(bool enabled)
{
    if (!SourceManager)
        return;
    TBreakPoints* list = SourceManager->BreakPoints();
    // The pointers are collected first, so the walk does not depend on rows that the Modify
    // notifications update.
    QList<TBreakPoint*> breakpoints;
    for (int row = 0; row < Rows->rowCount(); ++row)
        breakpoints << Rows->BreakPointAt(row);
    for (TBreakPoint* bp : breakpoints) {
        // An engine that refuses one breakpoint does not keep the others from changing.
        Guarded(enabled ? "EnableAllExecute" : "DisableAllExecute", [&] {
            // Skips a pointer that the list no longer holds.
            if (list->IndexOf(bp) < 0)
                return;
            TBreakPoint copy;
            copy.Assign(*bp);
            copy.SetEnabled(enabled);
            list->Modify(bp, &copy);
        });
    }
    // The gutter is invalidated once, after all the changes.
    SourceManager->InvalidateActiveSource();
}
