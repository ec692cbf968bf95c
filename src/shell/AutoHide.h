#pragma once
// Auto-hidden tool panels. A panel the user unpins leaves the docking area (its place there is
// kept, hidden) and becomes a tab on a side bar at the window edge of the area it was docked
// in: vertical tabs on the left and right, horizontal ones at the top and bottom. Clicking or
// hovering the tab slides the panel's contents out over the source area and gives them the
// keyboard focus; when the focus goes elsewhere in the window the panel slides back. Pinning
// it again docks it where it was.

#include <QAbstractButton>
#include <QDockWidget>
#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <functional>

class QAction;
class QLabel;
class QMainWindow;
class QPropertyAnimation;
class QVBoxLayout;

// The strip along one window edge that holds the tabs of the panels hidden there.
class TAutoHideSideBar : public QToolBar {
    Q_OBJECT
public:
    TAutoHideSideBar(Qt::DockWidgetArea edge, QWidget* parent);
    Qt::DockWidgetArea Edge() const { return edge_; }

private:
    Qt::DockWidgetArea edge_;
};

// One auto-hidden panel's tab: its caption, turned on the vertical bars.
class TAutoHideTab : public QAbstractButton {
    Q_OBJECT
public:
    TAutoHideTab(QDockWidget* dock, QAction* autoHideAction, Qt::Orientation orientation, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // How long the pointer must rest on the tab before the panel slides out.
    static constexpr int HoverDelay = 350;

signals:
    void hovered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QDockWidget* dock_;
    QAction* autoHide_;
    Qt::Orientation orientation_;
    QTimer hover_;
};

// What slides out: a caption with the pin, and the panel's contents below it.
class TAutoHidePopup : public QFrame {
    Q_OBJECT
public:
    TAutoHidePopup(QDockWidget* dock, QAction* autoHideAction, QWidget* parent);
    QWidget* Inner() const { return inner_; }
    QVBoxLayout* ClientLayout() const { return clientLayout_; }
    QLabel* Caption() const { return caption_; }
    // The edge it slides from and the size it has when fully out.
    void SetSlide(Qt::DockWidgetArea edge, const QRect& full);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeInner();

    QWidget* inner_;
    QVBoxLayout* clientLayout_;
    QLabel* caption_;
    Qt::DockWidgetArea edge_ = Qt::LeftDockWidgetArea;
    QRect full_;
};

class TAutoHide : public QObject {
    Q_OBJECT
public:
    explicit TAutoHide(QMainWindow* window);
    ~TAutoHide() override;

    // Gives the panel its caption bar with the pin; the panel's widget must be set.
    void AddPanel(QDockWidget* dock);
    // "Auto Hide": checked while the panel is auto-hidden.
    QAction* AutoHideAction(QDockWidget* dock) const;

    // Unpins a docked panel; false when it floats or is not docked anywhere. A hidden panel
    // (a restored desktop) is taken as it is and goes to `edge`.
    bool AutoHidePanel(QDockWidget* dock, Qt::DockWidgetArea edge = Qt::NoDockWidgetArea, int size = 0);
    // Unpins the panel and every open panel of its tab group, each to a tab of its own.
    void AutoHideGroup(QDockWidget* dock);
    // Docks it again in the place it left; `show` false leaves it closed there.
    void PinPanel(QDockWidget* dock, bool show = true);
    bool IsAutoHidden(QDockWidget* dock) const;
    Qt::DockWidgetArea EdgeOf(QDockWidget* dock) const;

    void SlideOut(QDockWidget* dock);
    void SlideIn(bool animated = true);
    // The panel that is out or on its way out; none while every panel is in.
    QDockWidget* SlidOutPanel() const { return out_; }
    // True once the panel is fully out (the slide has finished).
    bool IsFullyOut(QDockWidget* dock) const;

    TAutoHideSideBar* SideBar(Qt::DockWidgetArea edge) const;
    TAutoHideTab* TabOf(QDockWidget* dock) const;
    TAutoHidePopup* PopupOf(QDockWidget* dock) const;

    // The widget that holds a panel's tool form, wherever it is now: in the panel, or in the
    // slid-out frame while the panel is auto-hidden.
    static QWidget* PanelClient(QDockWidget* dock);

    // Desktops: "name,edge,size" for each auto-hidden panel, joined by ";"; restoring pins
    // every panel the text does not name. Unknown names and bad fields are skipped.
    QString SaveState() const;
    void RestoreState(const QString& state);

    // What a click on a tab or a rest of the pointer on it does; by default the panel slides
    // out. The main window runs the panel's View command, which also makes a closed tool form
    // again.
    std::function<void(QDockWidget*)> activatePanel;
    int slideDuration = 160;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QDockWidget* dock = nullptr;
        QAction* action = nullptr;
        QPointer<QWidget> client;
        TAutoHideTab* tab = nullptr;
        TAutoHidePopup* popup = nullptr;
        Qt::DockWidgetArea edge = Qt::NoDockWidgetArea;
        int size = 0;
        bool hidden = false;
    };
    Entry* entryOf(QDockWidget* dock) const;
    QRect fullRect(const Entry& e) const;
    QRect collapsedRect(const Entry& e, const QRect& full) const;
    void activate(QDockWidget* dock);
    void onFocusChanged(QWidget* old, QWidget* now);
    void updateBars();

    QMainWindow* window_;
    QPointer<QWidget> central_;
    QHash<QDockWidget*, Entry*> entries_;
    QHash<int, TAutoHideSideBar*> bars_;
    QPointer<QDockWidget> out_;
    QPointer<QPropertyAnimation> animation_;
    bool changing_ = false;
};
