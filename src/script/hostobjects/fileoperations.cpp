/*
 * Carries out copying, moving, deleting and creating of files and folders, turning each file
 * system failure into a script error through raise. Every public operation first resolves its
 * source with sources, which expands a wildcard last component or checks that one path exists and
 * is of the right kind. Each source is then mapped to its destination with target and handled in
 * turn, so items done before a failure stay done. Folder copies recurse through copyTree, which
 * hands each file to copyOneFile, and moveFolder falls back to that copy when a rename fails.
 */
#include "script/hostobjects/fileoperations.h"

#include "script/hostobjects/fspath.h"
#include "script/hostobjects/hostobject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orval::script::host::fileops {

namespace {

// Both separators count, so "out\" and "out/" alike mark a folder destination.
bool endsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// Resolves a source argument to the absolute paths of existing items of one kind, with notFound as
// the error when nothing fits. A folder given to a file operation, a file given to a folder
// operation, and a wildcard matching nothing all count as not found.
QStringList sources(const QString& pattern, bool folders, int notFound)
{
    if (fspath::hasWildcards(pattern)) {
        const QStringList found = fspath::expand(pattern, folders);
        if (found.isEmpty())
            raise(notFound);
        return found;
    }
    const QFileInfo info(fspath::absolute(pattern));
    if (!info.exists() || info.isDir() != folders)
        raise(notFound);
    return {info.absoluteFilePath()};
}

// Where one source goes: into `destination` when it names a folder, else to it.
QString target(const QString& source, const QString& destination, bool intoFolder)
{
    // Example: source "/x/a.txt" and destination "out/" with current directory "/w" give
    // "/w/out/a.txt". Without intoFolder the result is "/w/out" itself, used as the new name.
    const QString dest = fspath::absolute(destination);
    if (intoFolder) {
        // A folder destination must already exist, because nothing here creates it.
        if (!QFileInfo(dest).isDir())
            raise(err::PathNotFound);
        return dest + QLatin1Char('/') + QFileInfo(source).fileName();
    }
    return dest;
}

void copyOneFile(const QString& from, const QString& to, bool overwrite)
{
    const QFileInfo dest(to);
    if (dest.isDir())
        raise(err::PermissionDenied);
    if (!dest.absoluteDir().exists())
        raise(err::PathNotFound);
    if (dest.exists()) {
        if (!overwrite)
            raise(err::FileAlreadyExists);
        // Checked before the removal below, because copying a file onto itself would otherwise
        // delete the only copy.
        if (QFileInfo(from).canonicalFilePath() == dest.canonicalFilePath())
            raise(err::PermissionDenied);
        // QFile::copy does not replace an existing file, so the old one is removed first.
        if (!QFile::remove(to))
            raise(err::PermissionDenied);
    }
    if (!QFile::copy(from, to))
        raise(err::PermissionDenied);
}

void copyTree(const QString& from, const QString& to, bool overwrite)
{
    const QFileInfo dest(to);
    // An existing folder is merged into rather than replaced; only a file in the way stops the
    // copy.
    if (dest.exists() && !dest.isDir())
        raise(err::FileAlreadyExists);
    if (!dest.exists() && !QDir().mkdir(to))
        raise(err::PathNotFound);
    const QDir dir(from);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString child = to + QLatin1Char('/') + entry.fileName();
        // Symbolic links to folders are not descended into; they go through copyOneFile like
        // files.
        if (entry.isDir() && !entry.isSymLink())
            copyTree(entry.absoluteFilePath(), child, overwrite);
        else
            copyOneFile(entry.absoluteFilePath(), child, overwrite);
    }
}

} // namespace

void copyFile(const QString& source, const QString& destination, bool overwrite)
{
    const bool wild = fspath::hasWildcards(source);
    // A wildcard may match several files, so its destination is always treated as a folder.
    const bool intoFolder = wild || endsWithSeparator(destination);
    for (const QString& from : sources(source, false, err::FileNotFound))
        copyOneFile(from, target(from, destination, intoFolder), overwrite);
}

void moveFile(const QString& source, const QString& destination)
{
    const bool intoFolder = fspath::hasWildcards(source) || endsWithSeparator(destination);
    for (const QString& from : sources(source, false, err::FileNotFound)) {
        const QString to = target(from, destination, intoFolder);
        const QFileInfo dest(to);
        if (dest.exists())
            raise(err::FileAlreadyExists);
        if (!dest.absoluteDir().exists())
            raise(err::PathNotFound);
        if (!QFile::rename(from, to)) // copies across file systems when it must
            raise(err::PermissionDenied);
    }
}

void deleteFile(const QString& pattern, bool force)
{
    for (const QString& path : sources(pattern, false, err::FileNotFound)) {
        QFile file(path);
        // Without force a read-only file stops the deletion; with force the owner write bit is
        // added first.
        if (!force && !QFileInfo(path).isWritable())
            raise(err::PermissionDenied);
        if (force)
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        if (!file.remove())
            raise(err::PermissionDenied);
    }
}

void copyFolder(const QString& source, const QString& destination, bool overwrite)
{
    const bool wild = fspath::hasWildcards(source);
    const bool intoFolder = wild || endsWithSeparator(destination);
    for (const QString& from : sources(source, true, err::PathNotFound)) {
        const QString to = target(from, destination, intoFolder);
        // The trailing "/" on both sides keeps a sibling with a longer name from matching. From
        // "/a/b", a destination of "/a/bc" passes, while "/a/b/c" or "/a/b" itself raises.
        if ((to + QLatin1Char('/')).startsWith(from + QLatin1Char('/')))
            raise(err::PermissionDenied); // into itself
        copyTree(from, to, overwrite);
    }
}

void moveFolder(const QString& source, const QString& destination)
{
    const bool intoFolder = fspath::hasWildcards(source) || endsWithSeparator(destination);
    for (const QString& from : sources(source, true, err::PathNotFound)) {
        const QString to = target(from, destination, intoFolder);
        if (QFileInfo::exists(to))
            raise(err::FileAlreadyExists);
        if (!QFileInfo(to).absoluteDir().exists())
            raise(err::PathNotFound);
        if ((to + QLatin1Char('/')).startsWith(from + QLatin1Char('/')))
            raise(err::PermissionDenied);
        // Within one file system, a rename moves the whole tree at once.
        if (QDir().rename(from, to))
            continue;
        // Another file system: copy, then remove the original only when all arrived.
        copyTree(from, to, false);
        if (!QDir(from).removeRecursively())
            raise(err::PermissionDenied);
    }
}

void deleteFolder(const QString& pattern, bool force)
{
    // Removing an entry needs write access to its folder, not to the entry itself, so a
    // read-only file does not protect a folder here and `force` has nothing to override.
    Q_UNUSED(force);
    for (const QString& path : sources(pattern, true, err::PathNotFound)) {
        if (!QDir(path).removeRecursively())
            raise(err::PermissionDenied);
    }
}

void createFolder(const QString& path)
{
    const QString native = fspath::absolute(path);
    const QFileInfo info(native);
    if (info.exists())
        raise(err::FileAlreadyExists);
    // mkdir creates one level only, so the parent is checked first to give PathNotFound rather
    // than PermissionDenied.
    if (!info.absoluteDir().exists())
        raise(err::PathNotFound);
    if (!QDir().mkdir(native))
        raise(err::PermissionDenied);
}

} // namespace orval::script::host::fileops
