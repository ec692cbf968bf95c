/*
 * Provides a custom caption bar for QDockWidget panels. The bar paints the title with the style's
 * dock title control, but only over the area left of its own pin, float and close buttons. The pin
 * runs the auto-hide action it is given, and PinIcon gives that action an icon drawn by pinPixmap
 * in two states. updateButtons keeps the float and close buttons in line with the dock's features
 * and floating state. The context menu offers the same commands, shown under the same conditions.
 */
#include "shell/DockTitleBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionDockWidget>
#include <QStylePainter>
#include <QToolButton>

namespace {
// Drawn rather than loaded: no icon theme has a pin under a name we could rely on.
QPixmap pinPixmap(bool lying, const QColor& colour, int size)
{
    // Draws on a 16-unit grid scaled to the requested size; size 32 scales by 2. For the lying
    // pin, translate(16,0) followed by rotate(90) maps (x,y) to (16-y,x), so the upright pin turns
    // a quarter clockwise in the same square. The needle tip (8,14.5) lands at (1.5,8).
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    p.scale(s, s);
    if (lying) {
        p.translate(16, 0);
        p.rotate(90);
    }
    p.setPen(QPen(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 1.5, 5, 6));       // the head
    p.drawLine(QPointF(3.5, 7.5), QPointF(12.5, 7.5)); // the collar
    p.drawLine(QPointF(8, 7.5), QPointF(8, 14.5));     // the needle
    return pixmap;
}

// NoFocus keeps a click on a caption button from taking focus away from the panel's contents.
QToolButton* titleButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(12, 12));
    b->setToolTip(text);
    b->setAccessibleName(text);
    return b;
}
} // namespace

// The colour is the default palette's WindowText at the time of the call. Off holds the upright
// pin and On the lying one, so a checkable action shows the lying pin while checked. Both 16 and
// 32 pixel sizes are added so high-density screens get a sharp image.
QIcon PinIcon()
{
    QIcon icon;
    const QColor colour = QPalette().color(QPalette::WindowText);
    for (int size : {16, 32}) {
        icon.addPixmap(pinPixmap(false, colour, size), QIcon::Normal, QIcon::Off);
        icon.addPixmap(pinPixmap(true, colour, size), QIcon::Normal, QIcon::On);
    }
    return icon;
}

TDockTitleBar::TDockTitleBar(QDockWidget* dock, QAction* autoHideAction, QAction* autoHideGroupAction)
    : QWidget(dock), dock_(dock), autoHide_(autoHideAction), autoHideGroup_(autoHideGroupAction)
{
    setObjectName(dock->objectName() + QStringLiteral("TitleBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 2, 1);
    layout->setSpacing(0);
    layout->addStretch(1);
    // The tooltip is the action text with '&' removed, e.g. "&Auto Hide" becomes "Auto Hide". The
    // button then triggers that action.
    PinButton = titleButton(this, QStringLiteral("PinButton"), autoHideAction->text().remove(u'&'));
    PinButton->setDefaultAction(autoHideAction);
    FloatButton = titleButton(this, QStringLiteral("FloatButton"), QStringLiteral("Float"));
    FloatButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton, nullptr, dock));
    CloseButton = titleButton(this, QStringLiteral("CloseButton"), QStringLiteral("Close"));
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, dock));
    layout->addWidget(PinButton);
    layout->addWidget(FloatButton);
    layout->addWidget(CloseButton);
    connect(FloatButton, &QToolButton::clicked, dock, [dock] { dock->setFloating(!dock->isFloating()); });
    connect(CloseButton, &QToolButton::clicked, dock, &QDockWidget::close);
    // Changes to the dock's features or floating state re-run updateButtons, so the buttons and
    // the Dock/Float tooltip stay current.
    connect(dock, &QDockWidget::featuresChanged, this, &TDockTitleBar::updateButtons);
    connect(dock, &QDockWidget::topLevelChanged, this, &TDockTitleBar::updateButtons);
    connect(dock, &QDockWidget::windowTitleChanged, this, [this] {
        setAccessibleName(dock_->windowTitle());
        update();
    });
    setAccessibleName(dock->windowTitle());
    updateButtons();
}

void TDockTitleBar::updateButtons()
{
    const QDockWidget::DockWidgetFeatures f = dock_->features();
    FloatButton->setVisible(f & QDockWidget::DockWidgetFloatable);
    CloseButton->setVisible(f & QDockWidget::DockWidgetClosable);
    FloatButton->setToolTip(dock_->isFloating() ? QStringLiteral("Dock") : QStringLiteral("Float"));
    FloatButton->setAccessibleName(FloatButton->toolTip());
}

QSize TDockTitleBar::sizeHint() const
{
    // Width is the title text plus three 18-pixel buttons plus 12; height is at least 18. For
    // example, a 60-pixel title with a 13-pixel font gives (126, 19).
    const int text = fontMetrics().height() + 6;
    return {fontMetrics().horizontalAdvance(dock_->windowTitle()) + 3 * 18 + 12, std::max(text, 18)};
}

QSize TDockTitleBar::minimumSizeHint() const
{
    // Leaves room for the three buttons plus 8 pixels, so the title may shrink to nothing.
    return {3 * 18 + 8, sizeHint().height()};
}

void TDockTitleBar::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionDockWidget opt;
    opt.initFrom(this);
    int buttons = 0;
    for (QToolButton* b : {PinButton, FloatButton, CloseButton})
        if (!b->isHidden())
            buttons += b->width();
    // The title rectangle stops before the visible buttons, plus 2 pixels. On a 200-pixel bar with
    // three 18-pixel buttons, the text gets 144 pixels.
    opt.rect = rect().adjusted(0, 0, -buttons - 2, 0);
    opt.title = dock_->windowTitle();
    opt.movable = dock_->features() & QDockWidget::DockWidgetMovable;
    // Floatable and closable are false so the style draws no buttons of its own behind the real
    // ones.
    opt.floatable = false;
    opt.closable = false;
    p.drawControl(QStyle::CE_DockWidgetTitle, opt);
}

void TDockTitleBar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.setAccessibleName(dock_->windowTitle());
    menu.addAction(autoHide_);
    // The group command appears only when the panel is docked inside a main window and at least
    // one other panel in its tab group is not hidden.
    if (auto* window = qobject_cast<QMainWindow*>(dock_->parentWidget()); autoHideGroup_ && window &&
                                                                         !dock_->isFloating())
        for (QDockWidget* other : window->tabifiedDockWidgets(dock_))
            if (!other->isHidden()) {
                menu.addAction(autoHideGroup_);
                break;
            }
    // Float and Close appear only when their buttons are shown, so the menu follows the dock's
    // features just as the bar does.
    if (!FloatButton->isHidden())
        menu.addAction(dock_->isFloating() ? QStringLiteral("Dock") : QStringLiteral("Float"), dock_,
                       [d = dock_] { d->setFloating(!d->isFloating()); });
    if (!CloseButton->isHidden())
        menu.addAction(QStringLiteral("Close"), dock_, &QDockWidget::close);
    menu.exec(event->globalPos());
    event->accept();
}
