/*
 * Mirrors the source manager's watch list as a result tree, one top-level node per watch. The
 * constructor fills the tree from the list and then follows two sources: the list's added, changed
 * and removed notifications, and the source manager's break-state changes, which refresh every
 * watch row. UpdateNode is the one path that copies a watch's result into its row and reformats
 * the value with FormatWatchValue. SelectedNode, set from selection, context menu, double click,
 * key presses and removals, is what the commands act on, and UpdateActions recomputes their states
 * after each change. Commands change the list rather than the tree, which follows through the
 * notifications.
 */
#include "ui/windows/frmWatches.h"

#include "engine/EvalResult.h"
#include "engine/FormatSuffix.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "ui/dialogs/frmWatchItemProp.h"
#include "ui/results/ResultTree.h"
#include "ui/results/ResultTreeView.h"
#include "ui/windows/PanelClose.h"
#include "util/trace.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The two states of a watch: a filled mark for enabled, a hollow grey one for disabled.
QIcon watchImage(bool enabled)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = enabled ? QColor(0, 128, 0) : QColor(150, 150, 150);
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(enabled ? QBrush(colour.lighter(150)) : QBrush(Qt::NoBrush));
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return QIcon(pixmap);
}

// Every watch's own suffix decides how it is formatted; a value is formatted only when the
// engine wrote a plain number.
bool isWholeNumber(const QString& text)
{
    // An empty text is never a number, so an empty value is never reformatted.
    if (text.isEmpty())
        return false;
    // A leading minus is skipped and everything after it must be digits: "-42" passes, "4.2" fails
    // at the dot, and a lone "-" fails at the next check.
    qsizetype i = text[0] == u'-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!text[i].isDigit())
            return false;
    return true;
}

}  // namespace

QString FormatWatchValue(const QString& expression, const QString& value, const QString& type)
{
    // ParseFormatSuffix takes its text by reference, so it gets a copy and the expression stays as
    // given; only kind and digits are used here.
    QString bare = expression;
    int digits = 0;
    const int kind = ParseFormatSuffix(bare, digits);
    if (kind == fsHex && isWholeNumber(value)) {
        bool ok = false;
        // isWholeNumber accepts digit runs of any length, so a value too long for qlonglong fails
        // here and is returned as written.
        const qlonglong number = value.toLongLong(&ok);
        if (!ok)
            return value;
        // JScript numbers are written with 0x and a sign; VBScript's integer types as &H with
        // the bits of their own width.
        if (type.compare(QStringLiteral("Number"), Qt::CaseInsensitive) == 0)
            return (number < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) +
                   QString::number(number < 0 ? -number : number, 16).toUpper();
        // The cast keeps the two's-complement bits of a negative number, and the mask cuts them to
        // the type's width: -1 of type "Integer" becomes 0xFFFF, shown as "&HFFFF", and 300 of
        // type "Byte" becomes 0x2C.
        quint64 bits = quint64(number);
        if (type == QStringLiteral("Byte"))
            bits &= 0xFF;
        else if (type == QStringLiteral("Integer"))
            bits &= 0xFFFF;
        else if (type == QStringLiteral("Long") || (number >= INT32_MIN && number <= INT32_MAX))
            bits &= 0xFFFFFFFFull;
        return QStringLiteral("&H") + QString::number(bits, 16).toUpper();
    }
    // A ",f" suffix without a digit count (digits 0) leaves the value as the engine wrote it.
    if (kind == fsFloat && digits > 0) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Text that is not a number, and infinities or NaN, are returned unchanged.
        if (!ok || !std::isfinite(number))
            return value;
        // 17 significant digits are enough to show any double, so larger counts are capped;
        // "3.14159" with 3 digits gives "3.14".
        return QString::number(number, 'g', std::min(digits, 17));
    }
    return value;
}

TfrmWatches::TfrmWatches(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmWatches"));
    setWindowTitle(QStringLiteral("Watch List"));
    setAccessibleName(windowTitle());
    // Closing the window, Escape included, deletes it, and the destructor then unregisters it from
    // the lists it follows.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Model = new TResultTreeModel(QStringLiteral("Expression"), this);
    // Index 0 is the enabled mark and index 1 the disabled one, matching SetImageIndex in
    // UpdateNode.
    Model->Images = {watchImage(true), watchImage(false)};
    lvWatches = new TResultTreeView(Model, {95, 186, 135}, this);
    lvWatches->setObjectName(QStringLiteral("lvWatches"));
    lvWatches->setAccessibleName(windowTitle());
    lvWatches->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvWatches);
    setFocusProxy(lvWatches);
    // The model asks CanEdit before it opens an editor and passes the typed text to Edited.
    Model->CanEdit = [this](TResultNode* node, int column) { return lvWatchesEditing(node, column); };
    Model->Edited = [this](TResultNode* node, const QString& text) { lvWatchesEdited(node, text); };
    lvWatches->OnExpanding = [this](TResultNode* node) { lvWatchesExpanding(node); };
    // The filter catches Escape and Insert on the tree before the view handles them.
    lvWatches->installEventFilter(this);
    connect(lvWatches->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmWatches::lvWatchesChange);
    connect(lvWatches, &QWidget::customContextMenuRequested, this, &TfrmWatches::lvWatchesContextPopup);
    // The double click is turned into a point so that lvWatchesDblClick finds the node by
    // position, in the same way as the context menu does.
    connect(lvWatches, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        lvWatchesDblClick(lvWatches->visualRect(index).center());
    });

    auto makeAction = [this](const char* name, const char* caption, const char* hint, bool enabled) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        // An empty hint leaves the tooltip and status tip unset.
        if (*hint) {
            a->setToolTip(QString::fromUtf8(hint));
            a->setStatusTip(QString::fromUtf8(hint));
        }
        a->setEnabled(enabled);
        addAction(a);
        return a;
    };
    AddSourceWatch = makeAction("AddSourceWatch", "&Add Watch", "Add watch", true);
    Delete = makeAction("Delete", "Delete", "Delete watch", true);
    // The list-wide commands start disabled; UpdateActions at the end of the constructor sets
    // every real state.
    DeleteAll = makeAction("DeleteAll", "Delete All", "Delete all watches", false);
    Properties = makeAction("Properties", "&Properties", "", true);
    ChangeEnabled = makeAction("ChangeEnabled", "Enabled", "", true);
    ChangeEnabled->setCheckable(true);
    DisableAll = makeAction("DisableAll", "D&isable All", "Disable allwatches", false);
    EnableAll = makeAction("EnableAll", "&Enable All", "Enable all watches", false);
    connect(AddSourceWatch, &QAction::triggered, this, &TfrmWatches::AddSourceWatchExecute);
    connect(Delete, &QAction::triggered, this, &TfrmWatches::DeleteExecute);
    connect(DeleteAll, &QAction::triggered, this, &TfrmWatches::DeleteAllExecute);
    connect(Properties, &QAction::triggered, this, &TfrmWatches::PropertiesExecute);
    connect(ChangeEnabled, &QAction::triggered, this, &TfrmWatches::ChangeEnabledExecute);
    connect(DisableAll, &QAction::triggered, this, [this] { SetAllEnabled(false); });
    connect(EnableAll, &QAction::triggered, this, [this] { SetAllEnabled(true); });

    ItemPopup = new QMenu(this);
    ItemPopup->setObjectName(QStringLiteral("ItemPopup"));
    ItemPopup->addAction(ChangeEnabled);
    ItemPopup->addAction(Delete);
    ItemPopup->addSeparator();
    ItemPopup->addAction(Properties);
    ItemPopup->addSeparator();
    ItemPopup->addAction(AddSourceWatch);
    ItemPopup->addAction(DeleteAll);
    ItemPopup->addAction(DisableAll);
    ItemPopup->addAction(EnableAll);

    // Without a source manager the window stays empty and registers nothing; listening_ tells the
    // destructor whether there is anything to remove.
    if (SourceManager) {
        TWatchItems* watches = SourceManager->WatchItems();
        watches->WindowOpen = true;
        watches->RefreshAll();
        // Existing watches are added directly and the listener is registered only afterwards; from
        // then on the tree follows the list's notifications.
        for (int i = 0; i < watches->Count(); ++i)
            AddNode(watches->Items(i));
        watches->AddListener<&TfrmWatches::WatchesChanged>(this);
        listening_ = true;
        SourceManager->AddListener<&TfrmWatches::HandleSourceNotification>(this);
    }
    // AddNode focuses each node it adds, which leaves the last one focused; this moves the focus
    // back to the first watch.
    if (Model->Root()->Count() > 0)
        lvWatches->FocusNode(Model->Root()->Items(0));
    UpdateActions();
}

TfrmWatches::~TfrmWatches()
{
    // Unregisters only what the constructor registered, and clears WindowOpen, which the
    // constructor set.
    if (listening_ && SourceManager) {
        SourceManager->WatchItems()->WindowOpen = false;
        SourceManager->WatchItems()->RemoveListener<&TfrmWatches::WatchesChanged>(this);
        SourceManager->RemoveListener<&TfrmWatches::HandleSourceNotification>(this);
    }
}

bool TfrmWatches::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvWatches && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Escape closes the window; the window deletes itself because of
        // WA_DeleteOnClose.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
        // Any other key press first takes the focused node as the command target, so Insert and
        // the commands see the current row.
        SelectedNode = lvWatches->FocusedNode();
        if (key->key() == Qt::Key_Insert) {
            // Whether Add Watch is allowed depends on the project, which may have changed since
            // the last update; Insert is consumed even when the action stays disabled.
            UpdateActions();
            if (AddSourceWatch->isEnabled())
                AddSourceWatch->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TWatchItem* TfrmWatches::WatchOf(const TResultNode* node)
{
    // A null node gives null, and callers treat a null result as "no watch here", e.g. on a member
    // row.
    return node ? static_cast<TWatchItem*>(node->Data) : nullptr;
}

TResultNode* TfrmWatches::FindNode(TWatchItem* watch) const
{
    // Searches only the top-level rows, so member nodes never match; nullptr when the watch has no
    // row.
    TResultNode* root = Model->Root();
    for (int i = 0; i < root->Count(); ++i)
        if (WatchOf(root->Items(i)) == watch)
            return root->Items(i);
    return nullptr;
}

void TfrmWatches::WatchesChanged(TWatchItems*, TWatchItem* watch, TWatchEvent event)
{
    switch (event) {
    case wnAdded:
        AddNode(watch);
        break;
    case wnChanged:
        // A change to a watch that has no row is ignored.
        if (TResultNode* node = FindNode(watch))
            UpdateNode(node, watch);
        break;
    case wnRemoved:
        RemoveNode(watch);
        break;
    }
}

void TfrmWatches::HandleSourceNotification(TSourceManager*, TDebuggerSource*, TSourceEvent event)
{
    // Watches announce only a changed value text; after a step the members of an expanded
    // watch may have changed all the same, and every property is a new one.
    if (event != seBreakStateChanged)
        return;
    // Every watch row is refreshed, not only those whose value text changed.
    TResultNode* root = Model->Root();
    for (int i = 0; i < root->Count(); ++i)
        if (TWatchItem* watch = WatchOf(root->Items(i)))
            UpdateNode(root->Items(i), watch);
}

void TfrmWatches::UpdateNode(TResultNode* node, TWatchItem* watch)
{
    if (!node || !watch)
        return;
    // A watch without a result still gets its expression and enabled mark below.
    if (IkyEvalResult* result = watch->Result().get()) {
        // The Name cell shows the expression, not the result's (empty) name: compare the
        // result with what the node showed for the same expression, so an expanded watch
        // keeps its members; a changed expression drops them.
        if (node->Texts(rcName) == watch->Expression())
            node->SetTexts(rcName, result->GetName());
        // RefreshResultNode writes the value and type cells, and the members, from the result; the
        // value is then reformatted from what it just wrote, e.g. "x,h" with "255" of type
        // "Integer" shows "&HFF".
        RefreshResultNode(result, node);
        const QString shown = FormatWatchValue(watch->Expression(), node->Texts(rcValue), node->Texts(rcType));
        node->SetTexts(rcValue, shown);
    }
    // Putting the expression back after the refresh makes the name comparison above match on the
    // next update of the same watch.
    node->SetTexts(rcName, watch->Expression());
    node->SetImageIndex(watch->Enabled() ? 0 : 1);
    UpdateActions();
}

void TfrmWatches::AddNode(TWatchItem* watch)
{
    // Data must hold the watch before anything else, because FindNode and WatchOf identify the row
    // only through it.
    TResultNode* node = Model->Root()->AddChild();
    node->Data = watch;
    UpdateNode(node, watch);
    // The new row becomes focused and selected, so commands act on the watch just added.
    lvWatches->FocusNode(node);
    SelectedNode = node;
    UpdateActions();
}

void TfrmWatches::RemoveNode(TWatchItem* watch)
{
    TResultNode* node = FindNode(watch);
    if (!node)
        return;
    // The target is cleared before the delete so that it never points at a deleted node; a member
    // row is cleared too, since it may belong to the watch being removed.
    if (SelectedNode && (SelectedNode == node || WatchOf(SelectedNode) == nullptr))
        SelectedNode = nullptr;
    node->Delete();
    // After the delete the command target follows the view's focus.
    SelectedNode = lvWatches->FocusedNode();
    UpdateActions();
}

void TfrmWatches::UpdateActions()
{
    // Adding a watch needs a project; deleting and enabling need only rows.
    const bool attached = SourceManager && SourceManager->Project();
    // The tree mirrors the list, and is already without a watch that is being removed (the
    // list announces the removal while it still holds the watch).
    const bool any = Model->Root()->Count() > 0;
    AddSourceWatch->setEnabled(attached);
    DeleteAll->setEnabled(any);
    DisableAll->setEnabled(any);
    EnableAll->setEnabled(any);
    // Item commands need the target to be a watch row, not a member or nothing.
    const bool onWatch = any && WatchOf(SelectedNode) != nullptr;
    ChangeEnabled->setEnabled(onWatch);
    Delete->setEnabled(onWatch);
    Properties->setEnabled(onWatch);
}

void TfrmWatches::lvWatchesChange()
{
    const QModelIndexList rows = lvWatches->selectionModel()->selectedRows();
    // Only the first selected row becomes the target.
    SelectedNode = rows.isEmpty() ? nullptr : Model->NodeOf(rows.first());
    UpdateActions();
}

void TfrmWatches::lvWatchesContextPopup(const QPoint& pos)
{
    // Clicking empty space sets no target: Enabled is hidden and the item commands are disabled,
    // while the list-wide commands stay usable.
    SelectedNode = lvWatches->NodeAt(pos);
    TWatchItem* watch = WatchOf(SelectedNode);
    ChangeEnabled->setVisible(watch != nullptr);
    if (watch)
        ChangeEnabled->setChecked(watch->Enabled());
    UpdateActions();
    // The position is in viewport coordinates, so it is mapped from the viewport and not from the
    // view.
    ItemPopup->popup(lvWatches->viewport()->mapToGlobal(pos));
}

void TfrmWatches::lvWatchesDblClick(const QPoint& pos)
{
    // A double click on empty space keeps the previous target.
    if (TResultNode* node = lvWatches->NodeAt(pos))
        SelectedNode = node;
    UpdateActions();
    // Properties is enabled only on a watch row, so double-clicking a member opens nothing.
    if (Properties->isEnabled())
        Properties->trigger();
}

void TfrmWatches::lvWatchesExpanding(TResultNode* node)
{
    // Members are fetched only in break, and only once: a node that reports children but has none
    // yet is filled, and one that already has children is left alone.
    if (!SourceManager || !SourceManager->InBreak() || !node || !node->HasChildren() || node->Count() > 0)
        return;
    const ComPtr<IDebugProperty> property = node->DebugProperty();
    if (!property)
        return;
    // Updates are switched back on after an exception too, because the exception is caught and
    // traced here rather than passed on.
    lvWatches->setUpdatesEnabled(false);
    try {
        ExpandResultNode(node, property.get());
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmWatches.lvWatchesExpanding"), e);
    }
    lvWatches->setUpdatesEnabled(true);
}

bool TfrmWatches::lvWatchesEditing(TResultNode* node, int column) const
{
    // Only leaf value cells are editable, only in break, and never while another evaluation is
    // running.
    return SourceManager && SourceManager->InBreak() && !SourceManager->Evaluating() && node &&
           column == rcValue && !node->HasChildren();
}

void TfrmWatches::lvWatchesEdited(TResultNode* node, const QString& text)
{
    if (!node || node->HasChildren() || !SourceManager)
        return;
    const QString expression = node->Texts(rcName);
    const QString shown = node->Texts(rcValue);
    const ComPtr<IDebugProperty> property = node->DebugProperty();
    if (!property)
        return;
    // The persistent index follows the row through changes to the model; after the evaluation,
    // alive() finds the node again, or returns nullptr when the row is gone.
    const QPersistentModelIndex keep(Model->IndexOf(node));
    auto alive = [&]() -> TResultNode* { return keep.isValid() ? Model->NodeOf(keep) : nullptr; };
    try {
        const QString current = GetPropertyValue(property.get());
        // A watch with a display suffix shows its value reformatted; leaving that text as it
        // was is no change either.
        if (text == current || text == shown)
            return;
        QString name;
        // A member is assigned through its property's full name; a watch row uses its expression
        // without the suffix, so "x,h" with 10 typed evaluates "x=10".
        if (node->Parent() != Model->Root()) {
            name = GetPropertyFullName(property.get());
        } else {
            // The suffix only says how to show the value; "x,h=5" is no assignment.
            name = expression;
            int digits = 0;
            ParseFormatSuffix(name, digits);
        }
        IkyEvalResultPtr result;
        const bool ok = SourceManager->Evaluate(name + QStringLiteral("=") + text,
                                                DebuggerOptions().EvaluateTimeOut, result, true);
        node = alive();
        // The row vanished during the evaluation, so there is nothing left to update.
        if (!node)
            return;
        if (ok && result) {
            RefreshResultNode(result.get(), node);
            // The refresh may have written the result's name; the row keeps showing the expression
            // it was edited under.
            node->SetTexts(rcName, expression);
            if (node->Parent() == Model->Root())
                node->SetTexts(rcValue, FormatWatchValue(expression, node->Texts(rcValue), node->Texts(rcType)));
            node->SetIsEdited(true);
            return;
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmWatches.lvWatchesEdited"), e);
    }
    // A failed evaluation or an exception ends here: the cell is reset to the property's current
    // value, formatted for a watch row, so the rejected text does not stay visible.
    if ((node = alive())) {
        try {
            const QString current = GetPropertyValue(property.get());
            node->SetTexts(rcValue, node->Parent() == Model->Root()
                                        ? FormatWatchValue(expression, current, node->Texts(rcType))
                                        : current);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmWatches.lvWatchesEdited Restore"), e);
        }
    }
}

void TfrmWatches::ChangeEnabledExecute()
{
    // Only the watch is changed; the row's mark comes from Enabled() the next time UpdateNode
    // runs.
    if (TWatchItem* watch = WatchOf(SelectedNode))
        watch->SetEnabled(!watch->Enabled());
}

void TfrmWatches::DeleteExecute()
{
    if (TWatchItem* watch = WatchOf(SelectedNode))
        if (SourceManager)
            SourceManager->WatchItems()->Delete(watch);
}

void TfrmWatches::PropertiesExecute()
{
    TWatchItem* watch = WatchOf(SelectedNode);
    if (!watch)
        return;
    TfrmWatchItemProp dialog(this);
    dialog.Execute(watch, QString(), pmEdit);
}

void TfrmWatches::AddSourceWatchExecute()
{
    AddWatch(QString());
}

void TfrmWatches::AddWatch(const QString& expression)
{
    TfrmWatchItemProp dialog(this);
    // This window adds rows only in its constructor and on wnAdded, so a watch the dialog creates
    // appears through that notification.
    dialog.Execute(nullptr, expression, pmAdd);
}

void TfrmWatches::DeleteAllExecute()
{
    TResultNode* root = Model->Root();
    // Each delete may remove rows through the list's notification while the loop runs; going
    // backwards and checking the index against the current count keeps it in range even when more
    // than one row goes.
    for (int i = root->Count() - 1; i >= 0; --i)
        if (i < root->Count())
            if (TWatchItem* watch = WatchOf(root->Items(i)))
                if (SourceManager)
                    SourceManager->WatchItems()->Delete(watch);
}

void TfrmWatches::SetAllEnabled(bool value)
{
    TResultNode* root = Model->Root();
    // This uses the same backward walk and bounds check as DeleteAllExecute, since enabling or
    // disabling a watch can also trigger notifications that change the rows.
    for (int i = root->Count() - 1; i >= 0; --i)
        if (i < root->Count())
            if (TWatchItem* watch = WatchOf(root->Items(i)))
                watch->SetEnabled(value);
}

void TfrmWatches::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CloseWithPanel(this);
}
