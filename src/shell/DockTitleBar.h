#pragma once
// The caption bar of a tool panel: its title, and buttons to auto-hide (the pin), float and
// close it; a right click offers the same three. Mouse presses the bar does not use go on to
// the panel, so dragging and double-clicking behave as on any dock caption.

#include <QWidget>

class QAction;
class QDockWidget;
class QToolButton;

// The pin of a panel: upright while the panel is docked, lying down while it is auto-hidden
// (the checked state of the command).
QIcon PinIcon();

class TDockTitleBar : public QWidget {
    Q_OBJECT
public:
    // `autoHideGroupAction`, when given, is offered in the menu while the panel shares a tab group.
    TDockTitleBar(QDockWidget* dock, QAction* autoHideAction, QAction* autoHideGroupAction = nullptr);

    QToolButton* PinButton = nullptr;
    QToolButton* FloatButton = nullptr;
    QToolButton* CloseButton = nullptr;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void updateButtons();

    QDockWidget* dock_;
    QAction* autoHide_;
    QAction* autoHideGroup_;
};
