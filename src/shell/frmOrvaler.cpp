/*
 * Builds the debugger's main window and keeps its commands, panels and status in step with the
 * attached script project. The constructor creates the commands first, because menus, bars, key
 * schemes and icons all find them by object name; the default layout and auto-hide come last.
 * FormCreate then creates the debug manager and the tool forms. Project notifications decide which
 * application to attach. Debugger callbacks store the break position and post an event, so event()
 * shows it from the event loop. Teardown runs once; it undoes the registrations and deletes the
 * forms before the debug manager.
 */
#include "shell/frmOrvaler.h"

#include "shell/AboutBox.h"
#include "shell/DebuggerOptForm.h"
#include "shell/InspectorOptForm.h"
#include "engine/CustomUnit.h"
#include "engine/DebuggerHub.h"
#include "engine/DebugManager.h"
#include "engine/OrvalProject.h"
#include "engine/ProjectRegistry.h"
#include "engine/ScriptProject.h"
#include "model/DebuggerOptions.h"
#include "model/SourceManager.h"
#include "platform/cdp/cdpapplication.h"
#include "platform/local/remoteapplication.h"
#include "platform/platform.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "ui/windows/frmCallStack.h"
#include "ui/windows/frmCommandWindow.h"
#include "ui/windows/frmEvaluate.h"
#include "ui/windows/frmLocalVariables.h"
#include "ui/windows/frmSelectScript.h"
#include "ui/windows/frmWatches.h"
#include "ui/windows/frmViewScripts.h"
#include "ui/windows/frmCodeExplorer.h"
#include "ui/windows/frmViewBreakPoints.h"
#include "ui/dialogs/frmBreakPointProp.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/editor/syntaxtreeview.h"
#include "util/trace.h"
#include "shell/EditorCommands.h"
#include "shell/MainCommands.h"
#include "shell/OptionsDialog.h"
#include "shell/HostSettings.h"
#include "shell/OpenAndRun.h"
#include "shell/Desktops.h"
#include "shell/EditorOptions.h"
#include "shell/KeyMapping.h"
#include "shell/AutoHide.h"
#include "shell/HelpViewer.h"
#include "shell/Icons.h"
#include "shell/UpdateCheck.h"
#include "ui/windows/frmOutput.h"

#include <QAction>
#include <cstdio>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The window title when no script is shown, and the prefix of "title - file name" otherwise.
const char* const kTitle = "Orvaler V1";
// This program's own application, should it ever be listed: the historical executable name,
// or the path of this executable. A bare "orvaler" inside a host's name (the script host calls
// itself "Orvaler Script Host") must not count.
bool isOwnApplicationName(const QString& name)
{
    // Matching is by containment: the historic executable name in any letter case, or this
    // executable's full path. An empty path is excluded because every name contains the empty
    // string.
    const QString self = QCoreApplication::applicationFilePath();
    return name.contains(QStringLiteral("OrvalerV1.exe"), Qt::CaseInsensitive) ||
           (!self.isEmpty() && name.contains(self));
}
}

namespace {
// The View command of each tool panel.
const std::pair<const char*, const char*> kPanelCommands[] = {
    {"RunningScripts", "RunningScriptsDockPanel"},
    {"CodeExplorerAction", "CodeExplorerPanel"},
    {"ViewBreakPoints", "BreakpointListDockPanel"},
    {"CallStack", "CallStackDockPanel"},
    {"CommandWindowAction", "CommandWindowDockPanel"},
    {"ViewWatches", "WatchListDockPanel"},
    {"LocalVariablesAction", "LocalVariablesDockPanel"},
};

// Looks the panel's object name up in kPanelCommands: "CallStackDockPanel" gives "CallStack",
// while a panel missing from the table, such as the Output panel, gives an empty string.
QString panelCommand(const QString& panel)
{
    for (auto [command, name] : kPanelCommands)
        if (panel == QLatin1String(name))
            return QString::fromLatin1(command);
    return {};
}
} // namespace

// Private event types; DebuggerBreak and DebuggerError post them and event() handles them.
const QEvent::Type TfrmOrvaler::WM_SHOWBREAK = QEvent::Type(QEvent::User + 1);
const QEvent::Type TfrmOrvaler::WM_SHOWERROR = QEvent::Type(QEvent::User + 2);

TfrmOrvaler::TfrmOrvaler(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmOrvaler"));
    setWindowIcon(ApplicationIcon());
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    // Commands come first. Everything built below looks them up by object name through action(),
    // and createActions also makes the Check Update command that the Help menu needs.
    createActions();
    editorCommands_ = new TEditorCommands(this);
    createDocks();
    // The editor commands get the source area as their shortcut scope, which createDocks has just
    // made.
    editorCommands_->SetShortcutScope(sourceDockPanel_);
    createMenus();
    createToolBars();
    createStatusBar();
    // This comes after the menus and bars, because createOpenAndRun finds FileMenu, OptionsMenu,
    // EditBar and DebugBar by object name and adds the Output panel.
    createOpenAndRun();
    Desktops = new TDesktops(this);
    EditorOptionsCommand = new TEditorOptionsCommand(this);
    // Every command exists by now; the scheme gives them their keys and hints.
    KeyMappings = new TKeyMappingSchemes(this);
    KeyMappings->LoadKeyMappingScheme();
    // Every command exists now; each gets its image in one pass.
    ApplyCommandIcons(this);
    // The layout follows createOpenAndRun so that the Output panel exists and can be tabbed with
    // the call stack.
    ApplyDefaultLayout();
    AutoHide = new TAutoHide(this);
    // docks_ holds every panel made by addToolPanel, the Output panel included.
    for (QDockWidget* dock : std::as_const(docks_))
        AutoHide->AddPanel(dock);
    // A tab runs its panel's View command, as the Debug Windows menu would.
    AutoHide->activatePanel = [this](QDockWidget* dock) {
        // For a panel with a View command, the command runs, so a closed form is recreated and
        // focused just as from the menu; the Output panel has no command and is only shown.
        const QString command = panelCommand(dock->objectName());
        if (QAction* a = command.isEmpty() ? nullptr : action(command))
            a->trigger();
        else
            ShowDockPanel(dock);
    };
    UpdateCaption(QString());

    // Replaceable: DebuggerError's box and the refusal to take an application from another
    // debugger both go through it.
    showErrorBox = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Error"), text); };
    // listening_ records the registration, so Teardown removes a listener only when one was added;
    // without a SourceManager no source events arrive.
    if (SourceManager) {
        SourceManager->AddListener<&TfrmOrvaler::HandleSourceNotification>(this);
        listening_ = true;
    }
    action(QStringLiteral("AutoBreak"))->setChecked(DebuggerOptions().AutoBreak);
    // Teardown unregisters an event built the same way from this window.
    RegisterProjectNotifier(MakeProjectNotifyEvent<TfrmOrvaler, &TfrmOrvaler::HandleProjectNotification>(this));
    ActivateProjectHook = [this](TScriptProject* project, TCustomUnit* unit) { AttachAndShowUnit(project, unit); };
    BringApplicationToFrontHook = [this] { raise(); activateWindow(); };
    // The debugger and inspector pages join the Options dialog's shared list, so every TEnvForm
    // made afterwards shows them.
    RegisterDebuggerOptionPage();
    RegisterInspectorOptionPage();
}

TfrmOrvaler::~TfrmOrvaler()
{
    // Teardown returns at once if it has already run, so calling it earlier is allowed.
    Teardown();
}

// Second start-up step: creates the debug manager and then the tool forms, placing each form in
// its panel.
void TfrmOrvaler::FormCreate()
{
    // Run to Cursor follows its own rule whenever the program is idle.
    auto* idle = new QTimer(this);
    // Polling every 100 ms keeps Run to Cursor and the editor commands current without a signal
    // for each change of the debugger state; Run to Cursor needs at least one open source and a
    // paused application.
    idle->setInterval(100);
    connect(idle, &QTimer::timeout, this, [this] {
        action(QStringLiteral("RunToCursor"))
            ->setEnabled(SourceManager && SourceManager->SourceCount() > 0 && SourceManager->InBreak());
        editorCommands_->UpdateState();
    });
    idle->start();

    CreateDebugManager();
    CreateResultWindows();

    SelectScriptForm = new TfrmSelectScript;
    SelectScriptForm->OnSelectScript = [this](TfrmSelectScript*, TScriptProject* project, TCustomUnit* unit) {
        AttachAndShowUnit(project, unit);
    };
    // A function rather than a value, so the form reads the current flag each time it asks.
    SelectScriptForm->LaunchPending = [] { return SourceManager && SourceManager->LaunchPending; };
    SetFormParentControl(SelectScriptForm, dockPanel(QStringLiteral("RunningScriptsDockPanel")));
    SelectScriptForm->Start();
    createStackWindows();
    CreateBreakPointAndExplorerForms();
    // Desktops are set up last, when every panel holds its form.
    Desktops->InitDesktops();
}

// Creates whichever of the two forms is missing; the View commands call this again after a form
// was closed. The command wiring below happens once, guarded by breakPointFormsWired_, because
// repeated calls would otherwise connect the same handlers again and run them several times per
// click.
void TfrmOrvaler::CreateBreakPointAndExplorerForms()
{
    if (!frmCodeExplorer) {
        frmCodeExplorer = new TfrmCodeExplorer(this);
        SetFormParentControl(frmCodeExplorer, dockPanel(QStringLiteral("CodeExplorerPanel")));
        // The explorer starts on whatever editor is current, possibly none.
        frmCodeExplorer->SyntaxTree->SetSyntaxMemo(CurrentEditor);
        frmCodeExplorer->UpdateActions();
    }
    if (!frmViewBreakPoints) {
        frmViewBreakPoints = new TfrmViewBreakPoints(this);
        SetFormParentControl(frmViewBreakPoints, dockPanel(QStringLiteral("BreakpointListDockPanel")));
    }
    if (breakPointFormsWired_)
        return;
    breakPointFormsWired_ = true;
    // A window closed with Esc is made again by its View command rather than leaving the
    // panel empty; these run after the panel itself was shown.
    for (const char* command : {"ViewBreakPoints", "CodeExplorerAction"})
        connect(action(QString::fromLatin1(command)), &QAction::triggered, this, [this] {
            CreateBreakPointAndExplorerForms();
        });
    // Triggering ViewBreakPoints first shows the panel and, through the connection above,
    // recreates a closed list, so the form exists when the breakpoint is added.
    connect(action(QStringLiteral("AddSourceBreakPoint")), &QAction::triggered, this, [this] {
        action(QStringLiteral("ViewBreakPoints"))->trigger();
        if (frmViewBreakPoints)
            frmViewBreakPoints->AddSourceBreakPointExecute();
    });
    // The editors use this handler for breakpoint properties; an exception from the dialog is
    // traced and goes no further.
    TFrameSourceEditor::SetBreakPointPropertiesHandler([this](TBreakPoint* breakpoint) {
        try {
            TfrmBreakPointProp dialog(this);
            dialog.Execute(breakpoint, pmEdit);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TECSyntaxMemoFrame.BreakpointPropertiesActionExecute"), e);
        }
    });
}

void TfrmOrvaler::SetCurrentEditor(TSyntaxMemo* editor)
{
    // Passing the same editor again changes nothing, so the key mapping and the editor options are
    // applied once per switch.
    if (CurrentEditor.data() == editor)
        return;
    // A null editor only clears the current one; there is nothing to map.
    if (editor && KeyMappings)
        editor->SetKeyMapping(KeyMappings->SyntKeyMapping1);
    CurrentEditor = editor;
    ApplyEditorOptionsOnce(editor);
    // A failure while updating the explorer is traced; the editor switch above has already taken
    // effect.
    try {
        if (frmCodeExplorer) {
            frmCodeExplorer->SyntaxTree->SetSyntaxMemo(editor);
            frmCodeExplorer->UpdateActions();
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmOrvaler.SetCurrentEditor frmCodeExplorer.SyntaxTree.SyntaxMemo"), e);
    }
}

// Runs once, from the destructor or earlier. The message handler, notifiers, listener and hooks go
// first, so nothing reports into a window that is being taken apart. Then the session is stopped,
// the projects are resumed and waiting applications released. After that the forms are deleted,
// with the debug manager last.
void TfrmOrvaler::Teardown()
{
    if (tornDown_)
        return;
    tornDown_ = true;
    // The status-bar handler captures the status label; clearing the handler stops further
    // platform messages from being queued for it.
    SetPlatformMessageHandler(nullptr);
    UnregisterProjectNotifier(MakeProjectNotifyEvent<TfrmOrvaler, &TfrmOrvaler::HandleProjectNotification>(this));
    if (listening_ && SourceManager)
        SourceManager->RemoveListener<&TfrmOrvaler::HandleSourceNotification>(this);
    listening_ = false;
    // Stopping first leaves no paused application behind; the remaining projects are then resumed
    // and waiting applications released.
    StopDebugExecute();
    ResumeAllProjects();
    ReleaseWaitingApplications();
    ActivateProjectHook = nullptr;
    BringApplicationToFrontHook = nullptr;
    TFrameSourceEditor::SetBreakPointPropertiesHandler(nullptr);
    // The deletes go through guarded pointers: a form already closed and freed gives null, and
    // deleting null does nothing.
    delete ViewScriptsForm.data();
    delete SelectScriptForm.data();
    delete CallStackForm.data();
    delete CommandWindowForm.data();
    delete EvaluateForm.data();
    // Their trees hold the engine's properties, which must go before the debug manager.
    delete WatchesForm.data();
    delete LocalVariablesForm.data();
    // tornDown_ is already set, so CreateResultWindow and the panel-hiding handlers do nothing
    // while these forms go away.
    delete OutputForm.data();
    FreeDebugManager();
}

TfrmViewScripts* TfrmOrvaler::GetViewScriptsForm()
{
    if (ViewScriptsForm)
        return ViewScriptsForm;
    // Updates are off while the script view is made and placed in the source area, so the window
    // repaints once. The source area's background then changes from the Dark set in createDocks to
    // Window.
    setUpdatesEnabled(false);
    ViewScriptsForm = new TfrmViewScripts;
    // A failure while placing the view is traced, and the form is returned anyway.
    try {
        SetFormParentControl(ViewScriptsForm, sourceDockPanel_);
        sourceDockPanel_->setBackgroundRole(QPalette::Window);
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmOrvaler.GetViewScriptsForm SetFormParentControl"), e);
    }
    setUpdatesEnabled(true);
    return ViewScriptsForm;
}

void TfrmOrvaler::AttachProject(TScriptProject* project)
{
    if (!DebuggerHub)
        return;
    // Switching to another project ends the current session first: breakpoints cleared, sources
    // closed, commands reset. Attaching the same project again keeps them.
    if (DebuggerHub->Project() != project)
        StopDebugExecute();
    DebuggerHub->SetProject(project);
    // The callbacks are set again on each attach. OnDetach reports how the captured project ended,
    // then stops the session.
    DebuggerHub->OnBreak = [this](TScriptProject* p, TCustomUnit* u, int l) { DebuggerBreak(p, u, l); };
    DebuggerHub->OnError = [this](TScriptProject* p, const QString& m, int l, TCustomUnit* u) { DebuggerError(p, m, l, u); };
    DebuggerHub->OnDetach = [this, project] {
        ReportProjectEnded(project);
        StopDebugExecute();
    };
    // A message left from an earlier session is cleared when a project attaches.
    statusMessage_->clear();
    if (SourceManager)
        SourceManager->SetProject(project);
    // Enables Break, Stop and the add-breakpoint and add-watch commands, and disables AutoBreak.
    SetAttachedCommandsEnabled(true);
}

void TfrmOrvaler::AttachAndShowUnit(TScriptProject* project, TCustomUnit* unit)
{
    // An application has one debugger: one that another debugger has is left to it.
    if (project && DebuggerHub && DebuggerHub->Project() != project) {
        // Only a project that is not attached yet is checked; choosing the attached one again just
        // shows the unit.
        const ComPtr<IRemoteDebugApplication> app = project->GetApplication();
        auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get());
        if (remote && remote->debuggedByAnother()) {
            if (showErrorBox)
                showErrorBox(QStringLiteral("Another debugger is already debugging this application."));
            return;
        }
    }
    AttachProject(project);
    GetViewScriptsForm()->ViewScript(unit);
}

void TfrmOrvaler::HandleProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
{
    switch (kind) {
    case pnProjectAdded:
    case pnUnitChanged: {
        QString name;
        project->GetName(name);
        if (isOwnApplicationName(name))
            return;
        // A host that another debugger started is that debugger's.
        if (const ComPtr<IRemoteDebugApplication> app = project->GetApplication())
            if (auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get());
                remote && remote->launchedByAnotherDebugger())
                return;
        QAction* autoBreak = action(QStringLiteral("AutoBreak"));
        const bool launchPending = SourceManager && SourceManager->LaunchPending;
        // AutoBreak counts only while it is enabled, which means while detached, so a running
        // session is not switched to a new project; a pending launch attaches regardless. After
        // attaching, CauseBreak asks the application to pause.
        if ((autoBreak->isEnabled() && autoBreak->isChecked()) || launchPending) {
            AttachProject(project);
            action(QStringLiteral("CauseBreak"))->trigger();
            // The pending launch is used up here; the next added unit is checked against
            // OpenedFile, so the file that was opened gets shown.
            if (launchPending) {
                SourceManager->LaunchPending = false;
                AwaitingOpenedUnit = true;
            }
        }
        break;
    }
    case pnEvaluating:
        // The run commands follow the evaluation: off while SourceManager evaluates, on otherwise.
        SetRunCommandsEnabled(!(SourceManager && SourceManager->Evaluating()));
        break;
    case pnUnitAdded:
        if (AwaitingOpenedUnit) {
            QList<TCustomUnit*> units;
            project->GetUnits(units);
            TCustomUnit* match = nullptr;
            // The last unit whose file name contains OpenedFile, ignoring case, becomes the match:
            // with OpenedFile "run.js" and units "lib/run.js" and "test/run.js", the match is the
            // second.
            for (TCustomUnit* u : units)
                if (u->FileName().contains(OpenedFile, Qt::CaseInsensitive))
                    match = u;
            // The match is shown only if it is the unit just added and is not already the active
            // source.
            if (match && match == unit && SourceManager &&
                !(SourceManager->ActiveSource() && SourceManager->ActiveSource()->UnitHandle() == unit))
                SourceManager->ShowUnit(unit);
            // The flag is cleared after the first added unit either way, so a later unit is never
            // shown by this rule.
            AwaitingOpenedUnit = false;
        }
        break;
    default:
        break;
    }
}

void TfrmOrvaler::HandleSourceNotification(TSourceManager*, TDebuggerSource* source, TSourceEvent event)
{
    // Showing a source makes its editor current, binds the frame's context commands to the
    // window's commands, applies the key scheme and names the file in the title; closing a source
    // clears the editor and the title.
    if (event == seShowSource) {
        // FrameOf may give null; the editor is then cleared, as for no source.
        TECSyntaxMemoFrame* shown = source ? TFrameSourceEditor::FrameOf(source->Frame()) : nullptr;
        SetCurrentEditor(shown ? shown->ScriptText : nullptr);
        ApplyEditorMenuIcons(shown);
        if (TECSyntaxMemoFrame* frame = shown)
            frame->BindCommands(action(QStringLiteral("ToggleBreakPointAction")), action(QStringLiteral("RunToCursor")),
                                action(QStringLiteral("AddSourceWatch")), action(QStringLiteral("Evaluate")),
                                action(QStringLiteral("CodeExplorerAction")));
        if (shown && KeyMappings)
            KeyMappings->ApplyToFrame(shown);
        UpdateCaption(source && source->UnitHandle() ? source->UnitHandle()->FileName() : QString());
    } else if (event == seSourceClosed) {
        SetCurrentEditor(nullptr);
        UpdateCaption(QString());
    }
    // The active source may change only after the notification; look again once it settles.
    editorCommands_->UpdateState();
    // Queued with zero delay, the second update runs after the source manager has finished this
    // notification.
    QTimer::singleShot(0, editorCommands_, &TEditorCommands::UpdateState);
}

void TfrmOrvaler::DebuggerBreak(TScriptProject*, TCustomUnit* unit, int line)
{
    // Line -1 has no position to mark: the unit is only shown, and the break state is not entered.
    if (line == -1) {
        if (SourceManager)
            SourceManager->ShowUnit(unit);
        return;
    }
    BreakUnit = unit;
    BreakLine = line;
    // Only the event is posted; event() reads BreakUnit and BreakLine when it arrives, so it sees
    // the values stored most recently.
    QCoreApplication::postEvent(this, new QEvent(WM_SHOWBREAK));
}

void TfrmOrvaler::DebuggerError(TScriptProject*, const QString& message, int line, TCustomUnit* unit)
{
    if (line == -1) {
        if (SourceManager)
            SourceManager->ShowUnit(unit);
        return;
    }
    // Works as in DebuggerBreak, and also keeps the message for the error box.
    BreakUnit = unit;
    BreakLine = line;
    ErrorText = message;
    QCoreApplication::postEvent(this, new QEvent(WM_SHOWERROR));
}

bool TfrmOrvaler::event(QEvent* e)
{
    if (e->type() == WM_SHOWBREAK) {
        TScriptProject* project = SourceManager ? SourceManager->Project() : nullptr;
        // A break is shown only when the project confirms the unit and line; otherwise the event
        // is dropped.
        if (project && project->CheckBreak(BreakUnit, BreakLine))
            ShowBreakPosition();
        // Returning true marks the event as handled; all other events go to QMainWindow.
        return true;
    }
    if (e->type() == WM_SHOWERROR) {
        // An error is shown without that check and is then reported in the box.
        ShowBreakPosition();
        if (showErrorBox)
            showErrorBox(ErrorText);
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmOrvaler::ShowBreakPosition()
{
    // Only the display is guarded. A failure is traced, and the window still enters the break
    // state below, so the run commands come back even when the position could not be shown.
    try {
        GetViewScriptsForm()->ViewScript(BreakUnit);
        raise();
        activateWindow();
        if (SourceManager) {
            // ExecUnit and the exec line record where the application is paused;
            // ShowExecutionPoint goes back to them.
            SourceManager->ExecUnit = BreakUnit;
            SourceManager->SetExecLine(BreakLine);
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmOrvaler.ShowBreakPosition"), e);
    }
    if (SourceManager)
        SourceManager->SetInBreak(true);
    SetRunCommandsEnabled(true);
}

void TfrmOrvaler::ResumeProject(int action)
{
    // The parameter named action hides the member function, hence this->action. The break state
    // and the run commands are switched off before Resume, so they are updated before the
    // application runs again.
    this->action(QStringLiteral("CauseBreak"))->setChecked(false);
    if (SourceManager)
        SourceManager->SetInBreak(false);
    SetRunCommandsEnabled(false);
    if (DebuggerHub && DebuggerHub->Project())
        DebuggerHub->Project()->Resume(action);
    // The active editor is repainted to reflect the break state just left.
    if (QWidget* w = ViewScriptsForm ? ViewScriptsForm->ActiveScriptTextWidget() : nullptr)
        w->update();
}

void TfrmOrvaler::RunToCursorExecute()
{
    // The run commands go off even when nothing can run: no SourceManager, no active frame, or no
    // caret line.
    SetRunCommandsEnabled(false);
    if (!SourceManager)
        return;
    SourceManager->SetInBreak(false);
    TCustomUnit* unit = SourceManager->ActiveSource() ? SourceManager->ActiveSource()->UnitHandle() : nullptr;
    ISourceEditor* frame = GetViewScriptsForm()->ActiveScriptTextFrame();
    // The target is the caret line of the active editor frame; a negative line means there is
    // none.
    if (frame && frame->CaretLine() >= 0 && DebuggerHub && DebuggerHub->Project())
        DebuggerHub->Project()->RunToCursor(unit, frame->CaretLine());
}

void TfrmOrvaler::StopDebugExecute()
{
    // Ends the session completely: the hub detaches, breakpoints are cleared, and every source is
    // closed through the script view when it exists, otherwise directly. Stop, closing the window,
    // attaching another project, detaching and Teardown all come here.
    if (SourceManager)
        SourceManager->SetInBreak(false);
    if (DebuggerHub)
        DebuggerHub->SetProject(nullptr);
    if (SourceManager && SourceManager->BreakPoints())
        SourceManager->BreakPoints()->Clear();
    if (ViewScriptsForm)
        ViewScriptsForm->CloseAll();
    else if (SourceManager)
        SourceManager->CloseAllSources();
    SetRunCommandsEnabled(false);
    SetAttachedCommandsEnabled(false);
    action(QStringLiteral("AutoBreak"))->setEnabled(true);
    if (SourceManager)
        SourceManager->SetProject(nullptr);
}

void TfrmOrvaler::CauseBreakExecute()
{
    // Without an attached project the command does nothing.
    if (DebuggerHub && DebuggerHub->Project())
        DebuggerHub->Project()->CauseBreak();
}

void TfrmOrvaler::CreateResultWindows()
{
    CreateResultWindow(true);
    CreateResultWindow(false);
    // A window closed by the user (Esc, or its panel's close button) is made again when its
    // View command runs or its panel is shown in any other way, so no panel stays empty.
    connect(action(QStringLiteral("ViewWatches")), &QAction::triggered, this, [this] { CreateResultWindow(true); });
    connect(action(QStringLiteral("LocalVariablesAction")), &QAction::triggered, this,
            [this] { CreateResultWindow(false); });
    // A panel that becomes visible by any route recreates a form that was closed.
    for (bool watches : {true, false})
        connect(dockPanel(QString::fromLatin1(watches ? "WatchListDockPanel" : "LocalVariablesDockPanel")),
                &QDockWidget::visibilityChanged, this, [this, watches](bool visible) {
                    if (visible)
                        CreateResultWindow(watches);
                });
    // Shows the watch panel, recreates a closed list and adds the expression under the cursor.
    connect(action(QStringLiteral("AddSourceWatch")), &QAction::triggered, this, [this] {
        ShowDockPanel(dockPanel(QStringLiteral("WatchListDockPanel")));
        CreateResultWindow(true);
        if (WatchesForm && SourceManager)
            WatchesForm->AddWatch(SourceManager->GetExpressionAtCursor());
    });
}

void TfrmOrvaler::CreateResultWindow(bool watches)
{
    QWidget* form = watches ? static_cast<QWidget*>(WatchesForm.data()) : LocalVariablesForm.data();
    // During teardown nothing is recreated, so signals that arrive while forms are deleted do not
    // make new ones.
    if (form || tornDown_)
        return;
    if (watches)
        form = WatchesForm = new TfrmWatches;
    else
        form = LocalVariablesForm = new TfrmLocalVariables;
    SetFormParentControl(form, dockPanel(QString::fromLatin1(watches ? "WatchListDockPanel" : "LocalVariablesDockPanel")));
    // Focus moves only when the form is visible, so a hidden panel does not take the keyboard.
    if (form->isVisible())
        form->setFocus();
}

void TfrmOrvaler::EvaluateExecute()
{
    // The evaluate form is made on first use and starts with the expression under the cursor, or
    // empty without a SourceManager.
    GetEvaluateForm()->ShowWithExpression(SourceManager ? SourceManager->GetExpressionAtCursor() : QString());
}

void TfrmOrvaler::ToggleBreakPointExecute()
{
    if (SourceManager)
        SourceManager->ToggleBreakPointAtCursor();
}

void TfrmOrvaler::createActions()
{
    // Each debug command comes from DebugCommandDefs and is kept in actions_ under its object
    // name.
    for (const TCommandDef& def : DebugCommandDefs()) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        const QString hint = QString::fromUtf8(def.hint);
        // Without a hint, the tool-tip is the caption without its '&': a caption "&Run" shows
        // "Run".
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
    // Made here because createMenus puts its command into the Help menu.
    CheckUpdateCommand = new TCheckUpdateCommand(this);

    connect(action("ExitAction"), &QAction::triggered, this, &QWidget::close);
    // ResumeProject gets 2 for Run, 3 for Step Into, 4 for Step Over and 5 for Step Out, and
    // passes the value on to the project's Resume.
    connect(action("Run"), &QAction::triggered, this, [this] { ResumeProject(2); });
    connect(action("StepOver"), &QAction::triggered, this, [this] { ResumeProject(4); });
    connect(action("StepInto"), &QAction::triggered, this, [this] { ResumeProject(3); });
    connect(action("StepOut"), &QAction::triggered, this, [this] { ResumeProject(5); });
    connect(action("RunToCursor"), &QAction::triggered, this, &TfrmOrvaler::RunToCursorExecute);
    connect(action("StopDebug"), &QAction::triggered, this, &TfrmOrvaler::StopDebugExecute);
    connect(action("CauseBreak"), &QAction::triggered, this, &TfrmOrvaler::CauseBreakExecute);
    connect(action("Evaluate"), &QAction::triggered, this, &TfrmOrvaler::EvaluateExecute);
    connect(action("ToggleBreakPointAction"), &QAction::triggered, this, &TfrmOrvaler::ToggleBreakPointExecute);
    connect(action("ShowExecutionPoint"), &QAction::triggered, this, [] {
        if (SourceManager)
            SourceManager->ShowUnitLine(SourceManager->ExecUnit, SourceManager->ExecLine());
    });
    connect(action("HelpAction"), &QAction::triggered, this, &TfrmOrvaler::HelpActionExecute);
    connect(action("About"), &QAction::triggered, this, &TfrmOrvaler::AboutExecute);
    connect(action("EnvironmentOptions"), &QAction::triggered, this, &TfrmOrvaler::EnvironmentOptionsExecute);

    // Each panel command shows its panel. Handlers connected later, such as the form recreation,
    // run after this one because Qt calls slots in connection order.
    for (auto [command, panel] : kPanelCommands) {
        const QString panelName = QString::fromLatin1(panel);
        connect(action(QString::fromLatin1(command)), &QAction::triggered, this,
                [this, panelName] { ShowDockPanel(dockPanel(panelName)); });
    }
}

// Each tool panel gets a holder widget with a zero-margin layout, into which SetFormParentControl
// later puts the panel's form; the dock is recorded in docks_ under its object name.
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
    // The background stays Dark until the script view fills the area; GetViewScriptsForm then
    // switches it to Window.
    sourceDockPanel_->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(sourceDockPanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    APPIconImage = new QLabel(sourceDockPanel_);
    APPIconImage->setObjectName(QStringLiteral("APPIconImage"));
    APPIconImage->setPixmap(ApplicationIcon().pixmap(QSize(48, 48), devicePixelRatio()));
    // The label stays hidden; it keeps the 48-pixel icon that AboutExecute hands to the About box.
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
    // Default arrangement: a right column with Running Scripts and Code Explorer as tabs, and a
    // bottom area with Local Variables and Watch List on the left and Call Stack, Command Window,
    // Breakpoints and Output as tabs on the right.
    auto d = [this](const char* n) { return dockPanel(QString::fromLatin1(n)); };
    for (QDockWidget* dock : docks_) {
        // Every panel is docked and shown first, so an earlier floating or hidden state does not
        // carry over.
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
    // The Output panel is tabbed only if it exists; createOpenAndRun adds it.
    if (d("OutputDockPanel"))
        tabifyDockWidget(d("CallStackDockPanel"), d("OutputDockPanel"));
    // Raising picks which tab of each group is on top.
    d("RunningScriptsDockPanel")->raise();
    d("LocalVariablesDockPanel")->raise();
    d("CallStackDockPanel")->raise();

    // Client area 792 by 562, top row 320 high, right column 201 wide, bottom split 436/356.
    resize(792, 562 + (menuBar() ? menuBar()->sizeHint().height() : 0) + 60);
    resizeDocks({d("RunningScriptsDockPanel")}, {201}, Qt::Horizontal);
    resizeDocks({d("LocalVariablesDockPanel")}, {166}, Qt::Vertical);
    resizeDocks({d("LocalVariablesDockPanel"), d("CallStackDockPanel")}, {436, 356}, Qt::Horizontal);
    // The window is then centred on the primary screen's available area.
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
    // A proxy item copies the command's enabled state, shortcut and tool-tip now and on every
    // change, and triggering the proxy triggers the command, so the menu item and the command stay
    // alike.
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
    // If the proxy's copy of the key were an application shortcut too, Qt would find two actions
    // on one key and treat it as ambiguous; the widget context keeps the copy for display in the
    // menu.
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
    // The Debug Windows submenu ends with the Evaluate command under a caption of its own.
    auto* evaluateItem = windows->addAction(QStringLiteral("E&valuate/Modify"));
    evaluateItem->setObjectName(QStringLiteral("EvaluateMenuItem"));
    evaluateItem->setShortcutContext(Qt::WidgetShortcut);
    syncProxy(evaluateItem, a("Evaluate"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("SearchMenu"));
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    // The editor commands fill the Edit, Search and View menus; the File menu gets its items later
    // from createOpenAndRun.
    editorCommands_->FillEditMenu(edit);
    editorCommands_->FillSearchMenu(search);
    editorCommands_->FillViewMenu(view);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("OptionsMenu"));
    options->addAction(a("EnvironmentOptions"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(a("HelpAction"));
    help->addAction(CheckUpdateCommand->CheckUpdateAction);
    help->addSeparator();
    help->addAction(a("About"));
}

void TfrmOrvaler::createToolBars()
{
    auto a = [this](const char* n) { return action(QString::fromLatin1(n)); };
    // The Debug bar is found later by its object name, and the address bar is inserted in front of
    // it.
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

    QToolBar* searchBar = addToolBar(QStringLiteral("Search"));
    searchBar->setObjectName(QStringLiteral("SearchBar"));
    editorCommands_->FillSearchBar(searchBar);
    QToolBar* editBar = addToolBar(QStringLiteral("Edit"));
    editBar->setObjectName(QStringLiteral("EditBar"));
    editorCommands_->FillEditBar(editBar);
}

void TfrmOrvaler::SetRunCommandsEnabled(bool enabled)
{
    // These commands are enabled by ShowBreakPosition and disabled when running resumes; one call
    // switches them all.
    for (const char* n : {"Run", "StepOver", "StepOut", "StepInto", "RunToCursor", "Evaluate", "ShowExecutionPoint"})
        action(QString::fromLatin1(n))->setEnabled(enabled);
    // Every change of the debugging state passes here or through the attached commands.
    UpdateStatusBar();
}

void TfrmOrvaler::SetAttachedCommandsEnabled(bool enabled)
{
    for (const char* n : {"CauseBreak", "StopDebug", "AddSourceBreakPoint", "AddSourceWatch"})
        action(QString::fromLatin1(n))->setEnabled(enabled);
    // AutoBreak works opposite to the attached commands: it can be changed only while detached.
    action(QStringLiteral("AutoBreak"))->setEnabled(!enabled);
    UpdateStatusBar();
}

void TfrmOrvaler::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setAccessibleName(QStringLiteral("Status"));
    // statusState_ shows the state that UpdateStatusBar computes; statusMessage_ shows the last
    // message and takes the remaining width.
    statusState_ = new QLabel(bar);
    statusState_->setObjectName(QStringLiteral("StatusState"));
    statusState_->setAccessibleName(QStringLiteral("Debugger state"));
    statusState_->setMinimumWidth(180);
    statusMessage_ = new QLabel(bar);
    statusMessage_->setObjectName(QStringLiteral("StatusMessage"));
    statusMessage_->setAccessibleName(QStringLiteral("Last message"));
    bar->addWidget(statusState_);
    bar->addWidget(statusMessage_, 1);
    UpdateStatusBar();
    // What the platform has to tell the user (an application cut off or not answering) goes
    // to the status bar as well as to standard error. It may be said on a platform thread.
    QPointer<QLabel> label = statusMessage_;
    // The label is held by a guarded pointer and the update is queued to the application object's
    // thread, so a message from another thread changes the label there, and one that arrives after
    // the label is gone is dropped.
    SetPlatformMessageHandler([label](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        QMetaObject::invokeMethod(qApp, [label, message] {
            if (label)
                label->setText(message);
        }, Qt::QueuedConnection);
    });
}

void TfrmOrvaler::UpdateStatusBar()
{
    // Does nothing before createStatusBar has made the label.
    if (!statusState_)
        return;
    QString state;
    TScriptProject* project = DebuggerHub ? DebuggerHub->Project() : nullptr;
    // The first matching state wins: Detached without a project, Evaluating only while paused,
    // then the break reason, and Running otherwise.
    if (!project) {
        state = QStringLiteral("Detached");
    } else if (SourceManager && SourceManager->InBreak() && SourceManager->Evaluating()) {
        state = QStringLiteral("Evaluating");
    } else if (SourceManager && SourceManager->InBreak()) {
        const auto* orval = dynamic_cast<TOrvalProject*>(project);
        // A project that is not a TOrvalProject shows "Paused at a breakpoint", as does any reason
        // not listed.
        switch (orval ? orval->BreakReason() : BREAKREASON_BREAKPOINT) {
        case BREAKREASON_STEP: state = QStringLiteral("Paused after a step"); break;
        case BREAKREASON_ERROR: state = QStringLiteral("Paused at an error"); break;
        case BREAKREASON_DEBUGGER_HALT:
        case BREAKREASON_HOST_INITIATED: state = QStringLiteral("Paused at a break request"); break;
        case BREAKREASON_LANGUAGE_INITIATED: state = QStringLiteral("Paused at a break in the script"); break;
        default: state = QStringLiteral("Paused at a breakpoint"); break;
        }
    } else {
        state = QStringLiteral("Running");
    }
    // The select-script form marks the attached project, or none when detached.
    if (SelectScriptForm)
        SelectScriptForm->MarkAttached(project);
    if (project) {
        QString name;
        try {
            project->GetName(name);
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TfrmOrvaler.UpdateStatusBar GetName"), e);
        }
        // The project's name follows the state, as in "Paused after a step - name"; a failing
        // GetName is traced and leaves the state text alone.
        if (!name.isEmpty())
            state += QStringLiteral(" - ") + name;
    }
    statusState_->setText(state);
}

void TfrmOrvaler::ReportProjectEnded(TScriptProject* project)
{
    // Only a host that said goodbye with its exit code ended normally; any other loss of the
    // application (killed, crashed, connection lost) is the host ending unexpectedly.
    int code = -1;
    // code stays -1, meaning no exit code was reported, unless a remote application supplies one.
    try {
        const ComPtr<IRemoteDebugApplication> app = project ? project->GetApplication() : ComPtr<IRemoteDebugApplication>();
        if (auto* remote = dynamic_cast<orval::platform::RemoteApplication*>(app.get()))
            code = remote->exitCode();
        // A Node.js script that ran to its end: its process exits (and tells its exit code)
        // only once the debugger has let go of it.
        if (auto* cdp = dynamic_cast<orval::platform::cdp::CdpApplication*>(app.get()); cdp && cdp->target()->scriptEnded) {
            // The exit code is not known here; ReportScriptExit replaces exactly this text once
            // the process ends.
            statusMessage_->setText(QStringLiteral("script ended"));
            return;
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmOrvaler.ReportProjectEnded"), e);
    }
    // Exit code 3 gives "script ended with exit code 3"; -1 gives "host ended unexpectedly".
    statusMessage_->setText(code >= 0 ? QStringLiteral("script ended with exit code %1").arg(code)
                                      : QStringLiteral("host ended unexpectedly"));
}

void TfrmOrvaler::ReportScriptExit(int exitCode, bool crashed)
{
    // Only the exact text "script ended" is replaced, so a message set since then, including the
    // empty text left by a new attach, stays.
    if (statusMessage_ && statusMessage_->text() == QLatin1String("script ended"))
        statusMessage_->setText(crashed ? QStringLiteral("host ended unexpectedly")
                                        : QStringLiteral("script ended with exit code %1").arg(exitCode));
}

QString TfrmOrvaler::StatusStateText() const
{
    return statusState_ ? statusState_->text() : QString();
}

QString TfrmOrvaler::StatusMessageText() const
{
    return statusMessage_ ? statusMessage_->text() : QString();
}

bool TfrmOrvaler::autoBreakChecked() const
{
    return action(QStringLiteral("AutoBreak"))->isChecked();
}

void TfrmOrvaler::UpdateCaption(const QString& name)
{
    // The title is "Orvaler V1" alone, or "Orvaler V1 - " followed by the file name.
    setWindowTitle(name.isEmpty() ? QString::fromLatin1(kTitle)
                                  : QStringLiteral("%1 - %2").arg(QString::fromLatin1(kTitle), name));
}

void TfrmOrvaler::ShowDockPanel(QDockWidget* panel)
{
    if (!panel)
        return;
    // An auto-hidden panel stays hidden and slides out after its forms are restored; any other
    // panel is shown and brought to the front of its tab group.
    const bool autoHidden = AutoHide && AutoHide->IsAutoHidden(panel);
    if (!autoHidden) {
        if (panel->isHidden())
            panel->show();
        panel->raise();
    }
    // The panel's forms are the holder's direct children; a hidden one is shown again unless it is
    // a window of its own.
    QWidget* holder = TAutoHide::PanelClient(panel);
    if (!holder)
        return;
    // A tool form closed inside its panel (Esc, its own close) comes back with the panel.
    for (QWidget* form : holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (form->isHidden() && !form->isWindow())
            form->show();
    // An auto-hidden panel slides out instead, and takes the keyboard itself.
    if (autoHidden) {
        AutoHide->SlideOut(panel);
        return;
    }
    // The keyboard goes into the panel: to its first control that takes focus by Tab.
    QWidget* target = holder;
    // The search goes through every descendant in Qt's child order; if none is suitable, the
    // holder itself gets the focus.
    for (QWidget* w : holder->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(holder) && w->isEnabled()) {
            target = w;
            break;
        }
    target->setFocus(Qt::ShortcutFocusReason);
}

void TfrmOrvaler::SetFormParentControl(QWidget* form, QWidget* panel)
{
    if (!form || !panel)
        return;
    QWidget* target = panel;
    // A dock's form goes into the dock's client holder; any other widget, such as the source area,
    // takes the form directly. A null form, panel or holder means nothing happens.
    if (auto* dock = qobject_cast<QDockWidget*>(panel))
        target = TAutoHide::PanelClient(dock);
    if (!target)
        return;
    form->setParent(target, Qt::Widget);
    // Through the holder's layout the form fills the panel; without a layout it is only
    // reparented.
    if (QLayout* layout = target->layout())
        layout->addWidget(form);
    form->show();
}

void TfrmOrvaler::HelpActionExecute()
{
    // The manual is part of the program, so Help always has something to show.
    if (!HelpViewer)
        HelpViewer = new THelpViewer(this);
    HelpViewer->show();
    HelpViewer->raise();
    HelpViewer->activateWindow();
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
    // Closing is never refused; a paused application is let go first.
    if (SourceManager && SourceManager->InBreak())
        StopDebugExecute();
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Call stack, command window and evaluate dialog

void TfrmOrvaler::createStackWindows()
{
    // Both forms are made at once, so their panels have content after FormCreate.
    GetCallStackForm();
    GetCommandWindowForm();
    // Their View commands show the panel (connected with the other panels); a window closed
    // with Esc is made again so the panel is never empty.
    connect(action(QStringLiteral("CallStack")), &QAction::triggered, this,
            [this] { GetCallStackForm()->tvFrames->setFocus(); });
    // After showing the panel, each View command puts the keyboard into the form: the frame tree
    // of the call stack, or the input of the command window.
    connect(action(QStringLiteral("CommandWindowAction")), &QAction::triggered, this,
            [this] { GetCommandWindowForm()->CommandMemo->setFocus(); });
}

namespace {
// A tool window closed by the user takes its panel away with it.
void hidePanelWhenFreed(TfrmOrvaler* window, QWidget* form, const QString& panelName, const bool& tornDown)
{
    // tornDown refers to the window's own flag and is read when the form is destroyed: during
    // teardown the panels are left as they are, otherwise the freed form's panel is hidden. The
    // window is the connection's context, so the handler ends with it.
    QObject::connect(form, &QObject::destroyed, window, [window, panelName, &tornDown] {
        if (!tornDown)
            if (QDockWidget* panel = window->dockPanel(panelName))
                panel->hide();
    });
}
} // namespace

TfrmCallStack* TfrmOrvaler::GetCallStackForm()
{
    if (!CallStackForm) {
        CallStackForm = new TfrmCallStack;
        SetFormParentControl(CallStackForm, dockPanel(QStringLiteral("CallStackDockPanel")));
        // Closing the form hides its panel; the View command recreates the form through this
        // getter.
        hidePanelWhenFreed(this, CallStackForm, QStringLiteral("CallStackDockPanel"), tornDown_);
    }
    return CallStackForm;
}

TfrmCommandWindow* TfrmOrvaler::GetCommandWindowForm()
{
    if (!CommandWindowForm) {
        CommandWindowForm = new TfrmCommandWindow;
        SetFormParentControl(CommandWindowForm, dockPanel(QStringLiteral("CommandWindowDockPanel")));
        hidePanelWhenFreed(this, CommandWindowForm, QStringLiteral("CommandWindowDockPanel"), tornDown_);
    }
    return CommandWindowForm;
}

TfrmEvaluate* TfrmOrvaler::GetEvaluateForm()
{
    // The evaluate form takes this window as its parent and is not placed in any panel.
    if (!EvaluateForm)
        EvaluateForm = new TfrmEvaluate(this);
    return EvaluateForm;
}

// ---------------------------------------------------------------------------------------
// Open and run, file commands, host settings, the Output panel

void TfrmOrvaler::createOpenAndRun()
{
    OpenAndRun = new TOpenAndRun(this);
    HostSettingsMenu = new THostSettingsMenu(this);
    // The Output panel joins docks_ here, after createDocks, and ApplyDefaultLayout tabs it with
    // the call stack.
    addToolPanel(QStringLiteral("OutputDockPanel"), QStringLiteral("Output"));
    OutputForm = new TfrmOutput;
    SetFormParentControl(OutputForm, dockPanel(QStringLiteral("OutputDockPanel")));
    // OpenAndRun keeps the form through a guarded pointer and writes started scripts' output to
    // it.
    OpenAndRun->SetOutputForm(OutputForm);

    // So far the File menu holds only Exit; FillFileMenu puts the file commands in front of it.
    if (auto* file = menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu")))
        OpenAndRun->FillFileMenu(file, action(QStringLiteral("ExitAction")));
    if (auto* options = menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"))) {
        options->addSeparator();
        options->addMenu(HostSettingsMenu->IEOptionsSubItem);
    }
    if (auto* editBar = findChild<QToolBar*>(QStringLiteral("EditBar")))
        OpenAndRun->AddSaveToEditBar(editBar);
    // The address bar shares the first row with the menu; the others stay on the second.
    QToolBar* unc = OpenAndRun->CreateOpenUncBar(this);
    if (auto* first = findChild<QToolBar*>(QStringLiteral("DebugBar"))) {
        insertToolBar(first, unc);
        insertToolBarBreak(first);
    } else {
        addToolBar(unc);
    }
    // The host-settings bar is added after all the other bars.
    addToolBar(HostSettingsMenu->CreateToolBar(this));
}
