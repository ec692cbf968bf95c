#pragma once
// The debugger's named commands as data: caption, hint, shortcut, start state and the
// enabling group each belongs to. The main window builds its actions from this table, and
// the tests check the window against it.

#include <QKeySequence>
#include <QString>
#include <vector>

enum class TCommandGroup {
    Always,   // enabled at all times
    Run,      // SetRunCommandsEnabled
    Attached, // SetAttachedCommandsEnabled
    AutoBreak // enabled exactly when no project is attached
};

struct TCommandDef {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    bool startEnabled;
    TCommandGroup group;
    bool checkable;
};

const std::vector<TCommandDef>& DebugCommandDefs();
