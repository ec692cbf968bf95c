#pragma once
// Tells the running debuggers (their sockets in the machine debug manager directory) that
// this application has started or ended, waiting for each one's reply with a bound. A
// debugger that attaches and asks for a break before it replies to "added" thus stops the
// script at its first statement.

#include <QString>

namespace orval::script {

struct Announcement {
    QString directory;      // the machine debug manager directory
    QString socketPath;     // this application's socket
    QString applicationName;
    int exitCode = -1;      // with "removed": the script's exit code, when it ended by itself
};

// Returns the number of debuggers that acknowledged. Stale debugger sockets are removed.
int announceAdded(const Announcement& a, int waitMs);
int announceRemoved(const Announcement& a, int waitMs);

// True when at least one debugger socket in the directory has a live process behind it.
bool anyDebuggerRunning(const QString& directory);

} // namespace orval::script
