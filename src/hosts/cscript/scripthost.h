#pragma once
// One run of the console host: reads the script, sets up the engine with its WScript
// object, makes the application debuggable when asked, runs the global code and turns the
// way it ended into an exit code.

#include "hosts/cscript/hostoptions.h"

#include <QString>

namespace orval::hosts {

// Exit codes besides WScript.Quit's own.
enum HostExitCode {
    ExitOk = 0,
    ExitScriptError = 1, // compile or runtime error
    ExitHostError = 2,   // bad command line, missing file, no engine for the file type
    ExitTimeout = 3,     // //T limit reached
    ExitAborted = 4,     // a debugger chose Abort
};

// The registry settings that decide whether the host may offer scripts to a debugger.
struct DebugSettings {
    bool debuggerDisabled = false; // "Disable Script Debugger" is "yes"
    bool justInTime = false;       // "JITDebug" is 1
    static DebugSettings read();
};

class ScriptHost {
public:
    ScriptHost(HostOptions options, QString hostPath);
    int run();

private:
    int runScript(const QString& path, const QString& language);
    void printError(const QString& text);

    HostOptions options_;
    QString hostPath_;
};

struct ScriptErrorView {
    QString documentUrl;  // empty for code compiled at run time
    QString documentName;
    int line = -1;        // from 0
    int column = -1;      // from 0
    QString source;
    QString description;
};

// "/path/x.vbs(3, 5) VBScript runtime error: Type mismatch"; lines and columns from 1.
QString formatScriptError(const QString& scriptPath, const ScriptErrorView& error);

} // namespace orval::hosts
