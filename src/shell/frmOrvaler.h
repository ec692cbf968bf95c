#pragma once
// The debugger's one top-level window: docking area, menus, tool bars, commands, and the
// place where engine events become visible state.

#include <QHash>
#include <QMainWindow>
#include <QEvent>
#include <QPointer>
#include <functional>

class QAction;
class QDockWidget;
class QMenu;
class QToolBar;
class QLabel;
class TfrmViewScripts;
class TfrmSelectScript;
class TfrmCallStack;
class TfrmCommandWindow;
class TfrmEvaluate;
class TfrmViewBreakPoints;
class TfrmCodeExplorer;
class TSyntaxMemo;
class TfrmWatches;
class TfrmLocalVariables;
class TScriptProject;
class TCustomUnit;
class TDebuggerSource;
class TSourceManager;
class TEditorCommands;
class TOpenAndRun;
class THostSettingsMenu;
class TfrmOutput;
class TDesktops;
class TEditorOptionsCommand;
class TKeyMappingSchemes;
class TAutoHide;
class TCheckUpdateCommand;
class THelpViewer;
enum TProjectNotification : int;
enum TSourceEvent : int;

class TfrmOrvaler : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmOrvaler(QWidget* parent = nullptr);
    ~TfrmOrvaler() override;

    // Commands by their design names ("Run", "StepOver", ...).
    QAction* action(const QString& name) const { return actions_.value(name); }
    QDockWidget* dockPanel(const QString& name) const { return docks_.value(name); }
    QWidget* SourceDockPanel() const { return sourceDockPanel_; }
    // The Edit, Search and View commands that act on the current editor.
    TEditorCommands* EditorCommands() const { return editorCommands_; }

    void SetRunCommandsEnabled(bool enabled);
    void SetAttachedCommandsEnabled(bool enabled);
    void UpdateCaption(const QString& name);
    // The status bar: what the debugger does now, and how the last debugged script ended.
    QString StatusStateText() const;
    QString StatusMessageText() const;
    // A Node.js script the debugger started has exited: its exit code completes the message
    // that its application ended, which comes first.
    void ReportScriptExit(int exitCode, bool crashed);
    void ShowDockPanel(QDockWidget* panel);
    static void SetFormParentControl(QWidget* form, QWidget* panel);

    // The arrangement every start begins from, before a saved desktop is applied.
    void ApplyDefaultLayout();

    bool autoBreakChecked() const;

    // Debugging state.
    TfrmViewScripts* GetViewScriptsForm();
    void AttachProject(TScriptProject* project);
    void AttachAndShowUnit(TScriptProject* project, TCustomUnit* unit);
    void ShowBreakPosition();
    void ResumeProject(int action);
    void RunToCursorExecute();
    void StopDebugExecute();
    void CauseBreakExecute();
    void EvaluateExecute();
    void ToggleBreakPointExecute();

    void HandleProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);
    void HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event);
    void DebuggerBreak(TScriptProject* project, TCustomUnit* unit, int line);
    void DebuggerError(TScriptProject* project, const QString& message, int line, TCustomUnit* unit);

    // Creates the debug manager and the docked tool windows; the program calls it once the
    // window is constructed.
    void FormCreate();

    // The posted events that show a break or an error outside the engine's callback.
    static const QEvent::Type WM_SHOWBREAK;
    static const QEvent::Type WM_SHOWERROR;

    TCustomUnit* BreakUnit = nullptr;
    int BreakLine = -1;
    QString ErrorText;
    QString OpenedFile;
    bool AwaitingOpenedUnit = false;
    QPointer<TfrmViewScripts> ViewScriptsForm;
    QPointer<TfrmSelectScript> SelectScriptForm;
    QPointer<TfrmCallStack> CallStackForm;
    QPointer<TfrmCommandWindow> CommandWindowForm;
    QPointer<TfrmEvaluate> EvaluateForm;
    // The call stack and command windows docked in their panels, and the floating evaluate
    // dialog; each is made when missing (a closed tool window frees itself).
    TfrmCallStack* GetCallStackForm();
    TfrmCommandWindow* GetCommandWindowForm();
    TfrmEvaluate* GetEvaluateForm();
    // The breakpoints window and the code explorer; made again by their View commands after
    // the user closed them.
    QPointer<TfrmViewBreakPoints> frmViewBreakPoints;
    QPointer<TfrmCodeExplorer> frmCodeExplorer;
    // The editor of the source shown last; changed only through SetCurrentEditor.
    QPointer<TSyntaxMemo> CurrentEditor;
    void SetCurrentEditor(TSyntaxMemo* editor);
    // Creates whichever of the breakpoints window and the code explorer does not exist.
    void CreateBreakPointAndExplorerForms();
    bool breakPointFormsWired_ = false;
    QPointer<TfrmWatches> WatchesForm;
    QPointer<TfrmLocalVariables> LocalVariablesForm;

    // Open and run, the file commands, the host settings switches and the scripts' console.
    TOpenAndRun* OpenAndRun = nullptr;
    THostSettingsMenu* HostSettingsMenu = nullptr;
    QPointer<TfrmOutput> OutputForm;
    // Saved arrangements of this window: the DeskTops list, Save Desktop..., Delete Desktop....
    TDesktops* Desktops = nullptr;
    // "&Editor Options": the options every source editor receives.
    TEditorOptionsCommand* EditorOptionsCommand = nullptr;
    // The key-mapping schemes, "Customize..." and the shared key mapping of all editors.
    TKeyMappingSchemes* KeyMappings = nullptr;
    // Tool panels unpinned to tabs on the window's edges.
    TAutoHide* AutoHide = nullptr;
    // "Check Update..." of the Help menu.
    TCheckUpdateCommand* CheckUpdateCommand = nullptr;
    // The user manual's window, made by the first Help.
    QPointer<THelpViewer> HelpViewer;

    // The error box after an error stop; replaceable so tests see it without a modal loop.
    std::function<void(const QString& text)> showErrorBox;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createActions();
    void createDocks();
    void createMenus();
    void createToolBars();
    void createStackWindows();
    void createStatusBar();
    void UpdateStatusBar();
    void ReportProjectEnded(TScriptProject* project);
    void createOpenAndRun();
    QDockWidget* addToolPanel(const QString& objectName, const QString& title);

    // The watch list and local variables windows in their panels, and the commands that
    // show them again after the user closed them.
    void CreateResultWindows();
    void CreateResultWindow(bool watches);

    void HelpActionExecute();
    void AboutExecute();
    void EnvironmentOptionsExecute();

    QHash<QString, QAction*> actions_;
    QHash<QString, QDockWidget*> docks_;
    QWidget* sourceDockPanel_ = nullptr;
    TEditorCommands* editorCommands_ = nullptr;
    QLabel* APPIconImage = nullptr;
    QLabel* statusState_ = nullptr;
    QLabel* statusMessage_ = nullptr;
    bool listening_ = false;
    bool tornDown_ = false;
    void Teardown();
};
