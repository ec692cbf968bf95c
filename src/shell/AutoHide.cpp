/*
 * Lets the dock panels of a main window collapse into tabs on a tool bar along their edge and
 * slide out over the central area when wanted. TAutoHide makes one side bar per edge and keeps an
 * Entry per registered panel; auto-hiding moves the panel's widget out of the dock into a
 * TAutoHidePopup, hides the dock and puts a TAutoHideTab on the bar, and pinning reverses each
 * step. A click on a tab, or resting the pointer on it, slides its popup out with a geometry
 * animation; a focus move elsewhere in the window, or another panel sliding out, takes it back in.
 * The window and its central widget are watched so an open popup follows their resizes, and
 * SaveState and RestoreState keep the hidden panels as name, edge and size.
 */
#include "shell/AutoHide.h"

#include "shell/DockTitleBar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const kClientProperty = "autoHideClient";

// Left and right panels are sized by width and get vertical tabs; top and bottom panels are sized
// by height.
bool isVertical(Qt::DockWidgetArea edge)
{
    return edge == Qt::LeftDockWidgetArea || edge == Qt::RightDockWidgetArea;
}

// Any area that is not left, right or top, NoDockWidgetArea included, maps to the bottom; edgeName
// does the same.
Qt::ToolBarArea toolBarArea(Qt::DockWidgetArea edge)
{
    switch (edge) {
    case Qt::LeftDockWidgetArea: return Qt::LeftToolBarArea;
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    default: return Qt::BottomToolBarArea;
    }
}

QString edgeName(Qt::DockWidgetArea edge)
{
    switch (edge) {
    case Qt::LeftDockWidgetArea: return QStringLiteral("left");
    case Qt::RightDockWidgetArea: return QStringLiteral("right");
    case Qt::TopDockWidgetArea: return QStringLiteral("top");
    default: return QStringLiteral("bottom");
    }
}

// Inverse of edgeName, ignoring case: "Left" gives LeftDockWidgetArea, and an unknown name gives
// NoDockWidgetArea, which RestoreState drops.
Qt::DockWidgetArea edgeFromName(const QString& name)
{
    for (Qt::DockWidgetArea edge : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                    Qt::BottomDockWidgetArea})
        if (name.compare(edgeName(edge), Qt::CaseInsensitive) == 0)
            return edge;
    return Qt::NoDockWidgetArea;
}

// The control a slid-out panel gives the keyboard to: its first one that takes focus by Tab.
QWidget* focusTarget(QWidget* client)
{
    // findChildren searches the whole subtree, so the match may be a nested control; when nothing
    // takes Tab focus, the client itself gets the focus.
    for (QWidget* w : client->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(client) && w->isEnabled())
            return w;
    return client;
}
} // namespace

// ---------------------------------------------------------------------------------------

TAutoHideSideBar::TAutoHideSideBar(Qt::DockWidgetArea edge, QWidget* parent) : QToolBar(parent), edge_(edge)
{
    const QString name = edgeName(edge);
    // The object name comes from the edge, e.g. "left" gives "LeftAutoHideBar".
    setObjectName(name.left(1).toUpper() + name.mid(1) + QStringLiteral("AutoHideBar"));
    setWindowTitle(QStringLiteral("Auto-hidden panels (%1)").arg(name));
    setAccessibleName(windowTitle());
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Shown by the tabs it holds, never from the tool bar menu.
    toggleViewAction()->setVisible(false);
    setOrientation(isVertical(edge) ? Qt::Vertical : Qt::Horizontal);
}

// ---------------------------------------------------------------------------------------

TAutoHideTab::TAutoHideTab(QDockWidget* dock, QAction* autoHideAction, Qt::Orientation orientation, QWidget* parent)
    : QAbstractButton(parent), dock_(dock), autoHide_(autoHideAction), orientation_(orientation)
{
    setObjectName(dock->objectName() + QStringLiteral("AutoHideTab"));
    setText(dock->windowTitle());
    setAccessibleName(dock->windowTitle());
    setToolTip(dock->windowTitle());
    setCheckable(true);
    // If the tab took focus, onFocusChanged would see the focus leave the popup and slide the
    // panel straight back in.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Single shot: hovered is emitted once, HoverDelay milliseconds after the pointer enters, and
    // only if it has not left by then, since leaveEvent stops the timer.
    hover_.setSingleShot(true);
    hover_.setInterval(HoverDelay);
    connect(&hover_, &QTimer::timeout, this, &TAutoHideTab::hovered);
}

QSize TAutoHideTab::sizeHint() const
{
    // Text width plus 20 by line height plus 8, swapped on a vertical bar: 60 by 22 becomes 22 by
    // 60.
    const QSize s(fontMetrics().horizontalAdvance(text()) + 20, fontMetrics().height() + 8);
    return orientation_ == Qt::Vertical ? s.transposed() : s;
}

void TAutoHideTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Lit while its panel is out (checked) or under the pointer; enterEvent and leaveEvent call
    // update() so the hover look repaints.
    const bool lit = isChecked() || underMouse();
    p.fillRect(rect(), palette().color(lit ? QPalette::Midlight : QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    QRect r = rect();
    if (orientation_ == Qt::Vertical) {
        // Turns the painter 90 degrees about the top-right corner so the text runs downwards; r is
        // then given in the turned frame, height by width.
        p.translate(width(), 0);
        p.rotate(90);
        r = QRect(0, 0, height(), width());
    }
    p.drawText(r, Qt::AlignCenter, text());
}

void TAutoHideTab::enterEvent(QEnterEvent* event)
{
    hover_.start();
    update();
    QAbstractButton::enterEvent(event);
}

void TAutoHideTab::leaveEvent(QEvent* event)
{
    hover_.stop();
    update();
    QAbstractButton::leaveEvent(event);
}

void TAutoHideTab::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // Pinning from this menu deletes the tab while the menu runs: the menu must not be its child.
    QMenu menu;
    // The menu holds only the shared auto-hide action, which is checked while the panel is hidden,
    // so choosing it pins the panel.
    menu.setAccessibleName(dock_->windowTitle());
    menu.addAction(autoHide_);
    menu.exec(event->globalPos());
}

// ---------------------------------------------------------------------------------------

TAutoHidePopup::TAutoHidePopup(QDockWidget* dock, QAction* autoHideAction, QWidget* parent) : QFrame(parent)
{
    setObjectName(dock->objectName() + QStringLiteral("AutoHidePopup"));
    setAccessibleName(dock->windowTitle());
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // The contents live in inner_, not directly in the frame, so placeInner can shift them as one
    // piece while the frame's geometry is animated.
    inner_ = new QWidget(this);
    inner_->setObjectName(QStringLiteral("Inner"));
    inner_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(inner_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    auto* header = new QHBoxLayout;
    caption_ = new QLabel(dock->windowTitle(), inner_);
    caption_->setObjectName(QStringLiteral("Caption"));
    auto* pin = new QToolButton(inner_);
    pin->setObjectName(QStringLiteral("PinButton"));
    // The pin button shares the tab's and title bar's checkable action, so all of them show the
    // same state.
    pin->setDefaultAction(autoHideAction);
    pin->setAutoRaise(true);
    pin->setFocusPolicy(Qt::NoFocus);
    pin->setIconSize(QSize(12, 12));
    // The accessible name drops the & mnemonic markers of the action text.
    pin->setAccessibleName(autoHideAction->text().remove(u'&'));
    header->addWidget(caption_, 1);
    header->addWidget(pin);
    layout->addLayout(header);
    clientLayout_ = new QVBoxLayout;
    clientLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(clientLayout_, 1);
}

// Only the size of full is used for the inner widget; the frame's own geometry is set by the
// caller.
void TAutoHidePopup::SetSlide(Qt::DockWidgetArea edge, const QRect& full)
{
    edge_ = edge;
    full_ = full;
    placeInner();
}

void TAutoHidePopup::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeInner();
}

void TAutoHidePopup::placeInner()
{
    // The contents keep their full size and move in from the edge, clipped by this frame,
    // so a slide never lays out the panel's trees again at every step.
    const QSize full = full_.size();
    QPoint at;
    // Left and top popups grow away from their edge, so the contents are anchored to the far side:
    // a 300-wide panel in a frame 100 wide sits at x = -200, showing its right-hand strip. Right
    // and bottom popups keep the contents at the origin.
    if (edge_ == Qt::LeftDockWidgetArea)
        at = QPoint(width() - full.width(), 0);
    else if (edge_ == Qt::TopDockWidgetArea)
        at = QPoint(0, height() - full.height());
    inner_->setGeometry(QRect(at, full));
}

// ---------------------------------------------------------------------------------------

TAutoHide::TAutoHide(QMainWindow* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("AutoHide"));
    for (Qt::DockWidgetArea edge : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                    Qt::BottomDockWidgetArea}) {
        // One bar per edge, each created hidden; updateBars shows a bar only while it holds a tab.
        auto* bar = new TAutoHideSideBar(edge, window);
        // The break puts the top bar on a row of its own after any top tool bars already there.
        if (edge == Qt::TopDockWidgetArea)
            window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(toolBarArea(edge), bar);
        bar->hide();
        bars_.insert(int(edge), bar);
    }
    // The window's resizes and moves refit an open popup, see eventFilter.
    window->installEventFilter(this);
    // The source area the panels slide over changes with the docked panels around it.
    central_ = window->centralWidget();
    if (central_)
        central_->installEventFilter(this);
    // Every focus change of the application arrives here; onFocusChanged decides whether it takes
    // the panel in.
    connect(qApp, &QApplication::focusChanged, this, &TAutoHide::onFocusChanged);
}

TAutoHide::~TAutoHide()
{
    // Entries are owned here as plain heap objects; the action, popup and tab they point at have
    // Qt parents of their own.
    qDeleteAll(entries_);
}

TAutoHide::Entry* TAutoHide::entryOf(QDockWidget* dock) const
{
    // value() gives null for a dock that was never added, so every lookup checks for it.
    return entries_.value(dock);
}

void TAutoHide::AddPanel(QDockWidget* dock)
{
    // A null dock or one already registered is ignored, so a dock has at most one Entry.
    if (!dock || entries_.contains(dock))
        return;
    auto* e = new Entry;
    e->dock = dock;
    e->action = new QAction(QStringLiteral("Auto Hide"), dock);
    e->action->setObjectName(dock->objectName() + QStringLiteral("AutoHideAction"));
    e->action->setCheckable(true);
    e->action->setIcon(PinIcon());
    e->action->setToolTip(QStringLiteral("Auto Hide"));
    e->action->setEnabled(!dock->isFloating());
    entries_.insert(dock, e);
    // Checking the action auto-hides; if that is refused (floating, no widget, no dock area) the
    // check is undone so the action shows the real state. Unchecking pins.
    connect(e->action, &QAction::triggered, this, [this, dock](bool checked) {
        if (checked) {
            if (!AutoHidePanel(dock))
                AutoHideAction(dock)->setChecked(false);
        } else {
            PinPanel(dock);
        }
    });
    // A floating panel has no edge to hide at.
    connect(dock, &QDockWidget::topLevelChanged, e->action, [a = e->action](bool floating) { a->setEnabled(!floating); });
    // Keeps the tab text and popup caption in step with the dock title; both are absent while the
    // panel is pinned.
    connect(dock, &QDockWidget::windowTitleChanged, this, [this, dock](const QString& title) {
        if (Entry* en = entryOf(dock)) {
            if (en->tab) {
                en->tab->setText(title);
                en->tab->setAccessibleName(title);
            }
            if (en->popup) {
                en->popup->Caption()->setText(title);
                en->popup->setAccessibleName(title);
            }
        }
    });
    auto* group = new QAction(QStringLiteral("Auto Hide Tab Group"), dock);
    group->setObjectName(dock->objectName() + QStringLiteral("AutoHideGroupAction"));
    connect(group, &QAction::triggered, this, [this, dock] { AutoHideGroup(dock); });
    // The dock's title bar is replaced with one built on the auto-hide and group actions.
    dock->setTitleBarWidget(new TDockTitleBar(dock, e->action, group));
    // The dock is watched for Show events, which pin it back when it is shown while auto-hidden.
    dock->installEventFilter(this);
}

QAction* TAutoHide::AutoHideAction(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    return e ? e->action : nullptr;
}

bool TAutoHide::IsAutoHidden(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    return e && e->hidden;
}

Qt::DockWidgetArea TAutoHide::EdgeOf(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    return e && e->hidden ? e->edge : Qt::NoDockWidgetArea;
}

TAutoHideSideBar* TAutoHide::SideBar(Qt::DockWidgetArea edge) const
{
    return bars_.value(int(edge));
}

TAutoHideTab* TAutoHide::TabOf(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    return e ? e->tab : nullptr;
}

TAutoHidePopup* TAutoHide::PopupOf(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    return e ? e->popup : nullptr;
}

QWidget* TAutoHide::PanelClient(QDockWidget* dock)
{
    if (!dock)
        return nullptr;
    if (QWidget* w = dock->widget())
        return w;
    // While auto-hidden the dock has no widget; the client is then found through the property
    // AutoHidePanel set.
    return qobject_cast<QWidget*>(dock->property(kClientProperty).value<QObject*>());
}

bool TAutoHide::AutoHidePanel(QDockWidget* dock, Qt::DockWidgetArea edge, int size)
{
    Entry* e = entryOf(dock);
    // Refused for an unknown or already hidden dock, a floating one, or one with no contents.
    if (!e || e->hidden || dock->isFloating() || !dock->widget())
        return false;
    if (edge == Qt::NoDockWidgetArea)
        edge = window_->dockWidgetArea(dock);
    if (edge == Qt::NoDockWidgetArea)
        return false;
    // A size of 0 or less is measured here: the visible dock's width (left, right) or height (top,
    // bottom), otherwise 250 or 180.
    if (size <= 0)
        size = dock->isVisible() ? (isVertical(edge) ? dock->width() : dock->height())
                                 : (isVertical(edge) ? 250 : 180);
    // changing_ tells eventFilter that the dock's visibility changes made here are not a user
    // showing the panel again.
    changing_ = true;
    // Hidden, the panel keeps its place (and its tab group) in the docking area.
    dock->hide();
    QWidget* client = dock->widget();
    dock->setWidget(nullptr);
    // The dock is left empty while the client lives in the popup; the property lets PanelClient
    // still find it.
    dock->setProperty(kClientProperty, QVariant::fromValue<QObject*>(client));
    e->client = client;
    e->edge = edge;
    e->size = size;
    e->popup = new TAutoHidePopup(dock, e->action, window_);
    e->popup->hide();
    client->setParent(e->popup->Inner());
    e->popup->ClientLayout()->addWidget(client);
    client->show();
    TAutoHideSideBar* bar = SideBar(edge);
    // The tab is a child of the bar and is added as a widget action, so the bar's action list,
    // which updateBars and SaveState read, holds one entry per tab.
    e->tab = new TAutoHideTab(dock, e->action, isVertical(edge) ? Qt::Vertical : Qt::Horizontal, bar);
    bar->addWidget(e->tab);
    connect(e->tab, &QAbstractButton::clicked, this, [this, dock] { activate(dock); });
    // Hovering acts only for a panel not already out; a click always reaches activate, which,
    // unless activatePanel is set, then only moves the focus into the open panel.
    connect(e->tab, &TAutoHideTab::hovered, this, [this, dock] {
        if (out_ != dock)
            activate(dock);
    });
    e->hidden = true;
    e->action->setChecked(true);
    changing_ = false;
    updateBars();
    return true;
}

void TAutoHide::AutoHideGroup(QDockWidget* dock)
{
    // Needs a known, docked, visible panel.
    if (!entryOf(dock) || dock->isFloating() || !dock->isVisible())
        return;
    const Qt::DockWidgetArea edge = window_->dockWidgetArea(dock);
    if (edge == Qt::NoDockWidgetArea)
        return;
    const int size = isVertical(edge) ? dock->width() : dock->height();
    // The group is this dock and those tabbed with it; hidden members and ones already auto-hidden
    // are skipped, and all take this dock's edge and the size measured from it.
    QList<QDockWidget*> group = window_->tabifiedDockWidgets(dock);
    group.prepend(dock);
    for (QDockWidget* d : group)
        if (!d->isHidden() && !IsAutoHidden(d))
            AutoHidePanel(d, edge, size);
}

void TAutoHide::PinPanel(QDockWidget* dock, bool show)
{
    Entry* e = entryOf(dock);
    if (!e || !e->hidden)
        return;
    // A panel that is out goes in at once, without animation, before its popup is deleted below.
    if (out_ == dock)
        SlideIn(false);
    changing_ = true;
    // The client goes back into the dock before the popup is deleted, so it is not deleted with
    // the popup.
    if (e->client)
        dock->setWidget(e->client);
    dock->setProperty(kClientProperty, QVariant());
    // The tab's tool bar action owns the tab; both go once the event that pinned the panel
    // (perhaps the tab's own menu) is over.
    if (TAutoHideSideBar* bar = SideBar(e->edge))
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == e->tab) {
                // Cut from this object first, so the tab's clicked and hovered signals cannot act
                // on the panel before the deferred deletion.
                e->tab->disconnect(this);
                bar->removeAction(a);
                a->deleteLater();
                break;
            }
    e->tab = nullptr;
    delete e->popup;
    e->popup = nullptr;
    e->hidden = false;
    e->action->setChecked(false);
    // With show false, as eventFilter and RestoreState pass, the dock's visibility is left as it
    // is.
    if (show && dock->isHidden()) {
        dock->show();
        dock->raise();
    }
    changing_ = false;
    updateBars();
}

void TAutoHide::updateBars()
{
    // A bar is visible exactly while it holds at least one tab.
    for (TAutoHideSideBar* bar : std::as_const(bars_))
        bar->setVisible(!bar->actions().isEmpty());
}

QRect TAutoHide::fullRect(const Entry& e) const
{
    // Out over the source area, from its side towards the tab: the panels still docked on
    // that side stay in view.
    QRect area = central_ ? central_->geometry() : QRect();
    // A missing central widget, or one under 40 pixels either way, is too small to slide over; the
    // whole window is used instead.
    if (area.width() < 40 || area.height() < 40)
        area = window_->rect();
    // The size is clamped between 80 and 90 percent of the area's span: for an area 1000 wide, a
    // size of 50 gives 80 and 950 gives 900. When 90 percent is under 80, both bounds equal that
    // value.
    const int most = std::max(1, isVertical(e.edge) ? area.width() * 9 / 10 : area.height() * 9 / 10);
    const int size = std::clamp(e.size, std::min(80, most), most);
    switch (e.edge) {
    case Qt::LeftDockWidgetArea: return QRect(area.left(), area.top(), size, area.height());
    // right() is left plus width minus 1, so the +1 makes the rectangle end on the area's last
    // column.
    case Qt::RightDockWidgetArea: return QRect(area.right() - size + 1, area.top(), size, area.height());
    case Qt::TopDockWidgetArea: return QRect(area.left(), area.top(), area.width(), size);
    default: return QRect(area.left(), area.bottom() - size + 1, area.width(), size);
    }
}

// The one-pixel strip of full on the tab's side, from which the slide starts and at which it ends.
QRect TAutoHide::collapsedRect(const Entry& e, const QRect& full) const
{
    switch (e.edge) {
    case Qt::LeftDockWidgetArea: return QRect(full.left(), full.top(), 1, full.height());
    case Qt::RightDockWidgetArea: return QRect(full.right(), full.top(), 1, full.height());
    case Qt::TopDockWidgetArea: return QRect(full.left(), full.top(), full.width(), 1);
    default: return QRect(full.left(), full.bottom(), full.width(), 1);
    }
}

void TAutoHide::activate(QDockWidget* dock)
{
    // When the activatePanel hook is set it decides what activation does; otherwise the panel
    // slides out.
    if (activatePanel)
        activatePanel(dock);
    else
        SlideOut(dock);
}

void TAutoHide::SlideOut(QDockWidget* dock)
{
    Entry* e = entryOf(dock);
    if (!e || !e->hidden || !e->popup)
        return;
    if (out_ != dock) {
        // The previous panel goes in without animation, and any running animation is stopped so it
        // cannot move a popup afterwards.
        if (out_)
            SlideIn(false);
        if (animation_)
            animation_->stop();
        // Another panel may still be on its way in.
        for (Entry* other : std::as_const(entries_))
            if (other != e && other->popup)
                other->popup->hide();
        out_ = dock;
        // Shown first at a collapsed rectangle; the full rectangle is measured again once it is on
        // screen.
        e->popup->setGeometry(collapsedRect(*e, fullRect(*e)));
        e->popup->show();
        e->popup->raise();
        // Showing it may let the window lay out the docks it had pending: measure after.
        const QRect full = fullRect(*e);
        e->popup->SetSlide(e->edge, full);
        e->popup->setGeometry(collapsedRect(*e, full));
        e->tab->setChecked(true);
        // A slideDuration of 0 or less jumps straight to full; the animation is a child of the
        // popup and deletes itself when it stops.
        if (slideDuration > 0) {
            auto* slide = new QPropertyAnimation(e->popup, "geometry", e->popup);
            slide->setDuration(slideDuration);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->setStartValue(e->popup->geometry());
            slide->setEndValue(full);
            animation_ = slide;
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            e->popup->setGeometry(full);
        }
    }
    // Runs on every call, so clicking the tab of a panel already out gives it the keyboard again.
    if (e->client)
        focusTarget(e->client)->setFocus(Qt::OtherFocusReason);
}

void TAutoHide::SlideIn(bool animated)
{
    if (!out_)
        return;
    Entry* e = entryOf(out_);
    // out_ is cleared first, so the finished handler and IsFullyOut already see the panel as in.
    out_ = nullptr;
    if (!e || !e->popup)
        return;
    if (e->tab)
        e->tab->setChecked(false);
    if (animation_)
        animation_->stop();
    TAutoHidePopup* popup = e->popup;
    // Without animation, or when the popup is not on screen, it is simply hidden.
    if (!animated || slideDuration <= 0 || !popup->isVisible()) {
        popup->hide();
        return;
    }
    auto* slide = new QPropertyAnimation(popup, "geometry", popup);
    slide->setDuration(slideDuration);
    slide->setEasingCurve(QEasingCurve::InCubic);
    slide->setStartValue(popup->geometry());
    slide->setEndValue(collapsedRect(*e, popup->geometry()));
    // At the end the popup is hidden only if it has not been slid out again in the meantime.
    connect(slide, &QAbstractAnimation::finished, popup, [this, popup] {
        if (!out_ || PopupOf(out_) != popup)
            popup->hide();
    });
    animation_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TAutoHide::IsFullyOut(QDockWidget* dock) const
{
    Entry* e = entryOf(dock);
    // True only when this panel is out, its popup visible, no animation running and its geometry
    // exactly the full rectangle of the current layout.
    return e && out_ == dock && e->popup && e->popup->isVisible() &&
           (!animation_ || animation_->state() != QAbstractAnimation::Running) &&
           e->popup->geometry() == fullRect(*e);
}

void TAutoHide::onFocusChanged(QWidget*, QWidget* now)
{
    // Only a move of the focus to another part of this window takes the panel back in: a
    // dialog or menu opened from the panel, or another application, leave it out.
    if (!out_ || !now || now->window() != window_)
        return;
    // Focus landing on the popup or anything inside it keeps the panel out.
    TAutoHidePopup* popup = PopupOf(out_);
    if (popup && (popup == now || popup->isAncestorOf(now)))
        return;
    SlideIn();
}

bool TAutoHide::eventFilter(QObject* watched, QEvent* event)
{
    // Asks nothing of the window: this also sees the events of its teardown.
    if (watched == window_ || watched == central_) {
        // A resize or move of the window or the source area stops any slide and sets the open
        // popup to its new full rectangle at once.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && out_)
            if (Entry* e = entryOf(out_)) {
                if (animation_)
                    animation_->stop();
                const QRect full = fullRect(*e);
                e->popup->SetSlide(e->edge, full);
                e->popup->setGeometry(full);
            }
        // Events are never consumed.
        return false;
    }
    // Shown by anything but the pin (a restored layout, the panel list of the window's menu):
    // the panel is docked again, with its contents.
    if (event->type() == QEvent::Show && !changing_)
        if (auto* dock = qobject_cast<QDockWidget*>(watched); dock && IsAutoHidden(dock))
            PinPanel(dock, false);
    return false;
}

QString TAutoHide::SaveState() const
{
    QStringList parts;
    // In the order of the tabs on each bar, so a restored bar reads the same.
    for (Qt::DockWidgetArea edge : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                    Qt::BottomDockWidgetArea}) {
        TAutoHideSideBar* bar = SideBar(edge);
        // The bar's actions are in tab order; each is matched to its entry through its tab widget.
        for (QAction* a : bar->actions())
            if (auto* tab = qobject_cast<TAutoHideTab*>(bar->widgetForAction(a)))
                for (Entry* e : entries_)
                    if (e->tab == tab)
                        parts << QStringLiteral("%1,%2,%3").arg(e->dock->objectName(), edgeName(e->edge)).arg(e->size);
    }
    return parts.join(u';');
}

void TAutoHide::RestoreState(const QString& state)
{
    struct Saved {
        QDockWidget* dock;
        Qt::DockWidgetArea edge;
        int size;
    };
    QList<Saved> saved;
    // Parts without exactly three fields, unknown panel names and unknown edges are skipped; a
    // size that is not a number becomes 0, others are clamped to 0..100000.
    for (const QString& part : state.split(u';', Qt::SkipEmptyParts)) {
        const QStringList f = part.split(u',');
        if (f.size() != 3)
            continue;
        QDockWidget* dock = nullptr;
        for (Entry* e : std::as_const(entries_))
            if (e->dock->objectName() == f[0].trimmed())
                dock = e->dock;
        bool ok = false;
        const int size = f[2].trimmed().toInt(&ok);
        const Qt::DockWidgetArea edge = edgeFromName(f[1].trimmed());
        if (dock && edge != Qt::NoDockWidgetArea)
            saved.append({dock, edge, ok ? std::clamp(size, 0, 100000) : 0});
    }
    // Any open panel goes in first, without animation.
    SlideIn(false);
    // Every panel the desktop does not hide stays as the restored layout left it.
    for (Entry* e : std::as_const(entries_)) {
        const bool keep = std::any_of(saved.begin(), saved.end(), [&](const Saved& s) {
            return s.dock == e->dock && s.edge == e->edge;
        });
        // A panel hidden now but not listed at that same edge is pinned without being shown.
        if (e->hidden && !keep)
            PinPanel(e->dock, false);
    }
    for (const Saved& s : saved) {
        Entry* e = entryOf(s.dock);
        // A panel already hidden at the saved edge keeps its tab and takes the saved size unless
        // it is 0; the others are auto-hidden, where a size of 0 lets AutoHidePanel measure one.
        if (e->hidden) {
            if (s.size > 0)
                e->size = s.size;
        } else {
            AutoHidePanel(s.dock, s.edge, s.size);
        }
    }
}
