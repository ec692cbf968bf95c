/*
 * Free functions keep named desktops in the per-user registry: SaveDesktop writes the dock layout,
 * tool bar visibility and window placement into subkeys made by desktopPath, and LoadDesktop reads
 * them back in two guarded phases. TDesktops connects these functions to the main window. It adds
 * entries to the View menu and a DeskTop tool bar, and keeps one checkable action per stored
 * desktop in an action group it rebuilds after each save or delete. Loading through the commands
 * goes via LoadDesktopKeepEditor, which detaches the current editor around LoadDesktop and then
 * reshows hidden panel contents. TDeleteDesktopDlg and TWaitOperationForm are the small windows
 * those commands open.
 */
#include "shell/Desktops.h"

#include "shell/AutoHide.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmSelectScript.h"
#include "util/registry.h"
#include "util/trace.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Builds "<Desktops key>\<name>\<sub>". For example, name "Debug" with sub "bar" gives
// DesktopsKeyPath() + "\Debug\bar". A backslash inside the name would add another key level, which
// is why IsValidDesktopName refuses such names before saving.
QString desktopPath(const QString& name, const char* sub)
{
    return DesktopsKeyPath() + QLatin1Char('\\') + name + QLatin1Char('\\') + QLatin1String(sub);
}

// Matching ignores case, so "WSMAXIMIZED" also maximizes. "wsNormal" is not tested and falls
// through to the normal state.
Qt::WindowState stateFromName(const QString& name)
{
    if (name.compare(QLatin1String("wsMaximized"), Qt::CaseInsensitive) == 0)
        return Qt::WindowMaximized;
    if (name.compare(QLatin1String("wsMinimized"), Qt::CaseInsensitive) == 0)
        return Qt::WindowMinimized;
    // An unknown name restores the normal state rather than leaving a stale one.
    return Qt::WindowNoState;
}

// Minimized is tested first, so a window flagged both minimized and maximized is stored as
// wsMinimized. Full screen is stored as wsMaximized, so it comes back maximized rather than full
// screen.
QString stateName(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return QStringLiteral("wsMinimized");
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return QStringLiteral("wsMaximized");
    return QStringLiteral("wsNormal");
}

// Reduces the window's flag set to the same three states stateFromName yields, so LoadDesktop can
// compare the wanted state with the current one directly.
Qt::WindowState currentState(const QWidget* w)
{
    const Qt::WindowStates s = w->windowState();
    if (s & Qt::WindowMinimized)
        return Qt::WindowMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

// Only named bars that have a stored value are changed. Bars that did not exist when the desktop
// was saved keep their current visibility. Auto-hide side bars are skipped, as SaveDesktop skips
// them. Without a "bar" subkey nothing changes.
void loadBars(const QString& name, QMainWindow* window)
{
    const TRegistryKey bar = TRegistryKey::openRead(RegHive::CurrentUser, desktopPath(name, "bar"));
    if (!bar.exists())
        return;
    for (QToolBar* toolBar : window->findChildren<QToolBar*>())
        if (!toolBar->objectName().isEmpty() && !qobject_cast<TAutoHideSideBar*>(toolBar) &&
            bar.valueExists(toolBar->objectName()))
            toolBar->setVisible(bar.readInteger(toolBar->objectName()) != 0);
}
} // namespace

// Every desktop key, including the "current_desktop" value, lives below this path.
QString DesktopsKeyPath()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Desktops");
}

QStringList ListDesktops()
{
    // Each subkey name is a desktop name, listed in the order TRegistry returns them.
    return TRegistry::subKeyNames(RegHive::CurrentUser, DesktopsKeyPath());
}

QString GetCurrentDesktop()
{
    // This value is written by LoadDesktop. InitDesktops treats an empty result as no desktop.
    return TRegistry::readString(RegHive::CurrentUser, DesktopsKeyPath(), QStringLiteral("current_desktop"));
}

// For example, "  " and "a\b" are refused and "Debug" is accepted.
bool IsValidDesktopName(const QString& name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('\\'));
}

// Works in two phases, each with its own try block, so a failure while reading the layout still
// lets the window placement load. An empty or blank name, or a null window, does nothing.
void LoadDesktop(const QString& name, QMainWindow* window)
{
    if (name.trimmed().isEmpty() || !window)
        return;
    try {
        const TRegistryKey docking = TRegistryKey::openRead(RegHive::CurrentUser, desktopPath(name, "docking"));
        if (docking.valueExists(QStringLiteral("State"))) {
            // The layout is stored as base64 text. A failed restoreState is only traced; the
            // auto-hide state is still applied. Both are read only when the "State" value exists.
            const QByteArray state = QByteArray::fromBase64(docking.readString(QStringLiteral("State")).toLatin1());
            if (!window->restoreState(state))
                TraceFailure(QStringLiteral("LoadDesktop: the dock layout of \"%1\" was not restored").arg(name));
            // Desktops stored before panels could auto-hide have no such value: all are pinned.
            if (auto* autoHide = window->findChild<TAutoHide*>())
                autoHide->RestoreState(docking.readString(QStringLiteral("AutoHide")));
        }
        // Runs after restoreState, so the stored per-bar visibility overrides whatever the layout
        // brought.
        loadBars(name, window);
        // The name is recorded only when the Desktops key already exists, so loading alone does
        // not create that key.
        const TRegistryKey desktops = TRegistryKey::openRead(RegHive::CurrentUser, DesktopsKeyPath());
        if (desktops.exists())
            TRegistryKey::openWrite(RegHive::CurrentUser, DesktopsKeyPath())
                .writeString(QStringLiteral("current_desktop"), name);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("LoadDesktop"), e);
    }

    // With no MainForm subkey, the window keeps its state, size and position.
    const TRegistryKey form = TRegistryKey::openRead(RegHive::CurrentUser, desktopPath(name, "MainForm"));
    if (!form.exists())
        return;
    // Painting is off while the state, size and position change. It is switched back on after the
    // try block, so an exception cannot leave the window frozen.
    window->setUpdatesEnabled(false);
    try {
        // A missing WindowState value means the normal state.
        const Qt::WindowState wanted = form.valueExists(QStringLiteral("WindowState"))
                                           ? stateFromName(form.readString(QStringLiteral("WindowState")))
                                           : Qt::WindowNoState;
        if (wanted != currentState(window))
            window->setWindowState(wanted);
        const bool hasLeft = form.valueExists(QStringLiteral("left"));
        // Size and position are applied only when the window ended up in the normal state.
        // Negative coordinates are raised to 0 (a stored left of -8 loads at 0), and width and
        // height are at least 1.
        if (currentState(window) == Qt::WindowNoState) {
            int left = 0;
            int top = 0;
            if (hasLeft)
                left = std::max(0, form.readInteger(QStringLiteral("left")));
            if (form.valueExists(QStringLiteral("top")))
                top = std::max(0, form.readInteger(QStringLiteral("top")));
            // Both are always written together; a key missing one keeps the current size.
            const int width = form.readInteger(QStringLiteral("width"), window->width());
            const int height = form.readInteger(QStringLiteral("Height"), window->height());
            window->resize(std::max(1, width), std::max(1, height));
            window->move(left, top);
        }
        // With no stored "left", the frame is centred on the window's screen, or on the primary
        // screen. For example, with an available area centred at (960,520) and an 800x600 frame,
        // the window moves to (560,220). This also runs when the window is maximized.
        if (!hasLeft)
            if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
                QRect r = window->frameGeometry();
                r.moveCenter(screen->availableGeometry().center());
                window->move(r.topLeft());
            }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("LoadDesktop MainForm"), e);
    }
    window->setUpdatesEnabled(true);
    // Forces an immediate paint, since updates were off during the changes.
    window->repaint();
}

// Returns false for an invalid name, a null window or any std::exception from the registry.
// Returns true once the docking, bar and MainForm subkeys are all written. Existing values of the
// same desktop are overwritten.
bool SaveDesktop(const QString& name, QMainWindow* window)
{
    if (!IsValidDesktopName(name) || !window)
        return false;
    try {
        const TRegistryKey docking = TRegistryKey::openWrite(RegHive::CurrentUser, desktopPath(name, "docking"));
        docking.writeString(QStringLiteral("State"), QString::fromLatin1(window->saveState().toBase64()));
        if (auto* autoHide = window->findChild<TAutoHide*>())
            docking.writeString(QStringLiteral("AutoHide"), autoHide->SaveState());
        const TRegistryKey bar = TRegistryKey::openWrite(RegHive::CurrentUser, desktopPath(name, "bar"));
        // The side bars show and hide with their tabs; they are no user's choice.
        for (QToolBar* toolBar : window->findChildren<QToolBar*>())
            if (!toolBar->objectName().isEmpty() && !qobject_cast<TAutoHideSideBar*>(toolBar))
                bar.writeInteger(toolBar->objectName(), toolBar->isHidden() ? 0 : 1);
        const TRegistryKey form = TRegistryKey::openWrite(RegHive::CurrentUser, desktopPath(name, "MainForm"));
        // These are the top-level window's position and current size, stored whatever its state.
        form.writeInteger(QStringLiteral("left"), window->x());
        form.writeInteger(QStringLiteral("top"), window->y());
        form.writeInteger(QStringLiteral("width"), window->width());
        form.writeInteger(QStringLiteral("height"), window->height());
        // Combined flags are reduced by stateName; "wsNormal" is what stateFromName turns into the
        // normal state.
        form.writeString(QStringLiteral("WindowState"), stateName(window->windowState()));
        return true;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("SaveDesktop"), e);
        return false;
    }
}

// Only an empty name is refused here. The result is false when the Desktops key is missing;
// otherwise it is whatever deleteKey reports. "current_desktop" is left as it is even when it
// names the deleted desktop.
bool DeleteDesktop(const QString& name)
{
    if (name.isEmpty())
        return false;
    const TRegistryKey desktops = TRegistryKey::openRead(RegHive::CurrentUser, DesktopsKeyPath());
    if (!desktops.exists())
        return false;
    return TRegistry::deleteKey(RegHive::CurrentUser, DesktopsKeyPath() + QLatin1Char('\\') + name);
}

// ---------------------------------------------------------------------------------------

TDeleteDesktopDlg::TDeleteDesktopDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DeleteDesktopDlg"));
    setWindowTitle(QStringLiteral("Delete Saved Desktop"));
    setAccessibleName(windowTitle());
    // The dialog has a fixed 341x214 size and is centred on the primary screen rather than on its
    // parent.
    setFixedSize(341, 214);
    auto* layout = new QVBoxLayout(this);
    DesktopListBox = new QListWidget(this);
    DesktopListBox->setObjectName(QStringLiteral("DesktopListBox"));
    DesktopListBox->setAccessibleName(QStringLiteral("Desktops"));
    // MultiSelection lets each click toggle an entry, so several desktops can be deleted at once
    // without modifier keys.
    DesktopListBox->setSelectionMode(QAbstractItemView::MultiSelection);
    DesktopListBox->addItems(ListDesktops());
    layout->addWidget(DesktopListBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    DeleteBtn = new QPushButton(QStringLiteral("Delete"), this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(DeleteBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(DeleteBtn, &QPushButton::clicked, this, &TDeleteDesktopDlg::DeleteBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

// Deleted is set for each selected row whatever DeleteDesktop returns. It is the flag
// DeleteDeskTopExecute checks. With nothing selected it stays false, but the dialog is still
// accepted.
void TDeleteDesktopDlg::DeleteBtnClick()
{
    for (int i = 0; i < DesktopListBox->count(); ++i)
        if (DesktopListBox->item(i)->isSelected()) {
            DeleteDesktop(DesktopListBox->item(i)->text());
            Deleted = true;
        }
    // Rows are removed from the end backwards, so takeItem never shifts the index of a row not yet
    // visited.
    for (int i = DesktopListBox->count() - 1; i >= 0; --i)
        if (DesktopListBox->item(i)->isSelected())
            delete DesktopListBox->takeItem(i);
    accept();
}

// A frameless top-level window that deletes itself when closed. HideWaitForm deletes it directly,
// and the QPointer in TDesktops becomes null either way.
TWaitOperationForm::TWaitOperationForm(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("WaitOperationForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(215, 51);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QLabel(QStringLiteral("In operation, please wait..."), this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Panel);
    layout->addWidget(panel);
    setAccessibleName(panel->text());
    // The form is centred on the owner's frame. Without an owner it stays where the window system
    // puts it.
    if (owner) {
        QRect r(QPoint(), size());
        r.moveCenter(owner->frameGeometry().center());
        move(r.topLeft());
    }
}

// ---------------------------------------------------------------------------------------

TDesktops::TDesktops(TfrmOrvaler* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("Desktops"));
    SaveDeskTopAction = new QAction(QStringLiteral("Save Desktop..."), window);
    SaveDeskTopAction->setObjectName(QStringLiteral("SaveDeskTopAction"));
    DeleteDeskTopAction = new QAction(QStringLiteral("Delete Desktop..."), window);
    DeleteDeskTopAction->setObjectName(QStringLiteral("DeleteDeskTopAction"));
    connect(SaveDeskTopAction, &QAction::triggered, this, &TDesktops::SaveDeskTopExecute);
    connect(DeleteDeskTopAction, &QAction::triggered, this, &TDesktops::DeleteDeskTopExecute);

    // ExclusiveOptional keeps at most one desktop checked but also allows none, which SelectName
    // relies on when a name is not in the list.
    group_ = new QActionGroup(this);
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    DeskTopsMenu = new QMenu(QStringLiteral("DeskTops"), window);
    DeskTopsMenu->setObjectName(QStringLiteral("DeskTopsMenu"));

    // The menu entries are added only when the menu bar holds a menu named "ViewMenu". The tool
    // bar is built either way.
    if (auto* view = window->menuBar()->findChild<QMenu*>(QStringLiteral("ViewMenu"))) {
        view->addSeparator();
        view->addMenu(DeskTopsMenu);
        view->addAction(SaveDeskTopAction);
        view->addAction(DeleteDeskTopAction);
    }

    DeskTopBar = new QToolBar(QStringLiteral("DeskTop"), window);
    DeskTopBar->setObjectName(QStringLiteral("DeskTopBar"));
    // The bar shares the first row with the address bar, ahead of the debugging bars.
    if (auto* second = window->findChild<QToolBar*>(QStringLiteral("DebugBar"))) {
        window->removeToolBarBreak(second);
        window->insertToolBar(second, DeskTopBar);
        window->insertToolBarBreak(second);
    } else {
        window->addToolBar(DeskTopBar);
    }
    DeskTopsListItem = new QToolButton(DeskTopBar);
    DeskTopsListItem->setObjectName(QStringLiteral("DeskTopsListItem"));
    DeskTopsListItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DeskTopsListItem->setPopupMode(QToolButton::InstantPopup);
    DeskTopsListItem->setMenu(DeskTopsMenu);
    DeskTopsListItem->setToolTip(QStringLiteral("Desktop speed setting"));
    DeskTopsListItem->setStatusTip(DeskTopsListItem->toolTip());
    DeskTopBar->addWidget(DeskTopsListItem);
    DeskTopBar->addAction(SaveDeskTopAction);

    // The default prompt fills name and returns the dialog's ok flag. The name is used only when
    // ok is true.
    askDesktopName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(window_, QStringLiteral("Save DeskTop"), QStringLiteral("Save current desktop as ..."),
                                     QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    execDeleteDialog = [](TDeleteDesktopDlg& dialog) { dialog.exec(); };
    // This needs DeskTopsListItem, created above; it shows "<Desktop>" until a desktop is loaded.
    UpdateDesktopCaption(QString());
}

// Deletes every earlier action, then adds one checkable action per stored name. The name goes into
// data() and is captured by value for ChooseDesktop. The check state is lost, so callers run
// SelectName afterwards.
void TDesktops::FillList()
{
    for (QAction* a : group_->actions()) {
        group_->removeAction(a);
        delete a;
    }
    for (const QString& name : ListDesktops()) {
        QAction* a = DeskTopsMenu->addAction(name);
        a->setCheckable(true);
        a->setData(name);
        group_->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { ChooseDesktop(name); });
    }
}

// Unchecks everything first, then checks the first action whose name matches ignoring case:
// "debug" checks "Debug". With no match, none stays checked.
void TDesktops::SelectName(const QString& name)
{
    for (QAction* a : group_->actions())
        a->setChecked(false);
    for (QAction* a : group_->actions())
        if (a->data().toString().compare(name, Qt::CaseInsensitive) == 0) {
            a->setChecked(true);
            break;
        }
}

QStringList TDesktops::ListedNames() const
{
    QStringList names;
    for (QAction* a : group_->actions())
        names << a->data().toString();
    return names;
}

QString TDesktops::SelectedName() const
{
    QAction* a = group_->checkedAction();
    return a ? a->data().toString() : QString();
}

QString TDesktops::Caption() const
{
    return caption_;
}

// An empty current desktop, or one named "default" in any case, is not loaded. Its caption is
// still set, e.g. "<default>" or "<Desktop>".
void TDesktops::InitDesktops()
{
    FillList();
    const QString current = GetCurrentDesktop();
    if (!current.isEmpty() && current.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0) {
        LoadDesktopKeepEditor(current);
        SelectName(current);
    }
    UpdateDesktopCaption(current);
}

// The editor is held in a QPointer, so if it is destroyed during the load, SetCurrentEditor
// receives null instead of a dangling pointer.
void TDesktops::LoadDesktopKeepEditor(const QString& name)
{
    QPointer<TSyntaxMemo> editor = window_->CurrentEditor;
    window_->SetCurrentEditor(nullptr);
    LoadDesktop(name, window_);
    // A tool window the user closed before the desktop was saved leaves an empty panel that
    // the layout may show again; make each missing window anew.
    if (window_->SelectScriptForm) {
        // These getters run only while SelectScriptForm exists.
        window_->GetCallStackForm();
        window_->GetCommandWindowForm();
        window_->CreateBreakPointAndExplorerForms();
    }
    // Every panel visible within the window that has content gets its hidden direct children
    // shown; child windows are left alone.
    for (QDockWidget* dock : window_->findChildren<QDockWidget*>())
        if (dock->isVisibleTo(window_) && dock->widget())
            for (QWidget* form : dock->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (form->isHidden() && !form->isWindow())
                    form->show();
    window_->SetCurrentEditor(editor);
}

// "Debug" gives "<Debug>" and a blank name gives "<Desktop>". The name itself is not trimmed, so "
// x " gives "< x >".
void TDesktops::UpdateDesktopCaption(const QString& name)
{
    caption_ = name.trimmed().isEmpty() ? QStringLiteral("<Desktop>") : QStringLiteral("<%1>").arg(name);
    DeskTopsListItem->setText(caption_);
    DeskTopsListItem->setAccessibleName(caption_);
}

void TDesktops::ChooseDesktop(const QString& name)
{
    LoadDesktopKeepEditor(name);
    UpdateDesktopCaption(name);
    SelectName(name);
}

// Shows nothing unless the main window is visible. processEvents excludes user input, so the form
// can paint before the blocking save without letting clicks run other commands.
void TDesktops::ShowWaitForm()
{
    if (!window_->isVisible())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WaitForm = new TWaitOperationForm(window_);
    WaitForm->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDesktops::HideWaitForm()
{
    if (!window_->isVisible())
        return;
    // Deleting a null pointer is a no-op, so a form that already closed itself is harmless. The
    // cursor pop matches the push in ShowWaitForm under the same visibility test.
    delete WaitForm.data();
    QApplication::restoreOverrideCursor();
}

void TDesktops::SaveDeskTopExecute()
{
    QString name;
    if (!askDesktopName(name))
        return;
    if (name.contains(QLatin1Char('\\'))) {
        // The registry would file it as nested keys and list it under another name.
        window_->showErrorBox(QStringLiteral("A desktop name cannot contain \"\\\"."));
        return;
    }
    ShowWaitForm();
    // The result of SaveDesktop is not checked. The list is rebuilt from the registry either way,
    // so a refused name just has no entry to check.
    SaveDesktop(name, window_);
    HideWaitForm();
    FillList();
    SelectName(name);
    UpdateDesktopCaption(name);
}

// The dialog lives on the stack and runs through execDeleteDialog. If anything was deleted, the
// first remaining desktop is checked, loaded and captioned. With none left, the caption goes back
// to "<Desktop>".
void TDesktops::DeleteDeskTopExecute()
{
    TDeleteDesktopDlg dialog(window_);
    execDeleteDialog(dialog);
    if (!dialog.Deleted)
        return;
    FillList();
    const QStringList names = ListedNames();
    if (names.isEmpty()) {
        UpdateDesktopCaption(QString());
        return;
    }
    SelectName(names.first());
    LoadDesktopKeepEditor(names.first());
    UpdateDesktopCaption(names.first());
}
