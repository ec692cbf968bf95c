/*
 * Shows the stopped script's stack frames as rows of a two-column tree and lets the user open one
 * in the source editor. Refresh rebuilds everything from the source manager. Each frame it reports
 * becomes a TFrameRecord in frameRecords_ and a row whose RecordRole holds that record's index, so
 * OpenFrame can go from a row back to its unit and line. A row's ImageRole tells which of the two
 * drawn icons it shows: 0 for the current frame, 1 for the row opened last. The icon is set only
 * through SetRowImage, so role and icon always agree. Break-state notifications trigger Refresh,
 * and Stay on Top acts on whichever window actually hosts the panel.
 */
#include "ui/windows/frmCallStack.h"

#include "engine/CustomUnit.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A round marker with an arrow: where execution stopped.
QIcon currentFrameImage()
{
    // Painted at run time into a transparent 16x16 pixmap, the same size the tree's icon size is
    // set to, so no image file is needed.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(40, 90, 220));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    QPainterPath arrow;
    arrow.moveTo(4, 6.5);
    arrow.lineTo(8, 6.5);
    arrow.lineTo(8, 4);
    arrow.lineTo(12.5, 8);
    arrow.lineTo(8, 12);
    arrow.lineTo(8, 9.5);
    arrow.lineTo(4, 9.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return QIcon(pm);
}

// A green arrow: the frame the user opened last.
QIcon openedFrameImage()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1.5, 5.5);
    arrow.lineTo(8, 5.5);
    arrow.lineTo(8, 1.5);
    arrow.lineTo(14.5, 8);
    arrow.lineTo(8, 14.5);
    arrow.lineTo(8, 10.5);
    arrow.lineTo(1.5, 10.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0, 100, 0), 1));
    p.setBrush(QColor(0, 190, 0));
    p.drawPath(arrow);
    return QIcon(pm);
}

} // namespace

TfrmCallStack::TfrmCallStack(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCallStack"));
    setWindowTitle(QStringLiteral("Call Stack"));
    setAccessibleName(windowTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing the window frees it; the main window makes a new one when it is asked for again.
    setAttribute(Qt::WA_DeleteOnClose);

    // The positions here are the values stored under ImageRole; SetRowImage shows noImage_ for any
    // other value.
    CallStackImages = {currentFrameImage(), openedFrameImage()};
    // A row without an image keeps the image's room, so the names stay in one column.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    noImage_ = QIcon(blank);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvFrames = new QTreeWidget(this);
    tvFrames->setObjectName(QStringLiteral("tvFrames"));
    tvFrames->setAccessibleName(windowTitle());
    tvFrames->setColumnCount(2);
    tvFrames->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Language")});
    tvFrames->setRootIsDecorated(false);
    tvFrames->setItemsExpandable(false);
    tvFrames->setUniformRowHeights(true);
    tvFrames->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFrames->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFrames->setSortingEnabled(false);
    tvFrames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFrames->setIconSize(QSize(16, 16));
    tvFrames->setColumnWidth(0, 297);
    tvFrames->setColumnWidth(1, 92);
    // The name takes what the language column leaves.
    tvFrames->header()->setStretchLastSection(false);
    tvFrames->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvFrames->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    tvFrames->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter lets Enter open the selected frame and Esc close the window before the tree can
    // use those keys.
    tvFrames->installEventFilter(this);
    layout->addWidget(tvFrames);

    ViewSource = new QAction(QStringLiteral("&View Source"), this);
    ViewSource->setObjectName(QStringLiteral("ViewSource"));
    ViewSource->setToolTip(QStringLiteral("View source"));
    ViewSource->setStatusTip(QStringLiteral("View source"));
    ViewSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // Only while the focus is in this window: everywhere else Ctrl+V pastes.
    ViewSource->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ViewSource);
    connect(ViewSource, &QAction::triggered, this, [this] { OpenFrame(tvFrames->currentItem()); });

    StayOnTop = new QAction(QStringLiteral("Stay on &Top"), this);
    StayOnTop->setObjectName(QStringLiteral("StayOnTop"));
    StayOnTop->setCheckable(true);
    connect(StayOnTop, &QAction::triggered, this, &TfrmCallStack::StayOnTopExecute);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ViewSource);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(StayOnTop);
    connect(tvFrames, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(tvFrames->viewport()->mapToGlobal(pos)); });
    connect(tvFrames, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { OpenFrame(row); });

    // The first fill happens before the listener is added, so a window opened during a break shows
    // its frames at once; listening_ records whether the destructor must unregister.
    Refresh();
    if (SourceManager) {
        SourceManager->AddListener<&TfrmCallStack::HandleSourceNotification>(this);
        listening_ = true;
    }
}

TfrmCallStack::~TfrmCallStack()
{
    // Unregisters only if the constructor registered, and only while the manager still exists.
    if (listening_ && SourceManager)
        SourceManager->RemoveListener<&TfrmCallStack::HandleSourceNotification>(this);
}

int TfrmCallStack::ImageOf(const QTreeWidgetItem* row)
{
    // A null row, or one never given an image, reads as -1, the same as no image.
    const QVariant v = row ? row->data(0, ImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void TfrmCallStack::SetRowImage(QTreeWidgetItem* row, int image)
{
    row->setData(0, ImageRole, image);
    // Any value outside 0..CallStackImages.size()-1, such as -1, gets the blank icon, which still
    // reserves 16 pixels.
    row->setIcon(0, image >= 0 && image < CallStackImages.size() ? CallStackImages.at(image) : noImage_);
}

void TfrmCallStack::HandleSourceNotification(TSourceManager* manager, TDebuggerSource*, TSourceEvent event)
{
    // Every other source event leaves the list as it is.
    if (event != seBreakStateChanged)
        return;
    Refresh();
    // The tree is disabled whenever the manager is not stopped at a break, whatever rows the
    // refresh produced.
    tvFrames->setEnabled(manager->InBreak());
}

void TfrmCallStack::Refresh()
{
    // Both row pointers refer to items that clear() deletes just below, so they are reset first.
    activatedRow_ = nullptr;
    focusedRow_ = nullptr;
    frameRecords_.Clear();
    // Painting is held off while rows are removed and added, and turned back on at the end.
    tvFrames->setUpdatesEnabled(false);
    tvFrames->clear();
    if (SourceManager) {
        // The callback treats its first call as a count passed in the line argument, and every
        // later call as one frame; countCall tells them apart.
        bool countCall = true;
        SourceManager->GetStackFrames(
            [this, &countCall](TCustomUnit* unit, int line, const QString& description, const QString& language) {
                if (countCall) {
                    countCall = false;
                    // A peer's count only sizes the block; the rows come one call at a time.
                    frameRecords_.SetCapacity(std::clamp(line, 0, 1024));
                    // The count call adds no row. With a count of 5000 the capacity is clamped to
                    // 1024, and any further frames still get rows.
                    return;
                }
                FrameCallback(unit, line, description, language);
            });
    }
    // The last row added is the current statement's frame and gets marker 0. The exception is a
    // row whose record index is 0, as when only one row came back.
    const int rows = tvFrames->topLevelItemCount();
    if (rows > 0) {
        QTreeWidgetItem* last = tvFrames->topLevelItem(rows - 1);
        if (last->data(0, RecordRole).toInt() != 0)
            SetRowImage(last, 0);
    }
    tvFrames->setUpdatesEnabled(true);
}

void TfrmCallStack::FrameCallback(TCustomUnit* unit, int line, const QString& description, const QString& language)
{
    // Records and rows are cleared and grown together, so the index returned here is also the
    // row's position in the tree.
    const int index = frameRecords_.Add(TFrameRecord{unit, line});
    auto* row = new QTreeWidgetItem(tvFrames, {description, language});
    SetRowImage(row, -1);
    row->setData(0, RecordRole, index);
    // Only the first row of each refresh becomes the current item; Refresh resets focusedRow_ to
    // make that so.
    if (!focusedRow_) {
        focusedRow_ = row;
        tvFrames->setCurrentItem(row);
    }
}

void TfrmCallStack::OpenFrame(QTreeWidgetItem* row)
{
    // A row from another tree, or a call with no source manager, does nothing.
    if (!row || row->treeWidget() != tvFrames || !SourceManager)
        return;
    const int index = row->data(0, RecordRole).toInt();
    // Guards the at() call below against an index outside the current records.
    if (index < 0 || index >= frameRecords_.Count())
        return;
    const TFrameRecord record = frameRecords_.at(index);
    // The placeholder row, and a frame in a document the project does not know, have nothing
    // to show.
    if (!record.Unit)
        return;
    // The records outlive nothing but a unit the project dropped while stopped: ask first.
    QList<TCustomUnit*> units;
    // A failure to list the units is treated like the unit being gone, and nothing is opened.
    try {
        SourceManager->GetUnits(units);
    } catch (const std::exception&) {
        return;
    }
    if (!units.contains(record.Unit))
        return;
    // The opened-last marker moves. The previous row loses it only if it still shows image 1, so
    // the current-frame marker 0 is never cleared here.
    if (activatedRow_ && ImageOf(activatedRow_) == 1)
        SetRowImage(activatedRow_, -1);
    activatedRow_ = row;
    // The current frame keeps its own marker. For example, opening the last row leaves it showing
    // 0 while activatedRow_ still points at it.
    if (ImageOf(row) != 0)
        SetRowImage(row, 1);
    // The editor is moved to the line first, then the line is recorded as the frame line, and then
    // the repaint picks it up.
    SourceManager->ShowUnitLine(record.Unit, record.Line);
    SourceManager->SetFrameLine(record.Line);
    // The gutter reads the frame line when it repaints.
    SourceManager->InvalidateActiveSource();
}

bool TfrmCallStack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvFrames && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenFrame(tvFrames->currentItem());
            // Returning true keeps the tree from also handling the key.
            return true;
        }
        // Esc with any modifier goes on to the tree.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCallStack::keyPressEvent(QKeyEvent* event)
{
    // Covers Esc while the focus is in this window but not in the tree, whose Esc the filter
    // takes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QDockWidget* TfrmCallStack::HostPanel() const
{
    // Walks up through every ancestor, so a dock is found even when this window sits deeper inside
    // it; the result is null when there is no dock.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            return dock;
    return nullptr;
}

void TfrmCallStack::StayOnTopExecute(bool)
{
    // A docked panel is part of the main window and has no stacking of its own; the choice
    // applies to the panel's own window whenever it floats.
    if (QDockWidget* dock = HostPanel(); dock && dock != watchedPanel_) {
        // Remembering the panel keeps a second click from connecting the same signal twice. A
        // different panel gets its own connection.
        watchedPanel_ = dock;
        connect(dock, &QDockWidget::topLevelChanged, this, [this] { ApplyStayOnTop(); });
    }
    // Also applied at once, for a panel that already floats or a window that stands alone.
    ApplyStayOnTop();
}

void TfrmCallStack::ApplyStayOnTop()
{
    const bool onTop = StayOnTop->isChecked();
    // top stays null for a docked, non-floating panel and for a plain child widget, and then
    // nothing changes.
    QWidget* top = nullptr;
    if (QDockWidget* dock = HostPanel())
        top = dock->isFloating() ? dock : nullptr;
    else if (isWindow())
        top = this;
    // Nothing happens when the flag already matches, which avoids a needless hide and show.
    if (!top || top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = top->isVisible();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window's flags hides it; put it back.
    if (visible)
        top->show();
}
