#pragma once
// The user's debugger options: how evaluations run and whether Auto Break starts checked.
// One object for the whole program, reached through DebuggerOptions(); every reader asks it
// each time, so changed values take effect at once. Kept in the user's registry under
// "Options\Debugger" of the program's root; loaded on first use, written at the end.

#include "model/ListenerList.h"

#include <QString>

class TDebuggerEnvOptions {
public:
    using TListeners = TListenerList<TDebuggerEnvOptions*>;

    TDebuggerEnvOptions();

    bool ShowToolTip = true;
    int ToolTipDelay = 500;  // milliseconds
    bool AllowSideEffects = true;
    int EvaluateTimeOut = 4000;  // milliseconds
    bool AutoBreak = false;

    // Sets the defaults.
    void Reset();
    // Reads every value that exists in the registry (others keep their current value), then
    // tells the listeners. A value of the wrong type is left as it is.
    void Load();
    // Writes all five values. Returns false when the store cannot be written.
    bool Save() const;
    // Tells the listeners that new values apply (the options page calls it after applying).
    void Changed();

    TListeners& Listeners() { return m_listeners; }

    // "Software\PelcoraSoft\OrvalDebugger\1.x\Options\Debugger".
    static QString RegistryKey();

private:
    TListeners m_listeners;
};

// The one options object, made with the defaults and loaded from the registry on first call.
TDebuggerEnvOptions& DebuggerOptions();
// Writes the one options object when it exists; the program calls it when it ends.
void SaveDebuggerOptions();
