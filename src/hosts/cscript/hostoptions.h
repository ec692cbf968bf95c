#pragma once
// The console host's command line: host options start with "//", the first other argument
// is the script, everything after it belongs to the script.

#include <QString>
#include <QStringList>

namespace orval::hosts {

struct HostOptions {
    bool logo = true;        // //Logo (default), //Nologo
    bool batch = false;      // //B: no error messages, no prompts
    bool debug = false;      // //D: the application is debuggable
    bool breakFirst = false; // //X: wait for a debugger, stop at the first statement
    bool help = false;       // //? (or no script at all)
    bool hostSwitch = false; // //H:cscript|wscript (accepted; there is no default host to change)
    QString engine;          // //E: "vbscript" or "jscript", empty = by extension
    int timeoutSeconds = 0;  // //T:n, 0 = no limit
    QString script;
    QStringList arguments;
};

// Parses arguments without the program name. Returns false with a message for the user
// when an option is unknown or malformed.
bool parseHostOptions(const QStringList& args, HostOptions& options, QString& error);

// The usage text printed for //? and after a bad option.
QString hostUsage();

// "VBScript" or "JScript" for the options' //E or the script's extension; empty when
// neither names a language.
QString scriptLanguage(const HostOptions& options);

} // namespace orval::hosts
