/*
 * Locates, creates and secures the per-user directory where sockets are published, names new
 * sockets in it, and lists and prunes them. ensureDirectory creates missing levels with makeDirs,
 * then checks the final path with lstat. newSocketPath and listEntries share the name form
 * prefix-pid-counter.sock, and the pid parsed back from it is what processAlive and removeIfStale
 * test; entries are checked with lstat, so symbolic links are never followed.
 */
#include "platform/protocol/mdmdirectory.h"

#include "platform/protocol/framedconnection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orval::protocol::mdm {

namespace {

const char* prefixOf(EntryKind kind)
{
    return kind == EntryKind::Application ? "app-" : "dbg-";
}

// Walks the path one component at a time: for "/tmp/orval-mdm-1000" the parts are "", "tmp" and
// "orval-mdm-1000", the empty first part only seeds the leading slash, and mkdir runs on "/tmp"
// (EEXIST, accepted) and then on the full path. Existing levels keep their own mode.
bool makeDirs(const QByteArray& path, QString* error)
{
    // mkdir -p, each new level 0700.
    QByteArray partial;
    const QList<QByteArray> parts = path.split('/');
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            partial += '/';
        partial += parts[i];
        if (parts[i].isEmpty())
            continue;
        if (::mkdir(partial.constData(), 0700) < 0 && errno != EEXIST) {
            if (error)
                *error = QStringLiteral("cannot create %1: %2")
                             .arg(QFile::decodeName(partial), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

} // namespace

QString directoryPath()
{
    // An override is taken as given; its ownership and mode are checked only in ensureDirectory.
    const QByteArray overridden = qgetenv("ORVAL_MDM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QFile::decodeName(overridden));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st;
        // Only a runtime directory that really is this user's private one.
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
            return QDir::cleanPath(QFile::decodeName(runtime) + QStringLiteral("/orval-mdm"));
    }
    // The effective uid in the name keeps users of a shared /tmp apart, e.g. /tmp/orval-mdm-1000.
    return QStringLiteral("/tmp/orval-mdm-%1").arg(::geteuid());
}

bool ensureDirectory(QString* pathOut, QString* error)
{
    const QString path = directoryPath();
    const QByteArray native = QFile::encodeName(path);
    if (!makeDirs(native, error))
        return false;
    struct stat st;
    // lstat, not stat, so a symbolic link at the final path fails the directory test below instead
    // of being followed.
    if (::lstat(native.constData(), &st) < 0) {
        if (error)
            *error = QStringLiteral("cannot use %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1 is not a directory").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Only the permission bits are compared: a directory at 0755 is narrowed to 0700, one already
    // at 0700 is left alone.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) < 0) {
        if (error)
            *error = QStringLiteral("cannot make %1 private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pathOut)
        *pathOut = path;
    return true;
}

QString newSocketPath(const QString& directory, EntryKind kind)
{
    // Atomic so that threads of one process never draw the same number; with the pid this gives
    // names such as "dbg-4242-1.sock", then "dbg-4242-2.sock".
    static std::atomic<int> counter { 0 };
    return QStringLiteral("%1/%2%3-%4.sock")
        .arg(directory, QLatin1String(prefixOf(kind)))
        .arg(::getpid())
        .arg(++counter);
}

QList<Entry> listEntries(const QString& directory, EntryKind kind)
{
    static const QRegularExpression name(QStringLiteral("^(app|dbg)-(\\d+)-(\\d+)\\.sock$"));
    QList<Entry> result;
    QDir dir(directory);
    // The glob selects the kind, and QDir::System is needed for socket files to be listed at all;
    // the stricter pattern then drops names lacking both numbers, and its second group is the
    // owner's pid.
    const QStringList files = dir.entryList({ QLatin1String(prefixOf(kind)) + QStringLiteral("*.sock") },
                                            QDir::System | QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        const auto m = name.match(file);
        if (!m.hasMatch())
            continue;
        Entry e;
        e.kind = kind;
        e.path = dir.filePath(file);
        e.pid = m.captured(2).toLongLong();
        if (!isOwnSocket(e.path))
            continue;
        result.append(e);
    }
    return result;
}

bool isOwnSocket(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

bool processAlive(qint64 pid)
{
    // kill treats 0 and negative pids as process groups, and larger values do not fit pid_t, so
    // such pids are never probed.
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    // Signal 0 only tests existence; EPERM means the process exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool removeIfStale(const Entry& entry)
{
    const QByteArray native = QFile::encodeName(entry.path);
    struct stat st;
    if (::lstat(native.constData(), &st) < 0 || !S_ISSOCK(st.st_mode))
        return false;
    bool stale = !processAlive(entry.pid);
    if (!stale) {
        // The pid may have been reused by another program; a socket nobody listens on
        // is dead either way. A live owner that is still setting up has bound and
        // listened in one step, so a refused connect is final. One attempt only: a
        // listener whose queue is full is alive, only busy or stopped.
        QString ignored;
        int err = 0;
        auto probe = FramedConnection::connectTo(entry.path, &ignored, &err, 0);
        stale = !probe && err == ECONNREFUSED;
    }
    if (stale)
        ::unlink(native.constData());
    return stale;
}

} // namespace orval::protocol::mdm
