#pragma once
// The File and Folder objects of the file system object, and its Files and SubFolders
// collections. Each object keeps an absolute path and reads the file system on every call,
// so it always shows the present state.

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class FileObject : public Dispatch {
public:
    explicit FileObject(QString path) : path_(std::move(path)) {}
    QString typeName() const override { return QStringLiteral("File"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

class FolderObject : public Dispatch {
public:
    explicit FolderObject(QString path) : path_(std::move(path)) {}
    QString typeName() const override { return QStringLiteral("Folder"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// GetFile / GetFolder: 53 "File not found" / 76 "Path not found" when missing.
Ref<Dispatch> getFile(const QString& path);
Ref<Dispatch> getFolder(const QString& path);

// CreateTextFile of the file system object and of a folder.
Variant createTextFile(const QString& path, bool overwrite, bool unicode);

} // namespace orval::script::host
