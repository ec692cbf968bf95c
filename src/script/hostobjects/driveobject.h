#pragma once
// The Drive object of the file system object and its Drives collection. A drive here is a
// mounted file system, named by its mount point ("/", "/home", "/media/usb"); the
// collection lists the mounted file systems that hold files (no proc, sys and the like).
// Each Drive reads its figures from the system on every call.

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class DriveObject : public Dispatch {
public:
    explicit DriveObject(QString mountPoint) : root_(std::move(mountPoint)) {}
    QString typeName() const override { return QStringLiteral("Drive"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    QString root_;
};

namespace drives {

// The mount point of the file system that holds `path` (an absolute path; the part that
// exists decides); "" for a relative path. A Windows drive name ("C:\x") gives "C:".
QString driveName(const QString& path);
// True when `drive` is a mount point of the Drives collection, or the path of one.
bool exists(const QString& drive);
// The Drive for a mount point; "" or a drive letter that does not exist here raises 68
// "Device unavailable", a path that is not a mount point 5.
Ref<Dispatch> get(const QString& drive);
// The Drive holding `path` (File.Drive, Folder.Drive).
Ref<Dispatch> holding(const QString& path);
Variant collection();

} // namespace drives

} // namespace orval::script::host
