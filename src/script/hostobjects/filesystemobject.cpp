/*
 * Dispatches the scripting calls of the file system object, by member name, to the path, drive,
 * file-object and file-operation helpers. invoke looks the name up in a table of member ids and
 * rejects unknown names and property assignments. It then checks the argument count of the chosen
 * member and converts its arguments. Finally it either returns a value or runs an operation and
 * returns an empty variant.
 */
#include "script/hostobjects/filesystemobject.h"

#include "script/hostobjects/driveobject.h"
#include "script/hostobjects/fileobjects.h"
#include "script/hostobjects/fileoperations.h"
#include "script/hostobjects/fspath.h"
#include "script/hostobjects/textstream.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace orval::script::host {

namespace {

// The ids the member table maps names to; each one has its own case in invoke.
enum Member {
    FileExists, FolderExists, DriveExists, GetFile, GetFolder, GetFileName, GetBaseName,
    GetExtensionName, GetParentFolderName, GetDriveName, BuildPath, GetAbsolutePathName,
    OpenTextFile, CreateTextFile, CopyFile, MoveFile, DeleteFile, CopyFolder, MoveFolder,
    CreateFolder, DeleteFolder, GetTempName, GetSpecialFolder, Drives, GetDrive
};

const MemberTable& members()
{
    // Built on first use and kept for the life of the program.
    static const MemberTable table{
        {"FileExists", FileExists}, {"FolderExists", FolderExists}, {"DriveExists", DriveExists},
        {"GetFile", GetFile}, {"GetFolder", GetFolder}, {"GetFileName", GetFileName},
        {"GetBaseName", GetBaseName}, {"GetExtensionName", GetExtensionName},
        {"GetParentFolderName", GetParentFolderName}, {"GetDriveName", GetDriveName},
        {"BuildPath", BuildPath}, {"GetAbsolutePathName", GetAbsolutePathName},
        {"OpenTextFile", OpenTextFile}, {"CreateTextFile", CreateTextFile},
        {"CopyFile", CopyFile}, {"MoveFile", MoveFile}, {"DeleteFile", DeleteFile},
        {"CopyFolder", CopyFolder}, {"MoveFolder", MoveFolder}, {"CreateFolder", CreateFolder},
        {"DeleteFolder", DeleteFolder}, {"GetTempName", GetTempName},
        {"GetSpecialFolder", GetSpecialFolder}, {"Drives", Drives}, {"GetDrive", GetDrive}};
    return table;
}

QString arg(const Args& args, size_t i)
{
    // Converts argument i to text. Each call site has already checked that the count covers i,
    // because every use is for a required argument.
    return args[i].toString();
}

} // namespace

Variant FileSystemObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    // Every member is a method or a read-only value, so an assignment to any of them is refused.
    if (isPut(kinds))
        raise(err::WrongArguments);

    switch (id) {
    case FileExists: {
        checkCount(args, 1, 1);
        const QFileInfo info(fspath::absolute(arg(args, 0)));
        // A folder of that name gives false, and FolderExists likewise gives false for a file.
        return info.exists() && !info.isDir();
    }
    case FolderExists:
        checkCount(args, 1, 1);
        return QFileInfo(fspath::absolute(arg(args, 0))).isDir();
    case DriveExists:
        checkCount(args, 1, 1);
        return drives::exists(arg(args, 0));
    case Drives:
        return applyToDefault(drives::collection(), args);
    case GetDrive:
        checkCount(args, 1, 1);
        return Variant(drives::get(arg(args, 0)));
    case GetFile:
        checkCount(args, 1, 1);
        return Variant(host::getFile(arg(args, 0)));
    case GetFolder:
        checkCount(args, 1, 1);
        return Variant(host::getFolder(arg(args, 0)));
    // The name functions below work on the text alone, so the path need not exist.
    case GetFileName:
        checkCount(args, 1, 1);
        return fspath::fileName(arg(args, 0));
    case GetBaseName:
        checkCount(args, 1, 1);
        return fspath::baseName(arg(args, 0));
    case GetExtensionName:
        checkCount(args, 1, 1);
        return fspath::extensionName(arg(args, 0));
    case GetParentFolderName:
        checkCount(args, 1, 1);
        return fspath::parentFolderName(arg(args, 0));
    case GetDriveName:
        checkCount(args, 1, 1);
        return drives::driveName(arg(args, 0));
    case BuildPath:
        checkCount(args, 2, 2);
        return fspath::buildPath(arg(args, 0), arg(args, 1));
    case GetAbsolutePathName:
        checkCount(args, 1, 1);
        // Resolved against the current directory and cleaned: "x/../y" in "/w" gives "/w/y".
        return fspath::absolute(arg(args, 0));
    case OpenTextFile: {
        checkCount(args, 1, 4);
        // The mode is read as a number, with 1 when omitted, and is passed on with the create flag
        // and the format to TextStream.
        const auto mode = TextStream::IOMode(longArg(args, 1, 1));
        return objectValue(TextStream::openFile(fspath::absolute(arg(args, 0)), mode, boolArg(args, 2, false),
                                            longArg(args, 3, 0)));
    }
    case CreateTextFile:
        checkCount(args, 1, 3);
        return host::createTextFile(arg(args, 0), boolArg(args, 1, true), boolArg(args, 2, false));
    case CopyFile:
        checkCount(args, 2, 3);
        // Overwriting defaults to on for CopyFile and CopyFolder. MoveFile and MoveFolder take no
        // such flag and refuse an existing destination.
        fileops::copyFile(arg(args, 0), arg(args, 1), boolArg(args, 2, true));
        return {};
    case MoveFile:
        checkCount(args, 2, 2);
        fileops::moveFile(arg(args, 0), arg(args, 1));
        return {};
    case DeleteFile:
        checkCount(args, 1, 2);
        fileops::deleteFile(arg(args, 0), boolArg(args, 1, false));
        return {};
    case CopyFolder:
        checkCount(args, 2, 3);
        fileops::copyFolder(arg(args, 0), arg(args, 1), boolArg(args, 2, true));
        return {};
    case MoveFolder:
        checkCount(args, 2, 2);
        fileops::moveFolder(arg(args, 0), arg(args, 1));
        return {};
    case CreateFolder:
        checkCount(args, 1, 1);
        fileops::createFolder(arg(args, 0));
        // Returns a Folder for the new path, looked up again after it was created.
        return Variant(host::getFolder(arg(args, 0)));
    case DeleteFolder:
        checkCount(args, 1, 2);
        fileops::deleteFolder(arg(args, 0), boolArg(args, 1, false));
        return {};
    case GetTempName:
        checkCount(args, 0, 0);
        // Up to five hex digits, left-padded with zeros: a draw of 0x3A gives "rad0003A.tmp".
        return QStringLiteral("rad%1.tmp")
            .arg(QString::number(QRandomGenerator::global()->bounded(0x100000), 16)
                     .toUpper()
                     .rightJustified(5, QLatin1Char('0')));
    case GetSpecialFolder: {
        // 0 Windows folder, 1 system folder, 2 temporary folder; the first two have no
        // counterpart here and give the root.
        checkCount(args, 1, 1);
        // Values out of range raise before any folder is looked up; the temporary folder comes
        // from QDir::tempPath.
        const int32_t which = args[0].toLong();
        if (which < 0 || which > 2)
            raise(err::InvalidCall);
        return Variant(host::getFolder(which == 2 ? QDir::tempPath() : QDir::rootPath()));
    }
    }
    // Reached only by an id with no case, and keeps every path ending in a return or a raise.
    raise(err::NotSupported);
}

} // namespace orval::script::host
