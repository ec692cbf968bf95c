#include "shell/frmOrvaler.h"

#include "shell/AboutBox.h"
#include "shell/MainCommands.h"
#include "shell/OptionsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* const kTitle = "Orvaler V1";
}

TfrmOrvaler::TfrmOrvaler(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmOrvaler"));
    setWindowIcon(QIcon(QStringLiteral(":/orvaler/app.png")));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    createActions();
    createDocks();
    createMenus();
    createToolBars();
    ApplyDefaultLayout();
    UpdateCaption(QString());
}

TfrmOrvaler::~TfrmOrvaler() = default;

void TfrmOrvaler::createActions()
{
    for (const TCommandDef& def : DebugCommandDefs()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        const QString hint = QString::fromUtf8(def.hint);
        a->setToolTip(hint.isEmpty() ? a->text().remove(u'&') : hint);
        a->setStatusTip(hint);
        a->setShortcut(def.shortcut);
        // Shortcuts work wherever the focus is inside the main window, docks included.
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setEnabled(def.startEnabled);
        a->setCheckable(def.checkable);
        addAction(a);
        actions_.insert(a->objectName(), a);
    }
    applyCommandIcons();

    connect(action("ExitAction"), &QAction::triggered, this, &QWidget::close);
    connect(action("HelpAction"), &QAction::triggered, this, &TfrmOrvaler::HelpActionExecute);
    connect(action("About"), &QAction::triggered, this, &TfrmOrvaler::AboutExecute);
    connect(action("EnvironmentOptions"), &QAction::triggered, this, &TfrmOrvaler::EnvironmentOptionsExecute);

    const std::pair<const char*, const char*> panelCommands[] = {
        {"RunningScripts", "RunningScriptsDockPanel"},
        {"CodeExplorerAction", "CodeExplorerPanel"},
        {"ViewBreakPoints", "BreakpointListDockPanel"},
        {"CallStack", "CallStackDockPanel"},
        {"CommandWindowAction", "CommandWindowDockPanel"},
        {"ViewWatches", "WatchListDockPanel"},
        {"LocalVariablesAction", "LocalVariablesDockPanel"},
    };
    for (auto [command, panel] : panelCommands) {
        const QString panelName = QString::fromLatin1(panel);
        connect(action(QString::fromLatin1(command)), &QAction::triggered, this,
                [this, panelName] { ShowDockPanel(dockPanel(panelName)); });
    }
}

void TfrmOrvaler::applyCommandIcons()
{
    // Standard style icons stand in for artwork of our own.
    const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
        {"Run", QStyle::SP_MediaPlay},
        {"StepOver", QStyle::SP_ArrowForward},
        {"StepInto", QStyle::SP_ArrowDown},
        {"StepOut", QStyle::SP_ArrowUp},
        {"RunToCursor", QStyle::SP_MediaSeekForward},
        {"Evaluate", QStyle::SP_FileDialogContentsView},
        {"CauseBreak", QStyle::SP_MediaPause},
        {"StopDebug", QStyle::SP_MediaStop},
        {"RunningScripts", QStyle::SP_ComputerIcon},
        {"CodeExplorerAction", QStyle::SP_FileDialogListView},
        {"ViewBreakPoints", QStyle::SP_DialogNoButton},
        {"CallStack", QStyle::SP_FileDialogDetailedView},
        {"CommandWindowAction", QStyle::SP_TitleBarMenuButton},
        {"ViewWatches", QStyle::SP_FileDialogInfoView},
        {"LocalVariablesAction", QStyle::SP_DirIcon},
        {"HelpAction", QStyle::SP_DialogHelpButton},
        {"ExitAction", QStyle::SP_DialogCloseButton},
    };
    for (auto [name, pixmap] : icons)
        action(QString::fromLatin1(name))->setIcon(style()->standardIcon(pixmap));
}

QDockWidget* TfrmOrvaler::addToolPanel(const QString& objectName, const QString& title)
{
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    auto* holder = new QWidget(dock);
    holder->setObjectName(objectName + QStringLiteral("Client"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    dock->setWidget(holder);
    docks_.insert(objectName, dock);
    return dock;
}

void TfrmOrvaler::createDocks()
{
    // The source area cannot float or take other panels: it is the window's centre.
    sourceDockPanel_ = new QWidget(this);
    sourceDockPanel_->setObjectName(QStringLiteral("SourceDockPanel"));
    sourceDockPanel_->setAutoFillBackground(true);
    sourceDockPanel_->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(sourceDockPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    APPIconImage = new QLabel(sourceDockPanel_);
    APPIconImage->setObjectName(QStringLiteral("APPIconImage"));
    APPIconImage->setPixmap(QIcon(QStringLiteral(":/orvaler/app.png")).pixmap(48, 48));
    APPIconImage->hide();
    setCentralWidget(sourceDockPanel_);

    addToolPanel(QStringLiteral("RunningScriptsDockPanel"), QStringLiteral("Running Scripts"));
    addToolPanel(QStringLiteral("CodeExplorerPanel"), QStringLiteral("Code Explorer"));
    addToolPanel(QStringLiteral("LocalVariablesDockPanel"), QStringLiteral("Local Variables"));
    addToolPanel(QStringLiteral("WatchListDockPanel"), QStringLiteral("Watch List"));
    addToolPanel(QStringLiteral("CallStackDockPanel"), QStringLiteral("Call Stack"));
    addToolPanel(QStringLiteral("CommandWindowDockPanel"), QStringLiteral("Command Window"));
    addToolPanel(QStringLiteral("BreakpointListDockPanel"), QStringLiteral("Breakpoints List"));
}

void TfrmOrvaler::ApplyDefaultLayout()
{
    auto d = [this](const char* n) { return dockPanel(QString::fromLatin1(n)); };
    for (QDockWidget* dock : docks_) {
        dock->setFloating(false);
        dock->show();
    }
    addDockWidget(Qt::RightDockWidgetArea, d("RunningScriptsDockPanel"));
    tabifyDockWidget(d("RunningScriptsDockPanel"), d("CodeExplorerPanel"));
    // Split before tabifying: a dock that is already tabbed takes the second one as a tab.
    addDockWidget(Qt::BottomDockWidgetArea, d("LocalVariablesDockPanel"));
    splitDockWidget(d("LocalVariablesDockPanel"), d("CallStackDockPanel"), Qt::Horizontal);
    tabifyDockWidget(d("LocalVariablesDockPanel"), d("WatchListDockPanel"));
    tabifyDockWidget(d("CallStackDockPanel"), d("CommandWindowDockPanel"));
    tabifyDockWidget(d("CallStackDockPanel"), d("BreakpointListDockPanel"));
    d("RunningScriptsDockPanel")->raise();
    d("LocalVariablesDockPanel")->raise();
    d("CallStackDockPanel")->raise();

    // Client area 792 by 562, top row 320 high, right column 201 wide, bottom split 436/356.
    resize(792, 562 + (menuBar() ? menuBar()->sizeHint().height() : 0) + 60);
    resizeDocks({d("RunningScriptsDockPanel")}, {201}, Qt::Horizontal);
    resizeDocks({d("LocalVariablesDockPanel")}, {166}, Qt::Vertical);
    resizeDocks({d("LocalVariablesDockPanel"), d("CallStackDockPanel")}, {436, 356}, Qt::Horizontal);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TfrmOrvaler::createMenus()
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(a("ExitAction"));

    QMenu* debug = bar->addMenu(QStringLiteral("&Debug"));
    debug->setObjectName(QStringLiteral("DebugMenu"));
    debug->addAction(a("AutoBreak"));
    debug->addSeparator();
    debug->addAction(a("Run"));
    debug->addAction(a("CauseBreak"));
    debug->addAction(a("StepOver"));
    // The menu carries StepInto under a caption of its own.
    auto* stepIntoItem = debug->addAction(QStringLiteral("&Step Into"));
    stepIntoItem->setObjectName(QStringLiteral("StepIntoMenuItem"));
    auto syncProxy = [](QAction* proxy, QAction* target) {
        auto sync = [proxy, target] {
            proxy->setEnabled(target->isEnabled());
            proxy->setShortcut(target->shortcut());
            proxy->setToolTip(target->toolTip());
        };
        sync();
        QObject::connect(target, &QAction::changed, proxy, sync);
        QObject::connect(proxy, &QAction::triggered, target, &QAction::trigger);
    };
    stepIntoItem->setShortcutContext(Qt::WidgetShortcut); // the command itself owns the key
    syncProxy(stepIntoItem, a("StepInto"));
    debug->addAction(a("StepOut"));
    debug->addAction(a("RunToCursor"));
    debug->addAction(a("ShowExecutionPoint"));
    debug->addAction(a("StopDebug"));
    debug->addAction(a("AddSourceWatch"));
    debug->addAction(a("AddSourceBreakPoint"));
    debug->addSeparator();
    QMenu* windows = debug->addMenu(QStringLiteral("Debug Windows"));
    for (const char* n : {"RunningScripts", "CodeExplorerAction", "ViewBreakPoints", "CallStack",
                          "ViewWatches", "LocalVariablesAction", "CommandWindowAction"})
        windows->addAction(a(n));
    auto* evaluateItem = debug->addAction(QStringLiteral("E&valuate/Modify"));
    evaluateItem->setObjectName(QStringLiteral("EvaluateMenuItem"));
    evaluateItem->setShortcutContext(Qt::WidgetShortcut);
    syncProxy(evaluateItem, a("Evaluate"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("SearchMenu"));
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("OptionsMenu"));
    options->addAction(a("EnvironmentOptions"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(a("HelpAction"));
    help->addSeparator();
    help->addAction(a("About"));
}

void TfrmOrvaler::createToolBars()
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    addToolBarBreak();
    QToolBar* debug = addToolBar(QStringLiteral("Debug"));
    debug->setObjectName(QStringLiteral("DebugBar"));
    debug->addAction(a("CauseBreak"));
    debug->addAction(a("StopDebug"));
    debug->addSeparator();
    for (const char* n : {"Run", "StepOver", "StepInto", "StepOut"})
        debug->addAction(a(n));
    debug->addSeparator();
    debug->addAction(a("RunToCursor"));
    debug->addSeparator();
    debug->addAction(a("Evaluate"));

    QToolBar* windows = addToolBar(QStringLiteral("Debug Window"));
    windows->setObjectName(QStringLiteral("DebugWindowBar"));
    for (const char* n : {"RunningScripts", "CodeExplorerAction", "ViewBreakPoints", "LocalVariablesAction",
                          "ViewWatches", "CallStack", "CommandWindowAction"})
        windows->addAction(a(n));
}

void TfrmOrvaler::SetRunCommandsEnabled(bool enabled)
{
    for (const char* n : {"Run", "StepOver", "StepOut", "StepInto", "RunToCursor", "Evaluate", "ShowExecutionPoint"})
        action(QString::fromLatin1(n))->setEnabled(enabled);
}

void TfrmOrvaler::SetAttachedCommandsEnabled(bool enabled)
{
    for (const char* n : {"CauseBreak", "StopDebug", "AddSourceBreakPoint", "AddSourceWatch"})
        action(QString::fromLatin1(n))->setEnabled(enabled);
    action(QStringLiteral("AutoBreak"))->setEnabled(!enabled);
}

bool TfrmOrvaler::autoBreakChecked() const
{
    return action(QStringLiteral("AutoBreak"))->isChecked();
}

void TfrmOrvaler::UpdateCaption(const QString& name)
{
    setWindowTitle(name.isEmpty() ? QString::fromLatin1(kTitle)
                                  : QStringLiteral("%1 - %2").arg(QString::fromLatin1(kTitle), name));
}

void TfrmOrvaler::ShowDockPanel(QDockWidget* panel)
{
    if (!panel)
        return;
    if (panel->isHidden())
        panel->show();
    panel->raise();
    if (QWidget* w = panel->widget())
        w->setFocus();
}

void TfrmOrvaler::SetFormParentControl(QWidget* form, QWidget* panel)
{
    if (!form || !panel)
        return;
    QWidget* target = panel;
    if (auto* dock = qobject_cast<QDockWidget*>(panel))
        target = dock->widget();
    form->setParent(target, Qt::Widget);
    if (QLayout* layout = target->layout())
        layout->addWidget(form);
    form->show();
}

void TfrmOrvaler::HelpActionExecute()
{
    // The help file sits beside the program; a missing file is not reported.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/OrvalerV1.chm");
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TfrmOrvaler::AboutExecute()
{
    TAboutBox box(this);
    box.setIcon(APPIconImage->pixmap(Qt::ReturnByValue));
    box.exec();
}

void TfrmOrvaler::EnvironmentOptionsExecute()
{
    ShowOptionsDialog(this);
}

void TfrmOrvaler::closeEvent(QCloseEvent* event)
{
    event->accept();
}
