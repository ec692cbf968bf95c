#pragma once
// Path handling of the file system object. Scripts written for Windows use "\" between
// folders; here both "\" and "/" separate, and paths given to the file system use "/".
// The name functions (GetFileName, GetParentFolderName, ...) work on the text only.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orval::script::host::fspath {

// "\" turned into "/"; nothing else changes.
QString toNative(const QString& path);
// Absolute and cleaned, relative to the current directory.
QString absolute(const QString& path);
// Last component, trailing separators ignored ("a/b/" -> "b").
QString fileName(const QString& path);
QString baseName(const QString& path);      // file name without its last extension
QString extensionName(const QString& path); // after the last "." of the file name, or ""
QString parentFolderName(const QString& path);
// Joins with the separator the path already uses ("/" when it has none).
QString buildPath(const QString& path, const QString& name);
bool hasWildcards(const QString& path);
// Paths matching a pattern with "*" / "?" in its last component (files or folders as asked).
QStringList expand(const QString& pattern, bool folders);
// A date as the languages keep them (days since 1899-12-30, local time).
double toOaDate(const QDateTime& time);

} // namespace orval::script::host::fspath
