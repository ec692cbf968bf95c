#include "util/registry_store.h"

#include "util/registry_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regstore {

namespace {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// Advisory lock on a side file; released when the descriptor closes, also when the
// process dies, so a crashed writer never leaves the store locked.
class FileLock {
public:
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool acquire(const QString& path, QString* error)
    {
        const QByteArray native = QFile::encodeName(path);
        // Not through a link, and without waiting should someone have put a FIFO there.
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // A blocking wait: the kernel wakes waiters as soon as the holder lets go, whereas
        // polling lets a busy writer take the lock again and again while the others sleep.
        // A holder keeps the lock only for one read-change-write of a small file.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
        }
        return true;
    }

private:
    int m_fd = -1;
};

} // namespace

Store& Store::instance()
{
    // Never destroyed: taking a large tree apart at exit costs time and gains nothing.
    static Store* const store = new Store;
    return *store;
}

QString Store::filePath()
{
    const QString overridden = qEnvironmentVariable("ORVAL_REGISTRY_FILE");
    if (!overridden.isEmpty())
        return QFileInfo(overridden).absoluteFilePath();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/orvaler/registry.json");
}

Store::FileStamp Store::stampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeSec = st.st_mtim.tv_sec;
    stamp.mtimeNsec = st.st_mtim.tv_nsec;
    return stamp;
}

void Store::switchToCurrentPath()
{
    const QString path = filePath();
    if (path == m_path)
        return;
    m_path = path;
    m_tree = Tree();
    m_stamp = FileStamp();
    m_loaded = false;
    m_matchesFile = false;
}

bool Store::cacheIsCurrent() const
{
    return m_loaded && !m_racy && stampOf(m_path) == m_stamp;
}

void Store::warnOnce(const FileStamp& stamp, const QString& text)
{
    for (const FileStamp& seen : m_warned)
        if (seen == stamp)
            return;
    m_warned.push_back(stamp);
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "Warning: %s\n", bytes.constData());
    std::fflush(stderr);
}

bool Store::load(Damage damage, int attempt)
{
    // The stamp is taken before the text: a file replaced in between then looks changed
    // at the next read instead of being cached as current.
    const FileStamp stamp = stampOf(m_path);
    m_tree = Tree();
    m_stamp = stamp;
    m_loaded = true;
    m_matchesFile = false;
    // A file changed within the file system's time-stamp granularity may change again
    // without its stamp showing it; such a cache is trusted only once the file is older.
    m_racy = stamp.mtimeSec >= QDateTime::currentSecsSinceEpoch() - 2;
    if (!stamp.exists) {
        m_matchesFile = true;
        return true;
    }

    QString error;
    // Opened without waiting (a FIFO in its place would block every program that reads
    // settings) and checked once open: only a regular file is a settings file.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    const bool opened = fd >= 0 && ::fstat(fd, &st) == 0;
    const QString openError = QString::fromLocal8Bit(std::strerror(fd < 0 ? errno : EINVAL));
    if (opened && !S_ISREG(st.st_mode)) {
        ::close(fd);
        warnOnce(stamp, QStringLiteral("the settings file \"%1\" is not a regular file; "
                                       "settings are not loaded and will not be saved.")
                            .arg(m_path));
        return false;
    }
    if (!opened) {
        if (fd >= 0)
            ::close(fd);
        if (!QFileInfo::exists(m_path)) { // replaced or removed since the stamp: read it later
            m_racy = true;
            return true;
        }
        warnOnce(stamp, QStringLiteral("the settings file \"%1\" cannot be read (%2); "
                                       "settings are not loaded and will not be saved.")
                            .arg(m_path, openError));
        return false;
    }
    if (st.st_size > kMaxFileSize) {
        ::close(fd);
        error = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
    } else {
        // Parsed straight from a mapping of the file: no copy of its bytes.
        const size_t size = size_t(st.st_size);
        void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
        ::close(fd);
        if (size && map == MAP_FAILED) {
            warnOnce(stamp, QStringLiteral("the settings file \"%1\" cannot be read (%2); "
                                           "settings are not loaded and will not be saved.")
                                .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        if (size)
            ::madvise(map, size, MADV_SEQUENTIAL);
        // Pages the reader has passed are given back as it goes, so a large file does not
        // stay in memory beside the tree made from it.
        const auto release = [map](size_t offset) {
            const size_t page = size_t(::sysconf(_SC_PAGESIZE));
            if (offset >= page)
                ::madvise(map, offset / page * page, MADV_DONTNEED);
        };
        Tree parsed;
        const bool ok = parseRegistryText(std::string_view(static_cast<const char*>(map), size), parsed,
                                          &error, release);
        if (size)
            ::munmap(map, size);
        if (ok) {
            m_tree = std::move(parsed);
            m_matchesFile = true;
            return true;
        }
        // Another program may have rewritten the file in place while it was read: that is
        // read again, not taken for damage.
        if (attempt < 2 && !(stampOf(m_path) == stamp))
            return load(damage, attempt + 1);
    }

    if (damage == Damage::Defer) {
        // Setting the file aside needs the lock; without it a good file that another
        // process has just written in its place could be moved instead.
        m_loaded = false;
        return true;
    }
    if (damage == Damage::Keep) {
        warnOnce(stamp, QStringLiteral("the settings file \"%1\" is damaged (%2); "
                                       "the settings start empty.")
                            .arg(m_path, error));
        return true;
    }
    QString aside = m_path + QStringLiteral(".damaged-")
                    + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = aside.section(QLatin1Char('~'), 0, 0) + QLatin1Char('~') + QString::number(n);
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData())
        == 0) {
        warnOnce(stamp, QStringLiteral("the settings file \"%1\" is damaged (%2); it was kept as "
                                       "\"%3\" and the settings start empty.")
                            .arg(m_path, error, aside));
        m_stamp = stampOf(m_path);
        m_matchesFile = !m_stamp.exists;
    } else {
        warnOnce(stamp, QStringLiteral("the settings file \"%1\" is damaged (%2) and could not "
                                       "be set aside (%3); the settings start empty.")
                            .arg(m_path, error, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return true;
}

void Store::read(const std::function<void(const Tree&)>& reader)
{
    std::lock_guard guard(m_mutex);
    switchToCurrentPath();
    if (!cacheIsCurrent()) {
        load(Damage::Defer);
        if (!m_loaded) {
            // Damaged: look again under the lock and set the file aside.
            FileLock lock;
            QString error;
            load(lock.acquire(m_path + QStringLiteral(".lock"), &error) ? Damage::SetAside
                                                                        : Damage::Keep);
        }
    }
    reader(m_tree);
}

void Store::write(const std::function<bool(Tree&)>& change)
{
    std::lock_guard guard(m_mutex);
    switchToCurrentPath();
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir))
            throw ERegistryException(QStringLiteral("Cannot create the folder \"%1\"").arg(dir));
        // Only a folder made here is made private; an existing one (ORVAL_REGISTRY_FILE may
        // point anywhere) keeps the permissions its owner gave it.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ExeOwner);
    }
    FileLock lock;
    QString error;
    if (!lock.acquire(m_path + QStringLiteral(".lock"), &error))
        throw ERegistryException(
            QStringLiteral("Cannot lock the settings file \"%1\": %2").arg(m_path, error));
    // Under the lock the file is read again unless the cache is known to hold it: another
    // process may have written a moment ago. A large store is then not read twice for a
    // read followed by a write.
    const bool current = cacheIsCurrent() && m_matchesFile;
    if (!current && !load(Damage::SetAside)) {
        m_loaded = false;
        throw ERegistryException(
            QStringLiteral("The settings file \"%1\" cannot be read, so it is not written").arg(m_path));
    }
    try {
        if (!change(m_tree))
            return;
        save();
    } catch (...) {
        m_loaded = false; // the cache may now differ from the file
        throw;
    }
}

void Store::save()
{
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st;
    const bool exists = ::lstat(native.constData(), &st) == 0;
    // Replacing the file must never write through a link to someone else's file (a writer
    // with more rights than the link's owner would replace the target): the rename below
    // replaces a link itself. Anything else but a regular file is not replaced.
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        throw ERegistryException(QStringLiteral("Cannot write the settings file \"%1\": it is not a regular file").arg(m_path));
    removeStaleTemporaries();
    static int counter = 0;
    const QString temporary = QStringLiteral("%1.tmp-%2-%3").arg(m_path).arg(::getpid()).arg(++counter);
    const QByteArray tempNative = QFile::encodeName(temporary);
    const int fd = ::open(tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw ERegistryException(QStringLiteral("Cannot write the settings file \"%1\": %2")
                                     .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    // Written piece by piece as the text is made: no second copy of a large store.
    int writeError = 0;
    const bool complete = writeRegistryText(m_tree, [&](std::string_view piece) {
        size_t written = 0;
        while (written < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + written, piece.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : EIO;
                return false;
            }
            written += size_t(n);
        }
        return true;
    });
    const int err = complete ? (::fsync(fd) == 0 ? 0 : errno) : (writeError ? writeError : EIO);
    ::close(fd);
    // rename() replaces the name itself, a link included, never what a link points to.
    if (err != 0 || std::rename(tempNative.constData(), native.constData()) != 0) {
        const int why = err ? err : errno;
        ::unlink(tempNative.constData());
        throw ERegistryException(QStringLiteral("Cannot write the settings file \"%1\": %2")
                                     .arg(m_path, QString::fromLocal8Bit(std::strerror(why))));
    }
    m_stamp = stampOf(m_path);
    m_racy = true;
    m_loaded = true;
    m_matchesFile = true;
}

void Store::removeStaleTemporaries()
{
    // Called under the lock: no other writer is between creating and renaming its
    // temporary file, so any that is there was left by a writer that was killed.
    const QFileInfo info(m_path);
    QDir dir(info.absolutePath());
    const QStringList names = dir.entryList({info.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(native.constData());
    }
}

} // namespace regstore
