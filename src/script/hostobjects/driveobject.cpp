/*
 * Backs the Drive object and the Drives collection with QStorageInfo. A DriveObject keeps only a
 * mount point and builds a fresh QStorageInfo for each call. The drives functions map paths and
 * names to mount points. mounted lists the valid mounted volumes sorted by root path; the
 * collection and the mount-point test both read it, so every lookup rescans the system. Missing
 * devices raise 68 and drives that are not ready raise 71.
 */
#include "script/hostobjects/driveobject.h"

#include "script/hostobjects/fileobjects.h"
#include "script/hostobjects/fspath.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

namespace orval::script::host {

namespace {

constexpr int kDeviceUnavailable = 68;

enum Member {
    Path, DriveLetter, DriveType, FileSystem, AvailableSpace, FreeSpace, TotalSize, IsReady,
    RootFolder, SerialNumber, ShareName, VolumeName
};

const MemberTable& members()
{
    static const MemberTable table{
        {"Path", Path}, {"", Path}, {"DriveLetter", DriveLetter}, {"DriveType", DriveType},
        {"FileSystem", FileSystem}, {"AvailableSpace", AvailableSpace}, {"FreeSpace", FreeSpace},
        {"TotalSize", TotalSize}, {"IsReady", IsReady}, {"RootFolder", RootFolder},
        {"SerialNumber", SerialNumber}, {"ShareName", ShareName}, {"VolumeName", VolumeName}};
    return table;
}

// File system types counted as network shares; they decide DriveType 3 and whether ShareName
// reports the device.
bool isNetworkFs(const QByteArray& type)
{
    return type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs"
        || type.startsWith("fuse.sshfs") || type == "9p" || type == "afs";
}

// The platform's DriveType numbers: 1 removable, 2 fixed, 3 network, 4 CD-ROM, 5 RAM disk.
int32_t driveType(const QStorageInfo& info)
{
    // Network and optical types are tested before the mount path, so an NFS share mounted under
    // /media/ still counts as 3, not 1.
    const QByteArray type = info.fileSystemType();
    if (isNetworkFs(type))
        return 3;
    if (type == "iso9660" || type == "udf")
        return 4;
    if (type == "tmpfs" || type == "ramfs")
        return 5;
    const QString root = info.rootPath();
    if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
        return 1;
    return 2;
}

// Byte counts reach far past a Long: a Double, as the platform gives them.
Variant bytes(qint64 n)
{
    // A negative count is given as 0.
    return double(std::max<qint64>(n, 0));
}

std::vector<QStorageInfo> mounted()
{
    std::vector<QStorageInfo> out;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
        if (info.isValid())
            out.push_back(info);
    // Sorted by mount point, so the collection's order does not depend on the order in which the
    // system reports the volumes.
    std::sort(out.begin(), out.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    return out;
}

QString cleanDrivePath(const QString& drive)
{
    QString path = fspath::toNative(drive);
    // A trailing slash is dropped except on "/" itself, so "/home/" matches the mount point
    // "/home".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path = QDir::cleanPath(path);
    return path;
}

bool isMountPoint(const QString& path)
{
    for (const QStorageInfo& info : mounted())
        if (info.rootPath() == path)
            return true;
    return false;
}

} // namespace

Variant DriveObject::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        // VolumeName is writable on the platform; relabelling a file system needs rights a
        // script does not have here.
        if (id == VolumeName)
            raise(err::PermissionDenied);
        raise(err::WrongArguments);
    }
    checkCount(args, 0, 0);
    // Built per call, so each figure is read afresh; a path that is no longer mounted gives an
    // info that is not ready, and the figures below then raise 71.
    const QStorageInfo info(root_);
    const bool ready = info.isValid() && info.isReady();
    // The members in this switch answer even when the drive is not ready; every other member needs
    // a ready file system.
    switch (id) {
    case Path: return root_;
    // Mount points carry no drive letter, so this is always empty.
    case DriveLetter: return QString();
    case DriveType: return driveType(info);
    case IsReady: return ready;
    case RootFolder: return Variant(getFolder(root_));
    case ShareName:
        return isNetworkFs(info.fileSystemType()) ? QString::fromLocal8Bit(info.device()) : QString();
    default:
        break;
    }
    // The figures of a drive that is not ready raise 71, as for an empty CD drive.
    if (!ready)
        raise(71, QStringLiteral("Disk not ready"));
    switch (id) {
    case FileSystem: return QString::fromLatin1(info.fileSystemType());
    case AvailableSpace: return bytes(info.bytesAvailable());
    case FreeSpace: return bytes(info.bytesFree());
    case TotalSize: return bytes(info.bytesTotal());
    case VolumeName: return info.name();
    case SerialNumber: {
        // The device number of the file system: stable while it stays mounted, as scripts
        // comparing two paths' drives need.
        struct stat st {};
        if (::stat(root_.toLocal8Bit().constData(), &st) != 0)
            raise(71, QStringLiteral("Disk not ready"));
        // st_dev is cut to 32 bits and read as signed, so a device number of 0x80000001 comes back
        // as -2147483647.
        return int32_t(uint32_t(st.st_dev));
    }
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> DriveObject::inspect()
{
    const QStorageInfo info(root_);
    std::vector<InspectMember> out{{QStringLiteral("Path"), root_, QStringLiteral(".Path")},
                                   {QStringLiteral("DriveType"), driveType(info), QStringLiteral(".DriveType")},
                                   {QStringLiteral("IsReady"), info.isValid() && info.isReady(),
                                    QStringLiteral(".IsReady")}};
    if (info.isValid() && info.isReady()) {
        out.push_back({QStringLiteral("FileSystem"), QString::fromLatin1(info.fileSystemType()),
                       QStringLiteral(".FileSystem")});
        out.push_back({QStringLiteral("TotalSize"), bytes(info.bytesTotal()), QStringLiteral(".TotalSize")});
        out.push_back({QStringLiteral("FreeSpace"), bytes(info.bytesFree()), QStringLiteral(".FreeSpace")});
        out.push_back({QStringLiteral("VolumeName"), info.name(), QStringLiteral(".VolumeName")});
    }
    return out;
}

namespace drives {

QString driveName(const QString& path)
{
    // A Windows-style name such as "C:\x" gives "C:" without touching the file system.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return path.left(2);
    QString p = fspath::toNative(path);
    if (!p.startsWith(QLatin1Char('/')))
        return QString();
    // For example, for /media/usb/new/a.txt where only /media/usb exists, the loop stops at
    // /media/usb, and that file system is asked for its mount point.
    p = QDir::cleanPath(p);
    // The file system of the nearest part of the path that exists.
    while (!QFileInfo::exists(p) && p != QLatin1String("/"))
        p = QFileInfo(p).path();
    const QStorageInfo info(p);
    return info.isValid() ? info.rootPath() : QStringLiteral("/");
}

bool exists(const QString& drive)
{
    const QString path = cleanDrivePath(drive);
    return !path.isEmpty() && isMountPoint(path);
}

Ref<Dispatch> get(const QString& drive)
{
    const QString path = cleanDrivePath(drive);
    if (path.isEmpty())
        raise(kDeviceUnavailable, QStringLiteral("Device unavailable"));
    if (isMountPoint(path))
        return Ref<Dispatch>(new DriveObject(path));
    // An existing absolute path that is not a mount point raises InvalidCall (5); anything else
    // that is not mounted raises 68.
    if (path.startsWith(QLatin1Char('/')) && QFileInfo::exists(path))
        raise(err::InvalidCall);
    raise(kDeviceUnavailable, QStringLiteral("Device unavailable"));
}

Ref<Dispatch> holding(const QString& path)
{
    // The Drive is built from the mount point driveName finds, so the Drive of /home/a/x is the
    // file system that holds that path.
    return Ref<Dispatch>(new DriveObject(driveName(path)));
}

Variant collection()
{
    ReadOnlyCollection::Source source;
    source.typeName = QStringLiteral("Drives");
    // Each call of this lambda lists the mounts as they are at that moment.
    source.items = [] {
        std::vector<Variant> items;
        for (const QStorageInfo& info : mounted())
            items.emplace_back(Ref<Dispatch>(new DriveObject(info.rootPath())));
        return items;
    };
    // Lookups by name go through get, so a missing drive raises the same errors as drives::get.
    source.byName = [](const Variant& key) { return Variant(get(key.toString())); };
    source.indexByName = true;
    source.accessFor = [](const Variant& item) {
        Args none;
        // The access text is built from the Drive's own Path, read through its invoke.
        const Variant path = item.toObject()->invoke(QStringLiteral("Path"), InvokePropertyGet, none);
        return QStringLiteral(".Item(%1)").arg(literalFor(path));
    };
    return Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source))));
}

} // namespace drives

} // namespace orval::script::host
