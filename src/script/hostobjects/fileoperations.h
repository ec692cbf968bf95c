#pragma once
// File and folder operations shared by the file system object and its File and Folder
// objects, with the script errors the platform gives for each failure.
//
// Sources may hold "*" and "?" in their last component. A destination that ends in a
// separator, or any destination of a wildcard source, is a folder that receives the items
// under their own names.

#include <QString>

namespace orval::script::host::fileops {

void copyFile(const QString& source, const QString& destination, bool overwrite);
void moveFile(const QString& source, const QString& destination);
void deleteFile(const QString& pattern, bool force);
void copyFolder(const QString& source, const QString& destination, bool overwrite);
void moveFolder(const QString& source, const QString& destination);
void deleteFolder(const QString& pattern, bool force);
// The folder's parent must exist; an existing folder or file of that name is error 58.
void createFolder(const QString& path);

} // namespace orval::script::host::fileops
