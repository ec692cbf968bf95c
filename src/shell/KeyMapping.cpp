/*
 * Connects the editor command table to the main window's key-mapping schemes and applies the
 * resulting keys to the window's commands. The constructor registers the debugger's commands and
 * creates one checkable action per scheme in an exclusive group, plus Customize. It places them in
 * a submenu of the Options menu. Triggering a scheme writes its name to the registry, takes the
 * user's stored text for it or else the built-in text, and loads that into SyntKeyMapping1.
 * ApplyCommandShortcuts then copies the mapping's keys, and most commands' hints, onto the
 * matching actions and editor frames. CustomizeExecute edits a copy of the mapping in a dialog and
 * stores only text that differs from the built-in one.
 */
#include "shell/KeyMapping.h"

#include "shell/EditorCommands.h"
#include "shell/KeyMappingDialog.h"
#include "shell/OpenAndRun.h"
#include "ui/windows/frmOutput.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/keymapping.h"
#include "util/registry.h"
#include "util/trace.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

// Built-in mapping text of the "VSNet" scheme. It is given unchanged to SyntKeyMapping1->SetText
// whenever the registry holds no "scheme-VSNet" value. The Delphi scheme has no such text and
// passes an empty QString instead.
const char* const kVSNetKeyMapping =
    "(-9999;74;0)(-9991;78;0)(-9996;207A;0)(-9997;7A;0)(-9998;79;0)(-9994;2074;0)(-9985;C054;0)(-9975;4048;0)(564;4047;0)";
// Built-in mapping text of the "eclipse" scheme, used in the same way when "scheme-eclipse" is
// absent or empty.
const char* const kEclipseKeyMapping =
    "(564;404C;0)(-9999;77;0)(-9996;76;0)(-9995;4052;0)(-9975;0;0)(-9997;74;0)(-9991;6042;0)(-9998;75;0)(350;C025;0)"
    "(351;C027;0)(-9976;404B;0)";

// Builds the table once, as a function-local static. RegisterDebuggerCommands adds the entries to
// the command table in this order, and ApplyCommandShortcuts applies them in this order. Every
// number is negative, which lets the customize dialog list these commands ahead of the editor's. A
// null DefaultKey registers shortcut 0. The entries flagged true keep the hint their action
// already has.
const std::vector<TDebuggerCommandDef>& DebuggerCommandDefs()
{
    static const std::vector<TDebuggerCommandDef> defs = {
        {-9999, "Run", "Run", "F9", "Run"},
        {-9998, "Step Over", "Step Over", "F8", "StepOver"},
        {-9996, "Step Out", "Step Out", "Shift+F8", "StepOut"},
        {-9997, "Step Into", "Step Into", "F7", "StepInto"},
        {-9995, "Run to cursor", "Run to cursor", "F4", "RunToCursor"},
        {-9994, "Stop", "Stop debugging", "Ctrl+F2", "StopDebug"},
        {-9993, "Break at next statement", "Break at next statement", nullptr, "CauseBreak"},
        {-9992, "Show Execution Point", "Show Execution Point", nullptr, "ShowExecutionPoint"},
        {-9991, "Toggle Break Point", "Toggle Break Point", "F5", "ToggleBreakPointAction"},
        {-9990, "Add Watch", "Add Watch at cursor", "Ctrl+F5", "AddSourceWatch"},
        {-9989, "Add Break Point", "Add current line to Break Point", nullptr, "AddSourceBreakPoint"},
        {-9988, "Auto Break", "Auto Break", nullptr, "AutoBreak"},
        {-9987, "Evaluate", "Evaluate/Modify", "Ctrl+F7", "Evaluate"},
        {-9986, "View Running Scripts...", "View Running Scripts...", "Ctrl+Alt+N", "RunningScripts"},
        {-9985, "View Code Explorer", "view code explorer", "Ctrl+Shift+E", "CodeExplorerAction"},
        {-9984, "View Beakpoints", "View Beakpoints", "Ctrl+Alt+B", "ViewBreakPoints"},
        {-9983, "View CallStack", "View CallStack", "Ctrl+Alt+S", "CallStack"},
        {-9982, "View Command Window", "View Command Window", "Ctrl+Alt+I", "CommandWindowAction"},
        {-9981, "View Watches Window", "View Watches Window", "Ctrl+Alt+W", "ViewWatches"},
        {-9980, "View Local Variables", "View Local Variables", "Ctrl+Alt+L", "LocalVariablesAction"},
        {-9979, "Save Current DeskTop", "Save Current DeskTop", nullptr, "SaveDeskTopAction"},
        {-9978, "Delete DeskTop", "Delete DeskTop", nullptr, "DeleteDeskTopAction"},
        {-9977, "Find", "Find specific text", "Ctrl+F", "ecFind"},
        {-9976, "Find Again", "Find Again", "F3", "ecSearchAgain"},
        {-9975, "Replace", "Replace specific text", "Ctrl+R", "ecReplace"},
        {-9974, "Save", "Save", "Ctrl+S", "SaveAction"},
        {-9973, "Save As...", "Save as...", nullptr, "SaveAsAction"},
        {-9972, "Close...", "Close...", "Ctrl+F4", "CloseAction"},
        {-9971, "Export to RTF...", "Export to RTF...", nullptr, "ecExportToRtf"},
        {-9970, "Page Setup...", "Page Setup...", nullptr, "ecPageSetup"},
        {-9969, "Print Setup...", "Print Setup...", nullptr, "PrintSetupAction"},
        {-9968, "Print Preview...", "Print Preview...", nullptr, "ecPreview"},
        {-9967, "Print...", "Print...", nullptr, "ecPrint"},
        // The window's other commands, so that every command can be given a key of the user's.
        {-9966, "Help", "Help", "F1", "HelpAction", true},
        {-9965, "Open File...", "Open File...", nullptr, "OpenAndRunAction", true},
        {-9964, "Open URL...", "Open URL...", nullptr, "OpenURLAction", true},
        {-9963, "Open in Node.js...", "Open in Node.js...", nullptr, "OpenInNodeAction", true},
        {-9962, "Debugger Options", "Debugger Options", nullptr, "EnvironmentOptions", true},
        {-9961, "Editor Options", "Editor Options", nullptr, "EditorOptionsAction", true},
        {-9960, "About", "About ...", nullptr, "About", true},
        {-9959, "Exit", "Exit", nullptr, "ExitAction", true},
    };
    return defs;
}

namespace {

// The editor's own commands that main-window commands stand for.
const std::pair<int, const char*> EditorCommandActions[] = {
    {600, "ecUndo"},
    {601, "ecRedo"},
    {602, "ecCopy"},
    {603, "ecCut"},
    {604, "ecPaste"},
    {605, "ecClear"},
    {606, "ecCopyAsRtf"},
    {607, "ecSelectAll"},
    {ecIndentCommand, "ecIndent"},
    {ecUnindentCommand, "ecUnindent"},
    {608, "ecSortAscending"},
    {609, "ecSortDescending"},
    {ecCommentLinesCommand, "ecCommentLines"},
    {ecUncommentLinesCommand, "ecUncommentLines"},
    {610, "ecDropMarker"},
    {611, "ecCollectMarker"},
    {612, "ecSwapMarker"},
    {620, "ecToggleBookmark0"}, {621, "ecToggleBookmark1"}, {622, "ecToggleBookmark2"}, {623, "ecToggleBookmark3"},
    {624, "ecToggleBookmark4"}, {625, "ecToggleBookmark5"}, {626, "ecToggleBookmark6"}, {627, "ecToggleBookmark7"},
    {628, "ecToggleBookmark8"}, {629, "ecToggleBookmark9"},
    {630, "ecGotoBookmark0"}, {631, "ecGotoBookmark1"}, {632, "ecGotoBookmark2"}, {633, "ecGotoBookmark3"},
    {634, "ecGotoBookmark4"}, {635, "ecGotoBookmark5"}, {636, "ecGotoBookmark6"}, {637, "ecGotoBookmark7"},
    {638, "ecGotoBookmark8"}, {639, "ecGotoBookmark9"},
    {640, "ecMatchBracket"},
    {641, "ecSearchPrior"},
    {642, "ecFindCurrentWordNext"},
    {643, "ecFindCurrentWordPrior"},
    {ecGotoLineCommand, "ecGotoLine"},
    {644, "ecShowNonPrinted"},
    {645, "ecWordWrap"},
    {646, "ecFullExpand"},
    {647, "ecFullCollapse"},
    {648, "ecCollapseSelection"},
    {649, "ecToggleCollapse"},
};

// Turns up to two stored shortcut codes into key sequences. It drops codes that give an empty
// sequence and drops a second code that repeats the first. For example, first F3 and second 0
// yields just F3, and equal first and second yields one sequence. The action is only updated when
// the resulting list differs from its current shortcuts.
void applyShortCuts(QAction* action, int first, int second)
{
    QList<QKeySequence> keys;
    for (int key : {first, second})
        if (const QKeySequence sequence = KeyFromShortCut(key); !sequence.isEmpty() && !keys.contains(sequence))
            keys << sequence;
    if (action->shortcuts() != keys)
        action->setShortcuts(keys);
}

} // namespace

void RegisterDebuggerCommands()
{
    for (const TDebuggerCommandDef& def : DebuggerCommandDefs()) {
        TEditorCommandEntry e;
        e.Command = def.Command;
        e.Name = QString::fromLatin1(def.Name);
        e.Description = QString::fromLatin1(def.Description);
        // For a default such as "Shift+F8", the text is parsed into a QKeySequence and its first
        // key combination is converted to the table's shortcut code.
        e.ShortCut = def.DefaultKey ? ShortCutFromKey(QKeySequence(QString::fromLatin1(def.DefaultKey))[0]) : 0;
        RegisterEditorCommand(e);
    }
}

// Order matters: the debugger commands must be in the table before SyntKeyMapping1 and the scheme
// actions exist. Only commands found in the table get keys or hints in ApplyCommandShortcuts.
TKeyMappingSchemes::TKeyMappingSchemes(TfrmOrvaler* window) : QObject(window), window_(window)
{
    setObjectName(QStringLiteral("KeyMappingSchemes"));
    RegisterDebuggerCommands();
    SyntKeyMapping1 = new TSyntKeyMapping(this);
    SyntKeyMapping1->setObjectName(QStringLiteral("SyntKeyMapping1"));

    group_ = new QActionGroup(this);
    // Exclusive, so checking one scheme unchecks the others. GetSchemeDefaults then finds at most
    // one checked action.
    group_->setExclusive(true);
    VSNetKeyMappingAction = makeScheme("VSNetKeyMappingAction", QStringLiteral("VS.NET(TM) emulation"),
                                       QStringLiteral("VSNet"), QString::fromLatin1(kVSNetKeyMapping));
    DelphiKeyMappingAction =
        makeScheme("DelphiKeyMappingAction", QStringLiteral("Delphi(TM) emulation"), QStringLiteral("delphi"), QString());
    EclipseKeyMappingAction = makeScheme("EclipseKeyMappingAction", QStringLiteral("Eclipse(TM) emulation"),
                                         QStringLiteral("eclipse"), QString::fromLatin1(kEclipseKeyMapping));
    // setChecked emits no triggered signal. So the constructor writes nothing to the registry and
    // applies no shortcuts until a scheme action fires, for example through LoadKeyMappingScheme.
    DelphiKeyMappingAction->setChecked(true);

    CustomizeKeyMappingAction = new QAction(QStringLiteral("Customize..."), window);
    CustomizeKeyMappingAction->setObjectName(QStringLiteral("CustomizeKeyMappingAction"));
    connect(CustomizeKeyMappingAction, &QAction::triggered, this, &TKeyMappingSchemes::CustomizeExecute);

    KeyMappingMenu = new QMenu(QStringLiteral("Key Mapping"), window);
    KeyMappingMenu->setObjectName(QStringLiteral("KeyMappingMenu"));
    KeyMappingMenu->addAction(VSNetKeyMappingAction);
    KeyMappingMenu->addAction(DelphiKeyMappingAction);
    KeyMappingMenu->addAction(EclipseKeyMappingAction);
    KeyMappingMenu->addSeparator();
    KeyMappingMenu->addAction(CustomizeKeyMappingAction);
    // Without a menu named "OptionsMenu" the submenu is created but placed in no menu.
    if (auto* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"))) {
        // After the option dialogs, ahead of the host settings.
        QAction* before = nullptr;
        for (QAction* a : options->actions())
            if (a->isSeparator()) {
                before = a;
                break;
            }
        // A null 'before', meaning the Options menu has no separator, makes insertMenu append the
        // submenu at the end.
        options->insertMenu(before, KeyMappingMenu);
    }

    // The default runs the dialog in its own modal loop. CustomizeExecute does nothing when this
    // is empty or returns false.
    execDialog = [](TKeyMappingDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    // Tool bar buttons name their key in the tool tip; the commands' own hints stay as they are.
    qApp->installEventFilter(this);
}

// The value names "scheme" and "scheme-<name>" are kept under this registry path below the
// program's root.
QString TKeyMappingSchemes::KeyMappingKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\KeyMapping");
}

QAction* TKeyMappingSchemes::makeScheme(const char* objectName, const QString& caption, const QString& scheme,
                                        const QString& text)
{
    auto* a = new QAction(caption, window_);
    a->setObjectName(QString::fromLatin1(objectName));
    a->setCheckable(true);
    // The scheme name and built-in text are kept as dynamic properties so GetSchemeDefaults can
    // read them back from whichever action is checked.
    a->setProperty("scheme", scheme);
    a->setProperty("builtInText", text);
    group_->addAction(a);
    // The lambda keeps its own copies of scheme and text, so triggering the action needs nothing
    // else from this call.
    connect(a, &QAction::triggered, this, [this, scheme, text] { SelectKeyMappingScheme(scheme, text); });
    return a;
}

void TKeyMappingSchemes::LoadKeyMappingScheme()
{
    QString scheme;
    try {
        const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, KeyMappingKey());
        // The key is opened for writing even here, which matches SelectKeyMappingScheme and
        // CustomizeExecute.
        scheme = key.readString(QStringLiteral("scheme"));
    } catch (const std::exception& e) {
        // The commands keep the shortcuts they were made with.
        TraceException(QStringLiteral("TfrmOrvaler.LoadKeyMappingScheme"), e);
        return;
    }
    // Any stored name other than "VSNet" or "eclipse", including none, selects the Delphi scheme.
    QAction* chosen = DelphiKeyMappingAction;
    if (scheme == QLatin1String("VSNet"))
        chosen = VSNetKeyMappingAction;
    else if (scheme == QLatin1String("eclipse"))
        chosen = EclipseKeyMappingAction;
    chosen->setChecked(true);
    // Checking alone would not reach SelectKeyMappingScheme; trigger runs the connected lambda,
    // which applies the scheme's keys.
    chosen->trigger();
}

// Writes the scheme name first, then reads that scheme's user text. For example, selecting
// "eclipse" with no "scheme-eclipse" value loads kEclipseKeyMapping. If any registry step throws,
// the text is cleared, so SetText receives an empty text and the shortcuts are applied from that.
void TKeyMappingSchemes::SelectKeyMappingScheme(const QString& name, const QString& builtInText)
{
    QString text;
    try {
        const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, KeyMappingKey());
        key.writeString(QStringLiteral("scheme"), name);
        text = key.readString(QStringLiteral("scheme-") + name);
        if (text.isEmpty())
            text = builtInText;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmOrvaler.SelectKeyMappingScheme"), e);
        text.clear();
    }
    SyntKeyMapping1->SetText(text);
    ApplyCommandShortcuts();
}

void TKeyMappingSchemes::GetSchemeDefaults(QString& name, QString& builtInText) const
{
    name.clear();
    builtInText.clear();
    // When no scheme is checked, both outputs stay cleared.
    if (QAction* a = group_->checkedAction()) {
        name = a->property("scheme").toString();
        builtInText = a->property("builtInText").toString();
    }
}

QAction* TKeyMappingSchemes::commandAction(const char* name) const
{
    // The window's own command lists first: tool windows have commands of the same names
    // (the watch window's AddSourceWatch, ...), which keep their own keys.
    const QString n = QString::fromLatin1(name);
    // Search order is window, editing commands, open-and-run commands, and finally the window's
    // direct QAction children. Actions nested deeper in other objects are not found, and nullptr
    // is returned when nothing matches.
    if (QAction* a = window_->action(n))
        return a;
    if (TEditorCommands* editing = window_->EditorCommands())
        if (QAction* a = editing->action(n))
            return a;
    if (window_->OpenAndRun)
        if (QAction* a = window_->OpenAndRun->action(n))
            return a;
    return window_->findChild<QAction*>(n, Qt::FindDirectChildrenOnly);
}

void TKeyMappingSchemes::ApplyCommandShortcuts()
{
    // Silently skips a command that has no action or no table entry. For example, ecReplace gets
    // no key if neither lookup finds it.
    auto apply = [this](int command, const char* actionName, bool keepsHint) {
        QAction* action = commandAction(actionName);
        const TEditorCommandEntry* entry = FindEditorCommand(command);
        if (!action || !entry)
            return;
        // The table's description replaces both the tool tip and the status tip. For instance, the
        // action of -9976 is given "Find Again".
        if (!keepsHint) {
            action->setToolTip(entry->Description);
            action->setStatusTip(entry->Description);
        }
        int first, second;
        // Both outputs come from the shared mapping; 0 is the value the dialog treats as no key.
        SyntKeyMapping1->ShortCutsOf(command, first, second);
        applyShortCuts(action, first, second);
    };
    for (const TDebuggerCommandDef& def : DebuggerCommandDefs())
        apply(def.Command, def.ActionName, def.KeepsHint);
    for (auto [command, name] : EditorCommandActions)
        apply(command, name, false);
    // findChildren searches the window recursively, so every editor frame below it, at any depth,
    // gets its menu keys.
    for (TECSyntaxMemoFrame* frame : window_->findChildren<TECSyntaxMemoFrame*>())
        ApplyToFrame(frame);
}

// Each of the nine frame actions takes the keys of the editor command it mirrors. For example,
// frame->ecCopy1 gets those of 602. A null action is skipped, and a null frame is ignored.
void TKeyMappingSchemes::ApplyToFrame(TECSyntaxMemoFrame* frame) const
{
    if (!frame)
        return;
    // The frame's menu shows these keys; the commands themselves run through the window's.
    const std::pair<QAction*, int> own[] = {
        {frame->ecUndo1, 600}, {frame->ecRedo1, 601},      {frame->ecCopy1, 602},
        {frame->ecCut1, 603},  {frame->ecPaste1, 604},     {frame->ecClear1, 605},
        {frame->ecSelectAll1, 607}, {frame->ecIndent1, ecIndentCommand}, {frame->ecUnindent1, ecUnindentCommand},
    };
    for (auto [action, command] : own) {
        if (!action)
            continue;
        int first, second;
        SyntKeyMapping1->ShortCutsOf(command, first, second);
        applyShortCuts(action, first, second);
    }
}

void TKeyMappingSchemes::CustomizeExecute()
{
    // The dialog edits its own copy of SyntKeyMapping1. Cancelling, or having no execDialog,
    // leaves the shared mapping and the registry untouched.
    TKeyMappingDialog dialog(*SyntKeyMapping1, window_);
    if (!execDialog || !execDialog(dialog))
        return;
    SyntKeyMapping1->Assign(dialog.Mapping());

    QString name, builtIn;
    GetSchemeDefaults(name, builtIn);
    QString kept = builtIn;
    const QString current = SyntKeyMapping1->Text();
    try {
        const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, KeyMappingKey());
        // Only a non-empty text that differs from the built-in one is stored. If the user brings
        // back exactly the scheme's built-in keys, the "scheme-<name>" value is deleted and later
        // selections fall back to the built-in text.
        if (!current.isEmpty() && current != builtIn) {
            key.writeString(QStringLiteral("scheme-") + name, current);
            kept = current;
        } else {
            key.deleteValue(QStringLiteral("scheme-") + name);
        }
    } catch (const std::exception& e) {
        // Not stored, but the user's keys hold for this session.
        TraceException(QStringLiteral("TfrmOrvaler.Customize"), e);
        kept = current;
    }
    // When the dialog leaves an empty text and the registry works, kept is still the built-in
    // text. In that case the scheme's built-in keys are loaded again instead of no keys.
    SyntKeyMapping1->SetText(kept);
    ApplyCommandShortcuts();
}

bool TKeyMappingSchemes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    // Only buttons whose direct parent is a QToolBar are handled. Buttons elsewhere keep Qt's
    // usual tool tip.
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button || !qobject_cast<QToolBar*>(button->parentWidget()))
        return false;
    // A floating tool bar is a window of its own but still one of ours.
    bool ours = false;
    // Walks up the parents until it reaches window_ or a widget without a parent.
    for (QWidget* w = button; w && !ours; w = w->parentWidget())
        ours = w == window_;
    if (!ours)
        return false;
    // A button without an action, or whose action has no primary shortcut, keeps its normal tip.
    QAction* action = button->defaultAction();
    if (!action || action->shortcut().isEmpty())
        return false;
    // Shows only the action's first shortcut in native form, for example "Run (F9)". Returning
    // true consumes the event so Qt does not show the plain tip over it.
    const QString tip = QStringLiteral("%1 (%2)").arg(action->toolTip(), action->shortcut().toString(QKeySequence::NativeText));
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, button);
    return true;
}
