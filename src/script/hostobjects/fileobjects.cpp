/*
 * Implements the File and Folder objects over paths. Each object holds only an absolute path and
 * asks the file system through QFileInfo on every call, so its figures are current and a deleted
 * item fails only when a member needs it. Both share one member table. invoke first rejects
 * members its kind lacks, handles Name, the one assignable property, through putName, then tries
 * commonGet before its own members. Delete, Copy and Move hand the work to the fileops functions;
 * Move and Name then update the stored path.
 */
#include "script/hostobjects/fileobjects.h"

#include "script/hostobjects/driveobject.h"
#include "script/hostobjects/fileoperations.h"
#include "script/hostobjects/fspath.h"
#include "script/hostobjects/textstream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace orval::script::host {

namespace {

// One list serves both objects: File rejects IsRootFolder, Files, SubFolders and CreateTextFile,
// and Folder rejects OpenAsTextStream.
enum Member {
    Name, Path, ShortName, ShortPath, Size, DateCreated, DateLastModified, DateLastAccessed, Type,
    Attributes, ParentFolder, Drive, Delete, Copy, Move, OpenAsTextStream, IsRootFolder, Files,
    SubFolders, CreateTextFile
};

// The empty name maps to Path, so the object's default value is its path.
const MemberTable& members()
{
    static const MemberTable table{
        {"Name", Name}, {"Path", Path}, {"", Path}, {"ShortName", ShortName},
        {"ShortPath", ShortPath}, {"Size", Size}, {"DateCreated", DateCreated},
        {"DateLastModified", DateLastModified}, {"DateLastAccessed", DateLastAccessed},
        {"Type", Type}, {"Attributes", Attributes}, {"ParentFolder", ParentFolder},
        {"Drive", Drive}, {"Delete", Delete}, {"Copy", Copy}, {"Move", Move},
        {"OpenAsTextStream", OpenAsTextStream}, {"IsRootFolder", IsRootFolder},
        {"Files", Files}, {"SubFolders", SubFolders}, {"CreateTextFile", CreateTextFile}};
    return table;
}

// Attribute bits as scripts test them.
constexpr int32_t kReadOnly = 1, kHidden = 2, kDirectory = 16, kArchive = 32;

int32_t attributesOf(const QFileInfo& info)
{
    // Every item gets exactly one of Directory or Archive; ReadOnly follows whether this process
    // may write the item, and Hidden follows a name starting with a dot.
    int32_t a = info.isDir() ? kDirectory : kArchive;
    if (!info.isWritable())
        a |= kReadOnly;
    if (info.fileName().startsWith(QLatin1Char('.')))
        a |= kHidden;
    return a;
}

Variant sizeVariant(qint64 size)
{
    // Sizes past a Long come back as a Double, as the platform's do.
    if (size <= std::numeric_limits<int32_t>::max())
        return int32_t(size);
    // For example, 2147483647 bytes stays a Long and 2147483648 becomes a Double.
    return double(size);
}

qint64 treeSize(const QString& path)
{
    qint64 total = 0;
    // Counts the files of the whole tree, hidden ones included; folders themselves add nothing, so
    // a tree with no files gives 0.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

Variant date(const QDateTime& time)
{
    // A file system that keeps no such time gives Empty rather than a made-up date.
    if (!time.isValid())
        return Variant();
    return Variant::date(fspath::toOaDate(time));
}

// Rename within the same folder (assigning Name).
QString renamed(const QString& path, const Variant& value)
{
    const QString newName = value.toString();
    // A name with a slash or backslash would move the item out of its folder, so it is refused, as
    // is an empty name.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName.contains(QLatin1Char('\\')))
        raise(err::InvalidCall);
    const QString target = QFileInfo(path).absolutePath() + QLatin1Char('/') + newName;
    // Checked first so that an existing item is never replaced; any other rename failure is
    // reported as permission denied.
    if (QFileInfo::exists(target))
        raise(err::FileAlreadyExists);
    if (!QFile::rename(path, target))
        raise(err::PermissionDenied);
    return target;
}

// The one property File and Folder let a script assign: Name, which renames the item.
void putName(QString& path, int id, Args& args)
{
    // The value is taken first, so checkCount sees only the remaining arguments, and there must be
    // none.
    Variant value = takePutValue(args);
    checkCount(args, 0, 0);
    if (id != Name)
        raise(err::WrongArguments);
    path = renamed(path, value);
}

// Members File and Folder have in common; returns false when `id` is not one of them.
bool commonGet(const QString& path, bool folder, int id, Args& args, Variant& out)
{
    const QFileInfo info(path);
    switch (id) {
    case Name:
    case ShortName:
        checkCount(args, 0, 0);
        // A root folder has no file name, so its Name is its path, for example "/".
        out = folder && info.isRoot() ? path : info.fileName();
        return true;
    case Path:
    case ShortPath:
        checkCount(args, 0, 0);
        out = path;
        return true;
    case DateCreated:
    case DateLastModified:
    case DateLastAccessed: {
        checkCount(args, 0, 0);
        if (!info.exists())
            raise(folder ? err::PathNotFound : err::FileNotFound);
        // DateCreated falls back to the metadata change time when the file system keeps no birth
        // time.
        const QDateTime t = id == DateLastModified ? info.lastModified()
                            : id == DateLastAccessed ? info.lastRead()
                            : (info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime());
        out = date(t);
        return true;
    }
    case Attributes:
        checkCount(args, 0, 0);
        out = attributesOf(info);
        return true;
    case ParentFolder:
        checkCount(args, 0, 0);
        // The root folder's parent is Nothing; any other item gets the folder holding its path.
        if (folder && info.isRoot())
            out = Variant::nothing();
        else
            out = Variant(Ref<Dispatch>(new FolderObject(info.absolutePath())));
        return true;
    case Drive:
        checkCount(args, 0, 0);
        out = Variant(drives::holding(info.absoluteFilePath()));
        return true;
    default:
        return false;
    }
}

} // namespace

Ref<Dispatch> getFile(const QString& path)
{
    const QString native = fspath::absolute(path);
    const QFileInfo info(native);
    // A directory is refused here, just as getFolder refuses a file.
    if (!info.exists() || info.isDir())
        raise(err::FileNotFound);
    return Ref<Dispatch>(new FileObject(native));
}

Ref<Dispatch> getFolder(const QString& path)
{
    const QString native = fspath::absolute(path);
    if (!QFileInfo(native).isDir())
        raise(err::PathNotFound);
    return Ref<Dispatch>(new FolderObject(native));
}

Variant createTextFile(const QString& path, bool overwrite, bool unicode)
{
    const QString native = fspath::absolute(path);
    // The existence check is made only when overwrite is false; the last argument to openFile is
    // -1 for unicode and 0 otherwise.
    if (!overwrite && QFileInfo::exists(native))
        raise(err::FileAlreadyExists);
    return objectValue(TextStream::openFile(native, TextStream::IOMode::ForWriting, true, unicode ? -1 : 0));
}

Variant FileObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0 || id == IsRootFolder || id == Files || id == SubFolders || id == CreateTextFile)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        putName(path_, id, args);
        return {};
    }
    Variant out;
    if (commonGet(path_, false, id, args, out))
        return out;
    const QFileInfo info(path_);
    switch (id) {
    case Size:
        checkCount(args, 0, 0);
        if (!info.exists())
            raise(err::FileNotFound);
        return sizeVariant(info.size());
    case Type: {
        checkCount(args, 0, 0);
        const QString ext = info.suffix();
        return ext.isEmpty() ? QStringLiteral("File") : ext.toUpper() + QStringLiteral(" File");
    }
    case Delete:
        checkCount(args, 0, 1);
        fileops::deleteFile(path_, boolArg(args, 0));
        return {};
    case Copy:
        checkCount(args, 1, 2);
        fileops::copyFile(path_, args[0].toString(), boolArg(args, 1, true));
        return {};
    case Move: {
        checkCount(args, 1, 1);
        const QString destination = args[0].toString();
        // A destination ending in a separator means "into this folder", so the stored path becomes
        // that folder plus the old name; info was read before the move, so fileName() still gives
        // the old name.
        const bool intoFolder = destination.endsWith(QLatin1Char('/')) || destination.endsWith(QLatin1Char('\\'));
        fileops::moveFile(path_, destination);
        path_ = intoFolder ? fspath::absolute(destination) + QLatin1Char('/') + info.fileName()
                           : fspath::absolute(destination);
        return {};
    }
    case OpenAsTextStream: {
        checkCount(args, 0, 2);
        // IOMode defaults to 1 and the format to 0 when they are omitted.
        const auto mode = TextStream::IOMode(longArg(args, 0, 1));
        return objectValue(TextStream::openFile(path_, mode, false, longArg(args, 1, 0)));
    }
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> FileObject::inspect()
{
    const QFileInfo info(path_);
    std::vector<InspectMember> out{{QStringLiteral("Name"), info.fileName(), QStringLiteral(".Name")},
                                   {QStringLiteral("Path"), path_, QStringLiteral(".Path")}};
    // Size and date are shown only while the file exists, so a deleted file can still be
    // inspected.
    if (info.exists()) {
        out.push_back({QStringLiteral("Size"), sizeVariant(info.size()), QStringLiteral(".Size")});
        out.push_back({QStringLiteral("DateLastModified"), date(info.lastModified()),
                       QStringLiteral(".DateLastModified")});
    }
    return out;
}

Variant FolderObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0 || id == OpenAsTextStream)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        putName(path_, id, args);
        return {};
    }
    Variant out;
    if (commonGet(path_, true, id, args, out))
        return out;
    const QFileInfo info(path_);
    switch (id) {
    case Size:
        checkCount(args, 0, 0);
        if (!info.isDir())
            raise(err::PathNotFound);
        // Summed over the whole tree again on every read.
        return sizeVariant(treeSize(path_));
    case Type:
        checkCount(args, 0, 0);
        return QStringLiteral("File folder");
    case IsRootFolder:
        checkCount(args, 0, 0);
        return info.isRoot();
    case Files:
    case SubFolders: {
        // The lambdas capture a copy of the path, so renaming or moving this Folder later does not
        // change the collection's folder.
        const QString path = path_;
        const bool folders = id == SubFolders;
        ReadOnlyCollection::Source source;
        source.typeName = folders ? QStringLiteral("Folders") : QStringLiteral("Files");
        source.items = [path, folders] {
            std::vector<Variant> items;
            const QDir dir(path);
            // Folders leave out . and ..; both lists include hidden and system entries and are
            // sorted by name.
            const QDir::Filters filter = (folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files)
                                         | QDir::Hidden | QDir::System;
            for (const QString& entry : dir.entryList(filter, QDir::Name)) {
                const QString full = dir.absoluteFilePath(entry);
                items.emplace_back(folders ? Ref<Dispatch>(new FolderObject(full))
                                           : Ref<Dispatch>(new FileObject(full)));
            }
            return items;
        };
        source.byName = [path, folders](const Variant& key) {
            const QString full = QDir(path).absoluteFilePath(key.toString());
            const QFileInfo entry(full);
            // An entry of the other kind counts as missing: Files("sub") raises FileNotFound when
            // sub is a folder.
            if (!entry.exists() || entry.isDir() != folders)
                raise(folders ? err::PathNotFound : err::FileNotFound);
            return folders ? Variant(Ref<Dispatch>(new FolderObject(full)))
                           : Variant(Ref<Dispatch>(new FileObject(full)));
        };
        source.indexByName = true;
        source.accessFor = [folders](const Variant& item) {
            const Dispatch* object = item.rawObject();
            // The cast relies on the items coming from this source: SubFolders yields only
            // FolderObject and Files only FileObject.
            const QString itemPath = folders ? static_cast<const FolderObject*>(object)->path()
                                             : static_cast<const FileObject*>(object)->path();
            return QStringLiteral(".Item(%1)").arg(literalFor(Variant(QFileInfo(itemPath).fileName())));
        };
        // The arguments are not counted here; they are passed along with the new collection to
        // applyToDefault.
        return applyToDefault(Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source)))), args);
    }
    case Delete:
        checkCount(args, 0, 1);
        fileops::deleteFolder(path_, boolArg(args, 0));
        return {};
    case Copy:
        checkCount(args, 1, 2);
        fileops::copyFolder(path_, args[0].toString(), boolArg(args, 1, true));
        return {};
    case Move: {
        checkCount(args, 1, 1);
        const QString destination = args[0].toString();
        const bool intoFolder = destination.endsWith(QLatin1Char('/')) || destination.endsWith(QLatin1Char('\\'));
        fileops::moveFolder(path_, destination);
        path_ = intoFolder ? fspath::absolute(destination) + QLatin1Char('/') + info.fileName()
                           : fspath::absolute(destination);
        return {};
    }
    case CreateTextFile:
        checkCount(args, 1, 3);
        // The name is resolved against this folder; overwrite defaults to true and unicode to
        // false.
        return createTextFile(QDir(path_).absoluteFilePath(fspath::toNative(args[0].toString())),
                              boolArg(args, 1, true), boolArg(args, 2, false));
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> FolderObject::inspect()
{
    const QFileInfo info(path_);
    // As in commonGet, a root folder shows its path as its Name.
    return {{QStringLiteral("Name"), info.isRoot() ? path_ : info.fileName(), QStringLiteral(".Name")},
            {QStringLiteral("Path"), path_, QStringLiteral(".Path")},
            {QStringLiteral("IsRootFolder"), info.isRoot(), QStringLiteral(".IsRootFolder")}};
}

} // namespace orval::script::host
