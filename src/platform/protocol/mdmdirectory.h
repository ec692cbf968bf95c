// The per-user directory of the machine debug manager: every debuggable application
// (script host) publishes its socket there as "app-<pid>-<n>.sock", every running
// debugger as "dbg-<pid>-<n>.sock".
//
// Location: $ORVAL_MDM_DIR when set, else $XDG_RUNTIME_DIR/orval-mdm, else
// /tmp/orval-mdm-<uid>. The directory must be owned by this user, be a real directory
// (not a symbolic link) and have mode 0700; a directory with a wider mode is narrowed.
#pragma once

#include <QList>
#include <QString>

namespace orval::protocol::mdm {

enum class EntryKind { Application, Debugger };

struct Entry {
    EntryKind kind;
    QString path;
    qint64 pid = 0;
};

// Where the directory is, without creating it.
QString directoryPath();

// Creates the directory when missing (parents of an ORVAL_MDM_DIR included) and makes
// it usable. False, with a reason, only when it cannot be: it belongs to another user,
// it is not a directory, or it cannot be created or narrowed to 0700.
bool ensureDirectory(QString* path, QString* error);

// A new socket path of this process in the directory.
QString newSocketPath(const QString& directory, EntryKind kind);

// The sockets of one kind in the directory, in name order.
QList<Entry> listEntries(const QString& directory, EntryKind kind);

// True when the path itself (not what a symbolic link there points to) is a socket that
// belongs to this user: the only kind of entry anyone connects to.
bool isOwnSocket(const QString& path);

// True when a process with this pid exists (also when it belongs to someone else).
bool processAlive(qint64 pid);

// Removes the socket file of an entry whose process is gone, or which nobody listens
// on any more while its process runs something else. Only socket files are removed.
// Returns true when the entry was stale (and removed).
bool removeIfStale(const Entry& entry);

} // namespace orval::protocol::mdm
