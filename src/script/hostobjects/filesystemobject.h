#pragma once
// Scripting.FileSystemObject, the common subset: existence tests, File and Folder objects,
// the path-name functions, text files, copying, moving and deleting files and folders.
// Paths follow fspath.h ("\" and "/" both separate).

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class FileSystemObject : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("FileSystemObject"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
};

} // namespace orval::script::host
