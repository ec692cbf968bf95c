/*
 * Builds the File commands of the debugger's main window as QActions and decides how an opened
 * name is run: .mjs and .cjs files go to Node.js, .html and .htm files and URLs go to a web
 * browser, and other files go to the console script host, shown in the Output panel, a terminal or
 * detached. Browser and Node launches go through CdpRegistry, and a 100 ms timer watches each
 * debugged launch until it attaches, fails or runs out of time. SourceManager->LaunchPending is
 * set before a launch, and the paths that know no debuggable start will follow clear it again. The
 * recent-file list is comma-joined text read from the registry and written back to it; it feeds
 * both the Reopen submenu and the address box. Dialogs, message boxes and the browser start are
 * called through replaceable function members, and a 150 ms timer keeps the commands' enabled
 * state current.
 */
#include "shell/OpenAndRun.h"

#include "engine/CustomUnit.h"
#include "model/SourceManager.h"
#include "platform/cdp/cdpbrowser.h"
#include "platform/cdp/cdpregistry.h"
#include "platform/protocol/handshake.h"
#include "shell/EditorCommands.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/editorprinter.h"
#include "ui/editor/rtfexport.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/windows/frmOutput.h"
#include "util/host_settings.h"
#include "util/registry.h"
#include "util/trace.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// AddToMRU trims the list to this many entries after inserting, so adding a 16th name drops the
// oldest one.
const int kMaxRecent = 15;

// Registry key that holds both the MRU text and the RunInTerminal flag.
QString optionsKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options");
}

// SkipEmptyParts turns "a,,b" into two entries and empty text into an empty list; an empty list
// leaves the Reopen submenu disabled.
QStringList splitMRU(const QString& text)
{
    return text.split(u',', Qt::SkipEmptyParts);
}

// Base folder for relative file names and for the script host's path.
QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Opens the address box's list when it gets the focus, as the box promises.
class DropDownOnFocus : public QObject {
public:
    using QObject::QObject;
    // Installed on both the box and its line edit, and parented to the box, so it goes away with
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // Focus usually lands on the line edit, so the box is found as its parent widget.
            if (!combo)
                if (auto* edit = qobject_cast<QLineEdit*>(watched))
                    combo = qobject_cast<QComboBox*>(edit->parentWidget());
            // Empty or hidden boxes get no list. The popup is deferred to the next turn of the
            // event loop so the focus change completes first, and it opens only if the box still
            // has the focus by then.
            if (combo && combo->count() > 0 && combo->isVisible())
                QTimer::singleShot(0, combo, [combo] {
                    if (combo->hasFocus())
                        combo->showPopup();
                });
        }
        // Returning false lets the focus event reach the widget unchanged.
        return false;
    }
};

} // namespace

// Order matters: window_ must be set before add() registers the actions, and each action that
// updateState looks up must exist before updateState first runs at the end.
TOpenAndRun::TOpenAndRun(TfrmOrvaler* window) : QObject(window), window_(window)
{
    printer_ = new TEditorPrinter;
    // StartScript checks this path for an executable file before every launch and reports a
    // missing host instead of starting.
    HostProgram = programFolder() + QStringLiteral("/cscript");

    // The commands reach dialogs only through these function members, so replacing one changes
    // every command that uses it; an empty returned name means the dialog was cancelled, and
    // callers then do nothing.
    askOpenFileName = [this] {
        return QFileDialog::getOpenFileName(
            window_, QStringLiteral("Open"), QString(),
            QStringLiteral("All Supported Files(*.html *.htm *.js *.vbs *.wsh *.wsf);;JScript (*.js);;VBScript(*.vbs);;"
                           "WSH Files (*.wsh *.wsf);;HTML Files(*.html *.htm);;*.* (*)"));
    };
    askNodeFileName = [this] {
        return QFileDialog::getOpenFileName(window_, QStringLiteral("Open in Node.js"), QString(),
                                            QStringLiteral("Node.js scripts (*.js *.mjs *.cjs);;*.* (*)"));
    };
    askSaveFileName = [this](const QString& preset) {
        return QFileDialog::getSaveFileName(window_, QStringLiteral("Save As"), preset);
    };
    askRtfFileName = [this] {
        return QFileDialog::getSaveFileName(window_, QStringLiteral("Export to RTF"), QString(),
                                            QStringLiteral("Rich text files (*.rtf);;All files (*.*)"));
    };
    // Critical boxes get the title "Error" and every other icon gets "Confirm"; the pressed button
    // is returned so callers can branch on Yes and No.
    messageBox = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, icon == QMessageBox::Critical ? QStringLiteral("Error") : QStringLiteral("Confirm"), text,
                        buttons, window_);
        return QMessageBox::StandardButton(box.exec());
    };
    // True only when the dialog was accepted; printExecute prints nothing otherwise.
    execDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // OpenPage starts the browser through this hook, and its default shows its own error box on
    // failure.
    openInBrowser = [this](const QUrl& url, bool debugging) { return OpenInBrowser(url, debugging); };

    add("OpenAndRunAction", QStringLiteral("Open File..."), {}, [this] {
        const QString name = askOpenFileName();
        if (!name.isEmpty())
            OpenFileOrURL(name);
    });
    add("OpenInNodeAction", QStringLiteral("Open in Node.js..."), {}, [this] {
        const QString name = askNodeFileName();
        if (!name.isEmpty())
            OpenInNode(name);
    });
    add("OpenURLAction", QStringLiteral("Open URL..."), {}, [this] {
        // The command works only once CreateOpenUncBar has made the address box.
        if (!OpenURLCombo)
            return;
        // A closed bar would swallow the focus without a trace: the command brings it back.
        if (auto* bar = qobject_cast<QToolBar*>(OpenURLCombo->parentWidget()); bar && bar->isHidden())
            bar->show();
        OpenURLCombo->setFocus(Qt::ShortcutFocusReason);
    });
    // Only Save and Close have default keys. Each action is also added to the main window, and its
    // window-wide shortcut context makes the key work in any of the window's widgets.
    add("SaveAction", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveExecute(); });
    add("SaveAsAction", QStringLiteral("S&ave as ..."), {}, [this] { SaveAsExecute(); });
    add("CloseAction", QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { closeExecute(); });
    add("PrintSetupAction", QStringLiteral("Print Setup..."), {}, [this] { printSetupExecute(); });
    add("ecExportToRtf", QStringLiteral("Export to &RTF"), {}, [this] { exportRtfExecute(); });
    add("ecPageSetup", QStringLiteral("&Page Setup ..."), {}, [this] { pageSetupExecute(); });
    add("ecPreview", QStringLiteral("Preview..."), {}, [this] { previewExecute(); });
    add("ecPrint", QStringLiteral("&Print"), {}, [this] { printExecute(); });

    // The submenu is rebuilt each time it is about to show, so it reflects MRUText as it stands
    // then.
    ReopenMenu = new QMenu(QStringLiteral("Reopen File"), window_);
    ReopenMenu->setObjectName(QStringLiteral("ReopenFileMenu"));
    connect(ReopenMenu, &QMenu::aboutToShow, this, &TOpenAndRun::FillReopenList);

    // Raw comma-joined text; the destructor writes it back, so names added in this session are
    // kept only when the object is destroyed.
    MRUText = TRegistry::readString(RegHive::CurrentUser, optionsKey(), QStringLiteral("MRU"));

    // The enabled state depends on the active source and the current editor frame, so it is polled
    // every 150 ms, and the direct call right after gives the right state before the first tick.
    auto* idle = new QTimer(this);
    idle->setInterval(150);
    connect(idle, &QTimer::timeout, this, &TOpenAndRun::updateState);
    idle->start();
    updateState();
}

// printer_ is a plain owned pointer made in the constructor and freed here.
TOpenAndRun::~TOpenAndRun()
{
    TRegistry::writeString(RegHive::CurrentUser, optionsKey(), QStringLiteral("MRU"), MRUText);
    delete printer_;
}

// Linear search by object name. An unknown name gives nullptr, and updateState calls setEnabled on
// the result without a check, so the names used there must match those passed to add().
QAction* TOpenAndRun::action(const QString& name) const
{
    for (QAction* a : actions_)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// The tooltip drops the & mnemonic markers: "S&ave as ..." becomes "Save as ...". The callable is
// moved into the slot, and the action is listed in actions_ for action() to find.
QAction* TOpenAndRun::add(const char* name, const QString& caption, const QKeySequence& key, std::function<void()> run)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QString(caption).remove(u'&'));
    window_->addAction(a);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    actions_ << a;
    return a;
}

// With a null panel, output_ stays null: StartScript then starts the host detached, and Node
// output is not adopted.
void TOpenAndRun::SetOutputForm(TfrmOutput* output)
{
    output_ = output;
    if (!output)
        return;
    // Scripts start in the Output panel unless the user picked the terminal once.
    const QString terminal = TerminalEmulator();
    // The terminal option is disabled when no terminal is found, and ticked only when one exists
    // and the stored flag is exactly 1; each toggle writes 1 or 0 at once.
    output->RunInTerminalBox->setEnabled(!terminal.isEmpty());
    output->RunInTerminalBox->setChecked(
        !terminal.isEmpty() && TRegistry::readInteger(RegHive::CurrentUser, optionsKey(), QStringLiteral("RunInTerminal")) == 1);
    connect(output->RunInTerminalBox, &QCheckBox::toggled, this, [](bool on) {
        TRegistry::writeInteger(RegHive::CurrentUser, optionsKey(), QStringLiteral("RunInTerminal"), on ? 1 : 0);
    });
}

// Clears the menu first so repeated calls do not duplicate entries. Save is not placed here, since
// AddSaveToEditBar puts it on the edit bar; the Exit action comes from the caller.
void TOpenAndRun::FillFileMenu(QMenu* menu, QAction* exitAction)
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    menu->clear();
    menu->addAction(a("OpenURLAction"));
    menu->addAction(a("OpenAndRunAction"));
    menu->addAction(a("OpenInNodeAction"));
    menu->addMenu(ReopenMenu);
    menu->addSeparator();
    menu->addAction(a("SaveAsAction"));
    menu->addAction(a("CloseAction"));
    menu->addSeparator();
    menu->addAction(a("ecExportToRtf"));
    menu->addSeparator();
    menu->addAction(a("ecPageSetup"));
    menu->addAction(a("PrintSetupAction"));
    menu->addAction(a("ecPreview"));
    menu->addAction(a("ecPrint"));
    menu->addSeparator();
    menu->addAction(exitAction);
    // Fills the Reopen submenu now so its enabled state is right before it is first opened.
    FillReopenList();
}

// Sets OpenURLCombo, which OpenURLAction and OpenAddress need; until this runs, both do nothing.
QToolBar* TOpenAndRun::CreateOpenUncBar(QWidget* parent)
{
    auto* bar = new QToolBar(QStringLiteral("Open UNC"), parent);
    bar->setObjectName(QStringLiteral("OpenUNCBar"));
    OpenURLCombo = new QComboBox(bar);
    OpenURLCombo->setObjectName(QStringLiteral("OpenURLCombo"));
    OpenURLCombo->setAccessibleName(QStringLiteral("Address"));
    OpenURLCombo->setToolTip(QStringLiteral("Address"));
    OpenURLCombo->setEditable(true);
    // NoInsert keeps typed addresses out of the list, whose items come only from the recent list
    // through FillReopenList.
    OpenURLCombo->setInsertPolicy(QComboBox::NoInsert);
    OpenURLCombo->setMaxVisibleItems(16);
    OpenURLCombo->setFixedWidth(244);
    OpenURLCombo->lineEdit()->setPlaceholderText(QStringLiteral("Address"));
    auto* filter = new DropDownOnFocus(OpenURLCombo);
    OpenURLCombo->installEventFilter(filter);
    OpenURLCombo->lineEdit()->installEventFilter(filter);
    // Enter may also make the box report a picked entry; one confirmation opens once.
    auto once = [this] {
        if (enterPending_)
            return;
        // Both signals below can fire for one Enter. The flag ignores the second call in the same
        // event loop turn and is cleared on the next turn, so a later Enter opens again.
        enterPending_ = true;
        OpenAddress();
        QTimer::singleShot(0, this, [this] { enterPending_ = false; });
    };
    connect(OpenURLCombo->lineEdit(), &QLineEdit::returnPressed, this, once);
    connect(OpenURLCombo, &QComboBox::activated, this, once);
    bar->addWidget(OpenURLCombo);
    FillReopenList();
    return bar;
}

// Save goes before the bar's first action, with a separator between them; on an empty bar it is
// only appended, with no separator.
void TOpenAndRun::AddSaveToEditBar(QToolBar* bar) const
{
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    bar->insertAction(first, action(QStringLiteral("SaveAction")));
    if (first)
        bar->insertSeparator(first);
}

bool TOpenAndRun::IsURL(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// A missing file shows an error box and stops there. A .mjs or .cjs file is handed to OpenInNode,
// which adds it to the recent list itself and returns before the AddToMRU below.
void TOpenAndRun::OpenFileOrURL(const QString& name)
{
    QString path = name;
    const bool url = IsURL(name);
    if (!url) {
        // Relative names are relative to the program, not to the current directory.
        if (QDir::isRelativePath(name))
            path = QDir::cleanPath(programFolder() + u'/' + name);
        if (!checkFileExists(path))
            return;
        if (IsNodeScript(path)) {
            OpenInNode(path);
            return;
        }
    }
    if (SourceManager)
        SourceManager->LaunchPending = true;
    window_->OpenedFile = path;

    // Text after the last dot; a name without a dot gives the whole path, which is not a page
    // suffix.
    const QString suffix = path.mid(path.lastIndexOf(u'.') + 1);
    const bool page = url || suffix == u"html" || suffix == u"htm";
    if (!page) {
        bool disabled = false;
        // A failed read is traced and counts as not disabled, so the script is still started with
        // the launch pending.
        try {
            disabled = HostSettings::IEMainValueIsYes(QString::fromLatin1(HostSettings::kDisableScriptDebugger));
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmOrvaler.OpenFileOrURL"), e);
        }
        // The script is still started, but without a pending launch.
        if (disabled) {
            // The host will not offer the script; waiting for it would attach the next
            // stranger instead.
            if (SourceManager)
                SourceManager->LaunchPending = false;
            const QString why = QStringLiteral("\"Disable Script Debugger (other)\" is checked in IE Options: "
                                               "the script runs without the debugger.");
            if (output_)
                output_->AddNote(why);
            showStatus(why);
        }
        QString error;
        // A failed start clears the pending launch and shows the host's error; the name still goes
        // into the recent list below.
        if (!StartScript(path, error)) {
            if (SourceManager)
                SourceManager->LaunchPending = false;
            messageBox(QMessageBox::Critical, QStringLiteral("Can't start the script \"%1\".\n%2").arg(path, error),
                       QMessageBox::Ok);
        }
    } else {
        bool ieDisabled = false;
        try {
            ieDisabled = HostSettings::IEMainValueIsYes(QString::fromLatin1(HostSettings::kDisableScriptDebuggerIE));
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmOrvaler.OpenFileOrURL"), e);
        }
        // Yes turns the option off and keeps the launch pending; No clears the pending launch. In
        // both cases OpenPage reads the setting again before starting the browser.
        if (ieDisabled) {
            const auto answer = messageBox(
                QMessageBox::Warning,
                QStringLiteral("The \"Disable Script Debugger (Internet Explorer)\" option is \r\nenabled, If you want "
                               "to debug the web page, you must turn it \r\noff.  Turn it off now?"),
                QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                try {
                    HostSettings::WriteIEMainYesNo(QString::fromLatin1(HostSettings::kDisableScriptDebuggerIE), false);
                } catch (const std::exception& e) {
                    TraceException(QStringLiteral("TfrmOrvaler.OpenFileOrURL"), e);
                }
            } else if (SourceManager) {
                SourceManager->LaunchPending = false;
            }
        }
        OpenPage(path);
    }
    // The name as given is stored, not the resolved path, so a relative entry is resolved again
    // against the program folder when reopened.
    AddToMRU(name);
}

// Returns the first of the two names found on PATH, or an empty string when neither is; an empty
// result disables the terminal option.
QString TOpenAndRun::TerminalEmulator()
{
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Three routes: in a terminal when the Output panel exists, its box is ticked and a terminal is
// found; detached when there is no Output panel; otherwise inside the panel. The host always gets
// "//D" and the path and runs in the script's folder.
bool TOpenAndRun::StartScript(const QString& path, QString& error)
{
    const QString host = HostProgram;
    if (!QFileInfo(host).isExecutable()) {
        error = QStringLiteral("The script host \"%1\" is missing.").arg(host);
        return false;
    }
    const QStringList arguments{QStringLiteral("//D"), path};
    const QString folder = QFileInfo(path).absolutePath();
    // The host learns that it is this debugger's (it reads and clears the variable), so
    // another debugger on the machine leaves it alone. Every start below inherits it, the
    // terminal emulator's too.
    qputenv(orval::protocol::kLaunchedByVariable, QByteArray::number(QCoreApplication::applicationPid()));
    const QString terminal = TerminalEmulator();
    if (output_ && output_->RunInTerminalBox->isChecked() && !terminal.isEmpty()) {
        // For example: "<terminal> -e <host> //D <path>".
        if (!QProcess::startDetached(terminal, QStringList{QStringLiteral("-e"), host} + arguments, folder)) {
            error = QStringLiteral("The terminal \"%1\" did not start.").arg(terminal);
            return false;
        }
        return true;
    }
    if (!output_) {
        if (!QProcess::startDetached(host, arguments, folder)) {
            error = QStringLiteral("The script host \"%1\" did not start.").arg(host);
            return false;
        }
        return true;
    }
    // The Output dock is shown before Start so the script's output is visible from its first line.
    if (auto* dock = qobject_cast<QDockWidget*>(window_->dockPanel(QStringLiteral("OutputDockPanel"))))
        window_->ShowDockPanel(dock);
    return output_->Start(host, arguments, folder, error);
}

// isFile also rejects directories; the error box is shown here, so callers only return.
bool TOpenAndRun::checkFileExists(const QString& path)
{
    if (QFileInfo(path).isFile())
        return true;
    messageBox(QMessageBox::Critical, QStringLiteral("Can't find File\"%1\".").arg(path), QMessageBox::Ok);
    return false;
}

bool TOpenAndRun::IsNodeScript(const QString& path)
{
    return path.endsWith(QLatin1String(".mjs"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".cjs"), Qt::CaseInsensitive);
}

void TOpenAndRun::OpenInNode(const QString& path)
{
    if (!checkFileExists(path))
        return;
    if (SourceManager)
        SourceManager->LaunchPending = true;
    window_->OpenedFile = path;
    QString error;
    if (!StartNodeScript(path, error)) {
        if (SourceManager)
            SourceManager->LaunchPending = false;
        messageBox(QMessageBox::Critical, QStringLiteral("Can't start the script \"%1\".\n%2").arg(path, error),
                   QMessageBox::Ok);
        return;
    }
    // A plain .js reopened from the list would go to the console host instead.
    if (IsNodeScript(path))
        AddToMRU(path);
}

// Node is accepted when the name is found on PATH or is itself an executable path. True means only
// that the launch was requested; a later failure is reported by the timer below.
bool TOpenAndRun::StartNodeScript(const QString& path, QString& error)
{
    using orval::platform::cdp::CdpRegistry;
    using orval::platform::cdp::NodeLaunch;
    const QString node = CdpRegistry::nodeProgram();
    if (QStandardPaths::findExecutable(node).isEmpty() && !QFileInfo(node).isExecutable()) {
        error = QStringLiteral("Node.js (\"%1\") is not installed.").arg(node);
        return false;
    }
    std::shared_ptr<NodeLaunch> launch = CdpRegistry::instance().launchNode(path);
    // The script's console is the Output panel, as for the console host; the launch reads
    // the streams itself (the inspector announces itself there) and hands the rest on. Its
    // input line reaches the script too. The terminal is not offered: the debugger would
    // not see the inspector's address there.
    QPointer<TfrmOutput> panel = output_;
    int run = 0;
    if (panel) {
        if (auto* dock = qobject_cast<QDockWidget*>(window_->dockPanel(QStringLiteral("OutputDockPanel"))))
            window_->ShowDockPanel(dock);
        // The run number from Adopt ties the later Feed and Ended calls to this run in the panel.
        // The callbacks hold QPointers, so they do nothing once the panel or window is gone.
        run = panel->Adopt(&launch->process(), path);
        launch->onOutput = [panel, run](const QByteArray& data, bool fromStderr) {
            if (panel)
                panel->Feed(run, data, fromStderr);
        };
    }
    QPointer<TfrmOrvaler> window = window_;
    launch->onFinished = [panel, run, window](int exitCode, bool crashed) {
        if (panel)
            panel->Ended(run, exitCode, crashed);
        if (window)
            window->ReportScriptExit(exitCode, crashed);
    };
    // The launch reports its own failures (no inspector in time, the process ended first) only
    // through its state: watch it until the script stands at its first statement or failed.
    auto* watch = new QTimer(this);
    watch->setInterval(100);
    QElapsedTimer started;
    started.start();
    connect(watch, &QTimer::timeout, this, [this, launch, watch, path, started, panel, run] {
        const bool settled = launch->failed() || launch->application() ||
                             started.elapsed() > NodeLaunch::kStartTimeoutMs + 5000;
        if (!settled)
            return;
        watch->stop();
        watch->deleteLater();
        if (!launch->failed())
            return;
        // A process that never started has no end to report.
        if (panel && launch->process().state() == QProcess::NotRunning &&
            launch->process().error() == QProcess::FailedToStart)
            panel->Ended(run, -1, true);
        if (SourceManager)
            SourceManager->LaunchPending = false;
        messageBox(QMessageBox::Critical,
                   QStringLiteral("Can't start the script \"%1\".\n%2").arg(path, launch->error()), QMessageBox::Ok);
    });
    watch->start();
    // This status is shown before the launch outcome is known.
    showStatus(panel ? QStringLiteral("Started \"%1\" in Node.js; its output goes to the Output panel.").arg(path)
                     : QStringLiteral("Started \"%1\" in Node.js; its output goes to the debugger's standard output.").arg(path));
    return true;
}

// Default target of the openInBrowser hook: StartPage plus an error box on failure.
bool TOpenAndRun::OpenInBrowser(const QUrl& url, bool debugging)
{
    QString error;
    if (StartPage(url, debugging, error))
        return true;
    messageBox(QMessageBox::Critical, QStringLiteral("Can't open the page \"%1\".\n%2").arg(url.toString(), error),
               QMessageBox::Ok);
    return false;
}

// Runs headless when ORVAL_BROWSER_HEADLESS is set and non-empty. When given, the optional
// out-parameter receives the launch even if it failed at once.
bool TOpenAndRun::StartPage(const QUrl& url, bool debugging, QString& error,
                            std::shared_ptr<orval::platform::cdp::BrowserLaunch>* launched)
{
    using orval::platform::cdp::BrowserLaunch;
    using orval::platform::cdp::CdpRegistry;
    const bool headless = !qEnvironmentVariableIsEmpty("ORVAL_BROWSER_HEADLESS");
    std::shared_ptr<BrowserLaunch> launch = CdpRegistry::instance().launchPage(url.toString(), debugging, headless);
    if (launched)
        *launched = launch;
    if (launch->failed()) {
        error = launch->error();
        return false;
    }
    // Without debugging nothing will attach, so there is nothing to watch.
    if (!debugging)
        return true;
    // The launch reports a late failure (no debugging port, the browser ended first) only
    // through its state: watch it until the page is attached or the start failed.
    auto* watch = new QTimer(this);
    watch->setInterval(100);
    QElapsedTimer started;
    started.start();
    const QString address = url.toString();
    // Same settling rule as the Node watch, but with no Output panel to close; a timeout without
    // failure ends silently.
    connect(watch, &QTimer::timeout, this, [this, launch, watch, address, started] {
        const bool settled = launch->failed() || launch->application() ||
                             started.elapsed() > BrowserLaunch::kStartTimeoutMs + 5000;
        if (!settled)
            return;
        watch->stop();
        watch->deleteLater();
        if (!launch->failed())
            return;
        if (SourceManager)
            SourceManager->LaunchPending = false;
        messageBox(QMessageBox::Critical, QStringLiteral("Can't open the page \"%1\".\n%2").arg(address, launch->error()),
                   QMessageBox::Ok);
    });
    watch->start();
    return true;
}

// Local paths become file URLs. When the option is on, the pending launch is cleared and the
// browser opens without debugging; a failed start clears it too.
void TOpenAndRun::OpenPage(const QString& address)
{
    const QUrl url = IsURL(address) ? QUrl(address) : QUrl::fromLocalFile(address);
    // Read again: the question before may just have turned it off.
    bool disabled = false;
    try {
        disabled = HostSettings::IEMainValueIsYes(QString::fromLatin1(HostSettings::kDisableScriptDebuggerIE));
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TOpenAndRun.OpenPage"), e);
    }
    if (disabled && SourceManager)
        SourceManager->LaunchPending = false;
    if (!openInBrowser(url, !disabled)) {
        if (SourceManager)
            SourceManager->LaunchPending = false;
        showStatus(QStringLiteral("No web browser could open \"%1\".").arg(address));
        return;
    }
    if (disabled)
        showStatus(QStringLiteral("Opened \"%1\" in the web browser without the debugger: \"Disable Script Debugger "
                                  "(Internet Explorer)\" is checked in IE Options.")
                       .arg(address));
    else
        showStatus(QStringLiteral("Opened \"%1\" in the web browser (Chromium) with the debugger.")
                       .arg(address));
}

// The box's signals are blocked so that the edits and the clear below do not fire activated and
// open again.
void TOpenAndRun::OpenAddress()
{
    if (!OpenURLCombo)
        return;
    const QSignalBlocker block(OpenURLCombo);
    QString text = OpenURLCombo->currentText();
    if (text.trimmed().isEmpty())
        return;
    const bool exists = QFileInfo::exists(text) || QFileInfo::exists(programFolder() + u'/' + text);
    if (!exists && !text.contains(QLatin1String(":/"), Qt::CaseInsensitive)) {
        if (!IsURL(text))
            text.prepend(QStringLiteral("http://"));
        OpenURLCombo->setEditText(text);
    }
    OpenFileOrURL(OpenURLCombo->currentText());
    // clear() also empties the edit text, so the sorted items are refilled and the text is put
    // back.
    OpenURLCombo->clear();
    QStringList items = ReopenListItem;
    items.sort(Qt::CaseInsensitive);
    OpenURLCombo->addItems(items);
    OpenURLCombo->setEditText(text);
}

// Case-insensitive: an existing entry moves to the front and keeps its stored spelling. For
// example, "a.js,B.js" plus "b.js" becomes "B.js,a.js". New names are prepended, the list is
// trimmed to kMaxRecent, and blank entries after the first are skipped when it is joined again.
void TOpenAndRun::AddToMRU(const QString& name)
{
    QStringList entries = splitMRU(MRUText);
    int found = -1;
    for (int i = 0; i < entries.size() && found < 0; ++i)
        if (entries[i].compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    if (found >= 0)
        entries.move(found, 0);
    else
        entries.prepend(name);
    while (entries.size() > kMaxRecent)
        entries.removeLast();
    QString text = entries.first().trimmed();
    for (int i = 1; i < entries.size(); ++i)
        if (!entries[i].trimmed().isEmpty())
            text += u',' + entries[i];
    MRUText = text;
    // The submenu refills itself when it opens; it only has to be openable.
    ReopenMenu->setEnabled(true);
}

// Each menu action captures its own entry and reopens it through OpenFileOrURL. The address box
// gets the same entries sorted case-insensitively, with its text kept and its signals blocked
// during the refill.
void TOpenAndRun::FillReopenList()
{
    ReopenListItem = splitMRU(MRUText);
    ReopenMenu->clear();
    for (const QString& entry : ReopenListItem) {
        QAction* item = ReopenMenu->addAction(entry);
        item->setObjectName(QStringLiteral("ReopenListItem"));
        item->setToolTip(QStringLiteral("Reopen"));
        connect(item, &QAction::triggered, this, [this, entry] { OpenFileOrURL(entry); });
    }
    ReopenMenu->setEnabled(!ReopenListItem.isEmpty());
    if (OpenURLCombo) {
        const QSignalBlocker block(OpenURLCombo);
        const QString text = OpenURLCombo->currentText();
        QStringList items = ReopenListItem;
        items.sort(Qt::CaseInsensitive);
        OpenURLCombo->clear();
        OpenURLCombo->addItems(items);
        OpenURLCombo->setEditText(text);
    }
}

void TOpenAndRun::showStatus(const QString& text)
{
    // The message stays for 20 seconds unless another replaces it.
    window_->statusBar()->showMessage(text, 20000);
}

// Save needs a unit with changes, Save As needs a unit, and Close needs any active source; print
// and export need a current editor frame. Print Setup and Page Setup are never disabled here.
void TOpenAndRun::updateState()
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    const bool unit = source && source->UnitHandle();
    action(QStringLiteral("SaveAction"))->setEnabled(unit && source->Modified());
    action(QStringLiteral("SaveAsAction"))->setEnabled(unit);
    action(QStringLiteral("CloseAction"))->setEnabled(source != nullptr);
    const bool editor = TEditorCommands::CurrentFrame() != nullptr;
    for (const char* n : {"ecExportToRtf", "ecPreview", "ecPrint"})
        action(QString::fromLatin1(n))->setEnabled(editor);
}

// Returns false when there is no active source. A SaveToFile exception is shown in an error box
// instead of propagating.
bool TOpenAndRun::saveTo(const QString& path)
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    if (!source)
        return false;
    try {
        source->SaveToFile(path);
        showStatus(QStringLiteral("Saved \"%1\".").arg(path));
        return true;
    } catch (const std::exception& e) {
        messageBox(QMessageBox::Critical, QString::fromUtf8(e.what()), QMessageBox::Ok);
        return false;
    }
}

// A unit with no file name, or whose file is not on disk, goes through Save As instead.
void TOpenAndRun::SaveExecute()
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    if (!source || !source->UnitHandle())
        return;
    const QString path = source->UnitHandle()->FileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        SaveAsExecute();
        return;
    }
    // A backup that is already there stays as it is.
    QFile::rename(path, path + QStringLiteral(".bak"));
    saveTo(path);
}

void TOpenAndRun::SaveAsExecute()
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    if (!source || !source->UnitHandle())
        return;
    // The unit's name is the preset; an empty result means the dialog was cancelled.
    const QString target = askSaveFileName(source->UnitHandle()->Name());
    if (!target.isEmpty())
        saveTo(target);
}

void TOpenAndRun::closeExecute()
{
    if (SourceManager && SourceManager->ActiveSource())
        SourceManager->CloseSource(SourceManager->ActiveSource());
}

// Prefers the unit's file name, then the unit's name, then the source's name, and gives an empty
// string when there is no source.
QString TOpenAndRun::currentTitle() const
{
    TDebuggerSource* source = SourceManager ? SourceManager->ActiveSource() : nullptr;
    if (source && source->UnitHandle())
        return source->UnitHandle()->FileName().isEmpty() ? source->UnitHandle()->Name()
                                                          : source->UnitHandle()->FileName();
    return source ? source->Name() : QString();
}

void TOpenAndRun::printSetupExecute()
{
    // All print dialogs share printer_, so settings chosen here carry over to later previews and
    // prints.
    QPrintDialog dialog(printer_, window_);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    execDialog(dialog);
}

void TOpenAndRun::pageSetupExecute()
{
    QPageSetupDialog dialog(printer_, window_);
    execDialog(dialog);
}

void TOpenAndRun::previewExecute()
{
    TECSyntaxMemoFrame* frame = TEditorCommands::CurrentFrame();
    if (!frame)
        return;
    QPrintPreviewDialog dialog(printer_, window_);
    const QString title = currentTitle();
    // The frame and title are taken when the dialog opens, and the whole text is painted again on
    // each paintRequested.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, frame, title](QPrinter* printer) {
        QPainter painter(printer);
        printer_->PrintEditor(frame->ScriptText, title, painter);
    });
    execDialog(dialog);
}

void TOpenAndRun::printExecute()
{
    TECSyntaxMemoFrame* frame = TEditorCommands::CurrentFrame();
    if (!frame)
        return;
    QPrintDialog dialog(printer_, window_);
    // A cancelled dialog prints nothing; a false result from PrintEditor shows an error box.
    if (!execDialog(dialog))
        return;
    if (!printer_->PrintEditor(frame->ScriptText, currentTitle()))
        messageBox(QMessageBox::Critical, QStringLiteral("The printer could not start."), QMessageBox::Ok);
}

void TOpenAndRun::exportRtfExecute()
{
    TECSyntaxMemoFrame* frame = TEditorCommands::CurrentFrame();
    if (!frame)
        return;
    QString path = askRtfFileName();
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".RTF": "notes" becomes "notes.RTF", while "notes.txt" is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".RTF");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ExportToRtf(frame->ScriptText)) < 0 || !file.commit())
        messageBox(QMessageBox::Critical, QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()),
                   QMessageBox::Ok);
}
