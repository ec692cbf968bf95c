/*
 * Installs an event filter on the nearest dock panel above a window, and the filter closes the
 * window when the panel gets a close event. The filter is a child of the window and carries a
 * fixed object name, so repeated calls find it and install no second one.
 */
#include "ui/windows/PanelClose.h"

#include <QDockWidget>
#include <QEvent>
#include <QPointer>

namespace {

class TPanelCloseFilter : public QObject {
public:
    TPanelCloseFilter(QWidget* form, QDockWidget* panel) : QObject(form), form_(form), panel_(panel)
    {
        setObjectName(Name());
    }
    static QString Name() { return QStringLiteral("PanelCloseFilter"); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a real close: a panel hidden behind another tab gets no close event.
        if (watched == panel_ && event->type() == QEvent::Close && form_)
            form_->close();
        // Returns false, so the panel still handles its own close.
        return false;
    }

private:
    // QPointer turns null if the window or panel is destroyed first.
    QPointer<QWidget> form_;
    QPointer<QDockWidget> panel_;
};

}  // namespace

void CloseWithPanel(QWidget* form)
{
    // The search covers direct children only, which is where the filter is parented.
    if (!form || form->findChild<QObject*>(TPanelCloseFilter::Name(), Qt::FindDirectChildrenOnly))
        return;
    for (QWidget* w = form->parentWidget(); w; w = w->parentWidget()) {
        if (auto* panel = qobject_cast<QDockWidget*>(w)) {
            panel->installEventFilter(new TPanelCloseFilter(form, panel));
            return;
        }
    }
}
