/*
 * Lists each debugger command once, in the field order of TCommandDef: object name, menu caption
 * with its & mnemonic, hint, default shortcut, whether it starts enabled, the group that later
 * switches it on and off, and whether it is checkable. The Run and Attached rows start disabled
 * and wait for their group's switch, while the AutoBreak and Always rows start enabled. An empty
 * QKeySequence means the command has no default key.
 */
#include "shell/MainCommands.h"

// Builds the table once, on the first call, as a function-local static, so every caller gets the
// same vector and may keep the reference for the rest of the program; C++ runs the initialization
// once even when first calls overlap.
const std::vector<TCommandDef>& DebugCommandDefs()
{
    using G = TCommandGroup;
    // A row reads, for example, as StepOut: name "StepOut", caption "Step out", hint "Step Out",
    // key Shift+F8, disabled at start, Run group, not checkable. Only CauseBreak and AutoBreak are
    // checkable.
    static const std::vector<TCommandDef> defs = {
        {"Run", "&Run/Resume", "Run", QKeySequence(Qt::Key_F9), false, G::Run, false},
        {"StepOver", "&Step Over", "Step Over", QKeySequence(Qt::Key_F8), false, G::Run, false},
        {"StepInto", "Step into", "Step Into", QKeySequence(Qt::Key_F7), false, G::Run, false},
        {"StepOut", "Step out", "Step Out", QKeySequence(Qt::SHIFT | Qt::Key_F8), false, G::Run, false},
        {"RunToCursor", "Run to &Cursor", "Run to cursor", QKeySequence(Qt::Key_F4), false, G::Run, false},
        {"Evaluate", "E&valuate", "Evaluate/Modify", QKeySequence(Qt::CTRL | Qt::Key_F7), false, G::Run, false},
        {"ShowExecutionPoint", "S&how Execution Point", "Show Execution Point", QKeySequence(), false, G::Run, false},
        {"CauseBreak", "Break at Next Statement", "Break at next statement", QKeySequence(), false, G::Attached, true},
        {"StopDebug", "Stop Debugging", "Stop debugging", QKeySequence(Qt::CTRL | Qt::Key_F2), false, G::Attached, false},
        {"AddSourceBreakPoint", "Add &Breakpoint", "Add current line to Break Point", QKeySequence(), false, G::Attached, false},
        {"AddSourceWatch", "Add &Watch at Cursor", "Add Watch at cursor", QKeySequence(Qt::CTRL | Qt::Key_F5), false, G::Attached, false},
        {"AutoBreak", "&Auto Break", "Auto Break", QKeySequence(), true, G::AutoBreak, true},
        {"ToggleBreakPointAction", "Toggle Break Point", "Toggle Break Point", QKeySequence(Qt::Key_F5), true, G::Always, false},
        {"RunningScripts", "&Running Scripts", "View Running Scripts...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), true, G::Always, false},
        {"CodeExplorerAction", "Code Explorer", "view code explorer", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), true, G::Always, false},
        {"ViewBreakPoints", "&Breakpoints", "View Beakpoints", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), true, G::Always, false},
        {"CallStack", "&Call Stack", "View CallStack", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), true, G::Always, false},
        {"CommandWindowAction", "Command Window", "View Command Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), true, G::Always, false},
        {"ViewWatches", "&Watches", "View Watches Window", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W), true, G::Always, false},
        {"LocalVariablesAction", "Local Variables", "View Local Variables", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), true, G::Always, false},
        {"ExitAction", "E&xit", "", QKeySequence(), true, G::Always, false},
        {"About", "&About ...", "", QKeySequence(), true, G::Always, false},
        {"HelpAction", "Help", "Help", QKeySequence(Qt::Key_F1), true, G::Always, false},
        {"EnvironmentOptions", "Debugger Options", "Debugger Options", QKeySequence(), true, G::Always, false},
    };
    return defs;
}
